// The renderer's implementation class, declared once here and defined by concern in:
//   GlRenderer.cpp          the frame: its targets, the draw of a frame, present, screenshots
//   GlRendererShadows.cpp   the shadow map: casters, and the still layer kept under movers
//   GlRendererWorld.cpp     the world's passes: gathering, lit, sky and world particles
//   GlRendererOverlays.cpp  overlays: the canvases' images, labels and particles, the UI pass
//   GlRendererChanges.cpp   changed regions: where a frame differs from the last one
// with the GPU objects and the frame gathering they share. For those files alone.
#pragma once

#include "backends/gl/GlRenderer.h"

#include "backends/gl/FrameDamage.h"
#include "backends/gl/RegionPresenter.h"
#include "backends/gl/detail/MeshBatch.h"
#include "backends/gl/detail/QuadBatch.h"
#include "backends/gl/detail/Shaders.h"
#include "backends/gl/detail/TextCache.h"
#include "backends/gl/detail/TextureCache.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/Render.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Backends {

using detail::GlTexture;
using detail::QuadBatch;

// -----------------------------------------------------------------------------------------
// [SECTION] GPU objects: meshes, targets, programs
// -----------------------------------------------------------------------------------------

using detail::LitVertex;

// A mesh's vertices, kept on the CPU: draws are moved into world space there and batched.
struct LitMesh {
    std::vector<LitVertex> vertices;
    // Local bounds, for fitting the shadow map.
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    explicit LitMesh(std::vector<LitVertex> made = {}) : vertices(std::move(made)) {
        boundsMin = glm::vec3(std::numeric_limits<float>::max());
        boundsMax = glm::vec3(std::numeric_limits<float>::lowest());
        for (const LitVertex& vertex : vertices) {
            boundsMin = glm::min(boundsMin, vertex.position);
            boundsMax = glm::max(boundsMax, vertex.position);
        }
    }
};

inline LitMesh LitMeshOf(Engine::PrimitiveShape shape) {
    const Engine::PrimitiveMesh& mesh = Engine::GetPrimitiveMesh(shape);
    std::vector<LitVertex> vertices;
    vertices.reserve(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        vertices.push_back({mesh.positions[i], mesh.normals[i], glm::vec2(0.0f)});
    }
    return LitMesh(std::move(vertices));
}

// The unit quad sprites are drawn with: (0,0) to (1,1) in the XY plane, its face towards -Z,
// wound like the meshes (cross(b - a, c - a) = the face normal).
inline LitMesh SpriteQuad() {
    const glm::vec3 normal{0.0f, 0.0f, -1.0f};
    return LitMesh({
        {{0, 0, 0}, normal, {0, 0}}, {{0, 1, 0}, normal, {0, 1}}, {{1, 1, 0}, normal, {1, 1}},
        {{0, 0, 0}, normal, {0, 0}}, {{1, 1, 0}, normal, {1, 1}}, {{1, 0, 0}, normal, {1, 0}},
    });
}

// The frame is drawn here, then copied to the window: screenshots read `resolve`.
struct FrameTargets {
    glm::ivec2 size{0};
    int samples = 0;
    GLuint msaaFbo = 0;
    GLuint msaaColor = 0;
    GLuint msaaDepth = 0;
    GLuint resolveFbo = 0;
    GLuint resolveColor = 0;
    GLuint resolveDepth = 0;
    // The resolve colour as a texture instead of a renderbuffer, when asked for.
    GLuint resolveTexture = 0;

    GLuint DrawFbo() const { return samples > 1 ? msaaFbo : resolveFbo; }

    void Release() {
        const GLuint framebuffers[] = {msaaFbo, resolveFbo};
        glDeleteFramebuffers(2, framebuffers);
        const GLuint renderbuffers[] = {msaaColor, msaaDepth, resolveColor, resolveDepth};
        glDeleteRenderbuffers(4, renderbuffers);
        glDeleteTextures(1, &resolveTexture);
        *this = FrameTargets{};
    }

    // `asTexture` (without multisampling): the colour can be drawn from, texel for pixel.
    bool Make(glm::ivec2 newSize, int wantedSamples, bool asTexture = false) {
        Release();
        size = newSize;
        samples = wantedSamples;
        auto attach = [&](GLuint& fbo, GLuint& color, GLuint& depth, int count) {
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            if (asTexture && count == 0) {
                glGenTextures(1, &resolveTexture);
                glBindTexture(GL_TEXTURE_2D, resolveTexture);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture, 0);
            } else {
                glGenRenderbuffers(1, &color);
                glBindRenderbuffer(GL_RENDERBUFFER, color);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_RGBA8, size.x, size.y);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            }
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, GL_DEPTH24_STENCIL8, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
            return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        };
        bool complete = attach(resolveFbo, resolveColor, resolveDepth, 0);
        if (samples > 1) {
            complete = complete && attach(msaaFbo, msaaColor, msaaDepth, samples);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }
};

struct ShadowTarget {
    int size = 0;
    GLuint fbo = 0;
    GLuint depth = 0;

    bool Make(int texels) {
        size = texels;
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        // Sixteen bits span the light's depth over the table finer than the receivers' bias, at
        // half the memory of twenty-four (which a software rasteriser stores in four bytes).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        // Compared in hardware with a bilinear weight: four texels in each tap.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }

    void Release() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &depth);
        *this = ShadowTarget{};
    }
};

struct Program {
    GLuint id = 0;
    std::map<std::string, GLint, std::less<>> locations;

    GLint operator[](std::string_view name) {
        auto found = locations.find(name);
        if (found == locations.end()) {
            found = locations.emplace(std::string(name), glGetUniformLocation(id, std::string(name).c_str())).first;
        }
        return found->second;
    }
    void Set(std::string_view name, int value) { glUniform1i((*this)[name], value); }
    void Set(std::string_view name, float value) { glUniform1f((*this)[name], value); }
    void Set(std::string_view name, glm::vec2 value) { glUniform2fv((*this)[name], 1, glm::value_ptr(value)); }
    void Set(std::string_view name, glm::vec3 value) { glUniform3fv((*this)[name], 1, glm::value_ptr(value)); }
    void Set(std::string_view name, glm::vec4 value) { glUniform4fv((*this)[name], 1, glm::value_ptr(value)); }
    void Set(std::string_view name, const glm::mat3& value) {
        glUniformMatrix3fv((*this)[name], 1, GL_FALSE, glm::value_ptr(value));
    }
    void Set(std::string_view name, const glm::mat4& value) {
        glUniformMatrix4fv((*this)[name], 1, GL_FALSE, glm::value_ptr(value));
    }
};

// A program built after the first frame (or the first time a frame needs it, if sooner): the
// start-up screen draws no world, and its frame comes sooner without compiling what it does not
// draw.
struct LazyProgram {
    const detail::ShaderSources* sources = nullptr;
    std::string defines;
    Program program;
    bool tried = false;

    // Null when it does not build (reported once).
    Program* Get(bool es) {
        if (!tried) {
            tried = true;
            const Engine::Result<GLuint> built = detail::BuildProgram(*sources, es, defines);
            if (built.IsOk()) {
                program.id = built.Value();
            } else {
                Engine::Log::Error("shader did not build: " + built.Error());
            }
        }
        return program.id != 0 ? &program : nullptr;
    }

    void Release() {
        glDeleteProgram(program.id);
        program = Program{};
        tried = false;
    }
};

// -----------------------------------------------------------------------------------------
// [SECTION] Frame gathering: camera, light, lit draws, shadow fit
// -----------------------------------------------------------------------------------------

struct LitDraw {
    const LitMesh* mesh = nullptr;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    GLuint texture = 0;
    glm::vec4 uvRect{0.0f};
    // Sprites are seen from both sides, or one draw shows each side.
    enum class Sides { Front, Back, Both } sides = Sides::Front;
    // The side facing the camera is lit as if it faced the light (flat sprites).
    bool lightsEitherSide = false;
    bool castsShadow = false;
    // A closed mesh: seen from anywhere, the faces turned away are hidden behind the others.
    bool closed = false;
    // View-space depth of its centre, for back-to-front order.
    float depth = 0.0f;
    // The component it comes from, to tell a caster that kept still from one that moved.
    const void* source = nullptr;
    // The pixels it can cover this frame.
    PixelRect screenRect;
};

// What a caster leaves in the shadow map: the same look under the same light frustum leaves
// the same depths.
struct CasterLook {
    const LitMesh* mesh = nullptr;
    glm::mat4 model{1.0f};
    GLuint texture = 0;
    glm::vec4 uvRect{0.0f};
    float alpha = 1.0f;

    bool operator==(const CasterLook&) const = default;
};

inline CasterLook CasterLookOf(const LitDraw& draw) {
    return {draw.mesh, draw.model, draw.texture, draw.uvRect, draw.color.a};
}

struct CasterTrack {
    CasterLook look;
    int stillFrames = 0;
};

// Frames a caster (and the light's frustum) must keep still before it joins the still layer:
// one that only pauses between moves would otherwise have the layer redrawn again and again.
constexpr int SettleFrames = 15;

struct FrameLight {
    glm::vec3 direction{0.0f};
    glm::vec3 color{1.0f};
    glm::vec3 ambient{0.35f};
    bool shadows = true;
    float shadowStrength = 0.6f;
};

struct ShadowFit {
    glm::mat4 viewProjection{1.0f};
    // Size of one shadow texel in world units.
    float texelWorld = 0.0f;
};

// A light from above, behind the camera's usual side and a little to the left, for scenes
// that did not place one.
inline FrameLight GatherLight(Engine::Scene& scene) {
    FrameLight light;
    light.direction = glm::normalize(glm::vec3(0.35f, -1.0f, 0.45f));
    for (Engine::Light* each : scene.FindComponents<Engine::Light>()) {
        if (!each->IsEnabled()) {
            continue;
        }
        light.direction = each->GetDirection();
        light.color = each->color * each->intensity;
        light.ambient = each->ambient;
        light.shadows = each->shadows;
        light.shadowStrength = std::clamp(each->shadowStrength, 0.0f, 1.0f);
        break;
    }
    return light;
}

inline glm::vec4 SpriteUv(const Engine::Sprite& sprite, const GlTexture* texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0) {
        return glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    }
    const glm::vec2 size{static_cast<float>(texture->width), static_cast<float>(texture->height)};
    // Rects count rows from the top of the image, and the first row is t = 0.
    const float u0 = sprite.rect.x / size.x;
    const float u1 = (sprite.rect.x + sprite.rect.z) / size.x;
    const float vTop = sprite.rect.y / size.y;
    const float vBottom = (sprite.rect.y + sprite.rect.w) / size.y;
    return {u0, vBottom, u1, vTop};
}

inline std::array<glm::vec3, 8> BoxCorners(glm::vec3 low, glm::vec3 high) {
    return {glm::vec3{low.x, low.y, low.z},    glm::vec3{high.x, low.y, low.z},  glm::vec3{low.x, high.y, low.z},
            glm::vec3{high.x, high.y, low.z},  glm::vec3{low.x, low.y, high.z},  glm::vec3{high.x, low.y, high.z},
            glm::vec3{low.x, high.y, high.z},  glm::vec3{high.x, high.y, high.z}};
}

struct Bounds {
    glm::vec3 low{std::numeric_limits<float>::max()};
    glm::vec3 high{std::numeric_limits<float>::lowest()};
    void Add(glm::vec3 point) {
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    bool IsEmpty() const { return low.x > high.x; }
};

// What a shadow map must cover, in the light's view: across the light, what casts shadows cut
// to the part of the camera's view that can receive them, so the map's texels are not spent on
// a floor that reaches to the horizon; along it, the depths the casters span.
struct ShadowCover {
    glm::mat4 lightView{1.0f};
    glm::vec3 low{0.0f};
    glm::vec3 high{0.0f};

    bool Holds(const ShadowCover& other) const {
        return lightView == other.lightView && glm::all(glm::lessThanEqual(low, other.low)) &&
               glm::all(glm::greaterThanEqual(high, other.high));
    }
};

inline std::optional<ShadowCover> ShadowCoverOf(const std::vector<LitDraw>& draws, const FrameLight& light,
                                                const Engine::Camera& camera, float aspect, float shadowDistance) {
    const glm::vec3 up = std::abs(light.direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), light.direction, up);

    Bounds casters;
    for (const LitDraw& draw : draws) {
        if (!draw.castsShadow) {
            continue;
        }
        for (const glm::vec3& corner : BoxCorners(draw.mesh->boundsMin, draw.mesh->boundsMax)) {
            casters.Add(glm::vec3(lightView * draw.model * glm::vec4(corner, 1.0f)));
        }
    }
    if (casters.IsEmpty()) {
        return std::nullopt;
    }

    Bounds view;
    const Engine::Transform& pose = camera.GetTransform();
    const float tanHalf = std::tan(glm::radians(camera.GetVerticalFieldOfView(aspect)) * 0.5f);
    for (const float distance : {camera.nearClip, std::min(camera.farClip, shadowDistance)}) {
        for (const float sx : {-1.0f, 1.0f}) {
            for (const float sy : {-1.0f, 1.0f}) {
                const glm::vec3 local{sx * tanHalf * aspect * distance, sy * tanHalf * distance, distance};
                const glm::vec3 world = pose.GetPosition() + pose.GetRotation() * local;
                view.Add(glm::vec3(lightView * glm::vec4(world, 1.0f)));
            }
        }
    }

    const glm::vec2 low = glm::max(glm::vec2(casters.low), glm::vec2(view.low));
    const glm::vec2 high = glm::min(glm::vec2(casters.high), glm::vec2(view.high));
    if (low.x >= high.x || low.y >= high.y) {
        return std::nullopt;
    }
    return ShadowCover{lightView, glm::vec3(low, casters.low.z), glm::vec3(high, casters.high.z)};
}

// An orthographic light frustum around `cover`.
inline ShadowFit FitTo(const ShadowCover& cover, int mapSize) {
    // Receivers beyond the last caster need no depth range: the lookup clamps to the far plane.
    const float nearZ = cover.low.z - 0.5f;
    const float farZ = cover.high.z + 0.5f;
    const glm::mat4 projection =
        glm::orthoLH_NO(cover.low.x, cover.high.x, cover.low.y, cover.high.y, nearZ, farZ);
    ShadowFit fit;
    fit.viewProjection = projection * cover.lightView;
    fit.texelWorld = std::max(cover.high.x - cover.low.x, cover.high.y - cover.low.y) / static_cast<float>(mapSize);
    return fit;
}

// The cover the shadow map is fitted to, from frame to frame. A fit that followed every move of
// a caster at the edge of the others (a card dealt, a character's sway) would move every shadow
// texel, and with them every shadowed pixel on the screen: each such frame would be drawn whole.
// So a new fit has some room around what it must cover, and is kept while that stays inside it
// and still fills most of it.
class ShadowCoverKeeper {
public:
    // Room on each side of a new fit, as a share of what it covers.
    static constexpr float Room = 0.05f;
    // A kept fit wider or deeper than this many times what it must cover is fitted again, so that
    // its texels stay about as fine as a close fit's.
    static constexpr float MostSlack = 1.25f;

    const ShadowCover& Keep(const ShadowCover& needed) {
        const glm::vec3 neededExtent = needed.high - needed.low;
        const bool fillsEnough = kept && glm::all(glm::lessThanEqual(kept->high - kept->low,
                                                                     neededExtent * MostSlack + glm::vec3(2.0f * MinRoom)));
        if (!kept || !fillsEnough || !kept->Holds(needed)) {
            const glm::vec3 room = neededExtent * Room + glm::vec3(MinRoom);
            kept = ShadowCover{needed.lightView, needed.low - room, needed.high + room};
        }
        return *kept;
    }

private:
    // World units: the room of a cover of next to no extent.
    static constexpr float MinRoom = 0.01f;
    std::optional<ShadowCover> kept;
};

inline bool IsSoftwareRasteriser(std::string_view renderer) {
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
        if (renderer.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// From clip space (-1..1) to shadow-map coordinates (0..1).
inline const glm::mat4 ClipToTexture{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f};

inline glm::vec3 MaterialColor(const Engine::Material& material, const char* name, glm::vec3 fallback) {
    const auto found = material.colors.find(name);
    return found == material.colors.end() ? fallback : glm::vec3(found->second);
}

inline float MaterialFloat(const Engine::Material& material, const char* name, float fallback) {
    const auto found = material.floats.find(name);
    return found == material.floats.end() ? fallback : found->second;
}

// -----------------------------------------------------------------------------------------
// [SECTION] The implementation class
// -----------------------------------------------------------------------------------------

struct GlRenderer::Impl {
    RendererOptions options;
    bool es = false;
    std::string description;

    // Untextured and textured.
    std::array<LazyProgram, 2> lit;
    // One program for every caster, cut out by its texture's alpha (an untextured one has the
    // white texture): a software rasteriser compiles each program for every state it is drawn
    // in, and a second caster program cost three more of those, about a megabyte, to spare the
    // depth-only casters a test they pass anyway.
    LazyProgram shadow;
    LazyProgram sky;
    Program quad;
    std::map<Engine::PrimitiveShape, LitMesh> meshes;
    LitMesh spriteQuad;
    // Shapes whose lit surface is convex, for bounding where shadows fall.
    const LitMesh* cubeMesh = nullptr;
    const LitMesh* planeMesh = nullptr;
    GLuint emptyVao = 0;
    // Depth at the far plane, copied over the parts of the world layer a frame draws again.
    GLuint farDepth = 0;
    bool farDepthFailed = false;
    static constexpr int FarDepthSide = 128;
    GlTexture white;
    detail::TextureCache textures;
    std::unique_ptr<detail::TextCache> text;
    std::unique_ptr<QuadBatch> quads;
    std::unique_ptr<detail::MeshBatch> batch;
    FrameTargets targets;
    ShadowTarget shadowMap;
    bool hasFrame = false;
    // No multisampling is wanted: frames go straight to the window, and only a screenshot (or
    // a world layer that could not be made) draws one into the offscreen targets.
    bool drawsToWindow = false;
    // glCopyImageSubData is there, by that name (OpenGL 4.3 or its extension, OpenGL ES 3.2).
    bool copiesImages = false;
    int samples = 0;
    Engine::Scene* lastScene = nullptr;
    // Drawing the last frame again for a screenshot: labels take the textures they were drawn
    // with, so the text cache sees one frame, not two.
    bool replaying = false;
    std::unordered_map<const Engine::UI::Label*, const detail::TextTexture*> frameLabels;
    // Faults that would repeat every frame: the first OpenGL error, targets or a world layer
    // that could not be made.
    Engine::Log::Once faults;
    std::size_t labelsDrawn = 0;

    // This frame's view.
    glm::ivec2 screen{0};
    const Engine::Camera* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 viewProjection{1.0f};
    FrameLight light;
    std::optional<ShadowFit> shadowFit;
    ShadowCoverKeeper shadowCover;
    // The map the lit passes read this frame.
    GLuint shadowTexture = 0;
    bool shadowMapFailed = false;

    // Casters seen last frame, and how many frames each has looked the same.
    std::unordered_map<const void*, CasterTrack> casterTracks;
    // The light's frustum last frame, and how many frames it has stayed.
    glm::mat4 lastFit{0.0f};
    int fitStillFrames = 0;
    // What `stillShadow` holds, and under which light frustum it was drawn.
    ShadowTarget stillShadow;
    std::unordered_map<const void*, CasterLook> stillLayer;
    glm::mat4 stillViewProjection{0.0f};
    // Where the shadow map differs from the still layer (what the movers covered), when it
    // holds the still layer at all.
    std::optional<glm::ivec4> movedTexels;

    // Counts effects named with particles: each time a look no other frame had.
    std::uint64_t particleFrames = 0;
    // The frame's target keeps the last frame (the window, shown a part at a time, or the
    // renderer's own target): only what changed is drawn again.
    bool keepsFrame = false;
    std::optional<RegionPresenter> presenter;
    // The frame is to be shown by a swap, not copied in parts: the screen's size changed (a
    // resize, fullscreen, another display), the window's differs from it, or the window changed
    // size since the last frame shown. The driver sizes the window's back buffer to the window
    // when it draws into it after a swap or a viewport change; a part copied from a buffer of
    // another size than the frame's goes past its end, and a software rasteriser on X then fails
    // with an X error that ends the program. Such a frame is drawn whole and swapped, and so is
    // every one after it until the window has held the screen's size from one frame to the next
    // (RegionPresenter).
    bool swapsWhole = false;
    // The window's buffer holds a frame drawn since the last swap, which left it undefined: only
    // such a buffer is copied from.
    bool windowDrawn = false;
    FrameDamage damage;
    // What Present has to show: parts, or (none) the whole frame.
    std::optional<PixelRegion> unshown = PixelRegion{};
    // A kept frame's world without its overlays, and whether it holds the last frame's.
    FrameTargets worldLayer;
    bool worldLayerHolds = false;
    // The part being drawn, when a frame draws only parts of the screen.
    bool drawsPart = false;
    long long drawnPixels = 0;
    PixelRect drawRegion;
    // What the last frame was cleared to where nothing else is drawn.
    glm::vec3 lastBackground{0.0f};

    // The screen's overlays of this frame, gathered before anything is drawn so that the
    // damage is known first; drawn in this order.
    struct UiQuad {
        std::array<glm::vec3, 4> corners;
        std::array<glm::vec2, 4> uv;
        glm::vec4 colour;
        GLuint texture;
        bool softDisc;
        // The component it comes from, and what else shapes its pixels (a label's text).
        const void* source;
        std::uint64_t look;
    };
    std::vector<UiQuad> uiQuads;

    ~Impl();

    GLuint TextureOf(const Engine::Sprite& sprite, const GlTexture*& found);

    float DepthOf(glm::vec3 world) const { return (view * glm::vec4(world, 1.0f)).z; }

    // The pixels a box can cover under `clipFromLocal`, padded against rounding and filtering;
    // the whole screen when part of it is behind the eye.
    PixelRect ScreenRectOf(const glm::mat4& clipFromLocal, glm::vec3 low, glm::vec3 high) const;

    // The pixels points can cover under `clipFromLocal`, padded; the whole screen when one is
    // behind the eye.
    template <typename Points>
    PixelRect ScreenRectOfPoints(const glm::mat4& clipFromLocal, const Points& points) const {
        glm::vec2 from{std::numeric_limits<float>::max()};
        glm::vec2 to{std::numeric_limits<float>::lowest()};
        for (const glm::vec3& point : points) {
            const glm::vec4 clip = clipFromLocal * glm::vec4(point, 1.0f);
            if (!(clip.w > 1e-4f)) {
                return PixelRect::Whole(screen);
            }
            const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(screen);
            from = glm::min(from, pixel);
            to = glm::max(to, pixel);
        }
        return from.x <= to.x ? PixelRect::Around(from, to, 2) : PixelRect{};
    }

    void Gather(Engine::Scene& scene, std::vector<LitDraw>& opaque, std::vector<LitDraw>& blended);

    // Meshes are drawn with the white texture: their colour is the tint alone.
    bool IsTextured(const LitDraw& draw) const { return draw.texture != white.id; }

    void BeginShadowDraw(const ShadowTarget& target, bool clear);

    void DrawCasters(const std::vector<const LitDraw*>& casters);

    // Casters that have kept still for a while (the table, cards at rest) are drawn once into
    // `stillShadow`; a frame then draws only what moved over a copy of it. Depths are kept
    // with the nearer one winning, so the map comes out the same as drawing everything.
    void ShadowPass(const std::vector<LitDraw>& opaque, const std::vector<LitDraw>& blended);

    // A frame in which nothing changed draws no shadow pass: the map already holds it, and
    // every caster (and the light's frustum) has kept still one frame longer.
    void ShadowsKeptStill();

    // `texels` (low corner, high corner) of the shadow map back to the still layer's. A texel
    // copy where the context has one: a blit of depth is drawn by the driver with a program of
    // its own, which a software rasteriser compiles, and which unsettles the frame's state.
    void RestoreStillShadow(glm::ivec4 texels);

    // The texels of the shadow map the casters can cover, padded by one.
    glm::ivec4 TexelsCovered(const std::vector<const LitDraw*>& casters) const;

    bool MakeStillShadow();

    // One program not built yet, or once all are, the compiler handed back: the driver's GLSL
    // compiler holds several megabytes from its first compile on, and would hold more with each
    // program built later in play. A frame at a time from the second on (the start-up screen),
    // so that no frame waits for all of them.
    void BuildNextProgram();
    bool programsBuilt = false;

    // Hands the heap's free pages back to the system. A screen's images and labels, the
    // driver's binned triangles and each new screen's objects come and go in the heap: once a
    // second, what they left free is not kept resident through the next screen's peak.
    void TrimHeap();
    static constexpr int TrimFrames = 30;
    int framesSinceTrim = 0;

    void SkyPass(const Engine::Scene& scene, const glm::mat4& projection);

    // What stays the same for every lit draw of the frame.
    void SetLitFrame(Program& program);

    void LitPass(const std::vector<LitDraw>& draws, bool blended);

    // What a flat quad shows: a sprite's rect (uv of its corners top-left first, clockwise on
    // screen), or the white texture when there is no sprite or its file is unreadable.
    struct QuadLook {
        GLuint texture;
        std::array<glm::vec2, 4> uv;
        bool hasImage;
    };

    QuadLook LookOf(const std::optional<Engine::Sprite>& sprite);

    // Particles without an image may be rounded off into soft dots.
    static bool IsSoftDisc(const Engine::ParticleEffectSettings& settings, const QuadLook& look);

    // Corners of a particle's quad in its plane, top-left first, turned by its rotation.
    static std::array<glm::vec2, 4> ParticleCorners(const Engine::Particle& particle, float aspect);

    // The effects with particles alive in the world this frame.
    static std::vector<const Engine::ParticleEffect*> WorldEffects(Engine::Scene& scene);

    void WorldParticlePass(const std::vector<const Engine::ParticleEffect*>& effects);

    // What one object of a canvas draws; the walk brings parents before children.
    void AddUi(const Engine::UI::UiNode& node, const std::unordered_map<const Engine::UI::Image*, glm::vec4>& tints);

    glm::vec3 CanvasToPixels(const Engine::UI::Canvas& canvas, const glm::mat4& placement, glm::vec2 local) const;

    void AddImage(const Engine::UI::Image& image, const Engine::UI::Canvas& canvas, glm::vec4 colour);

    // The text block, as big as its texture says, placed in the label's rectangle by its anchor.
    void AddLabel(const Engine::UI::Label& label, const Engine::UI::Canvas& canvas, float groupAlpha);

    void AddScreenParticles(const Engine::ParticleEffect& effect, const Engine::UI::Canvas& canvas);

    using Tints = std::unordered_map<const Engine::UI::Image*, glm::vec4>;

    // Buttons tint their target images, which may sit anywhere in the canvas.
    static Tints ButtonTints(Engine::Scene& scene);

    // An opaque plain image over the whole screen (the start-up screen's backdrop) hides the
    // world and everything drawn before it: the world's passes are then not drawn at all.
    bool UiHidesTheWorld(Engine::Scene& scene, const Tints& tints) const;

    // Inside or on the edge of a convex quad given in order around it, either way round.
    static bool IsInsideQuad(const std::array<glm::vec2, 4>& quad, glm::vec2 point);

    void GatherUi(Engine::Scene& scene, const Tints& tints);

    // A plain opaque quad over all of `region` (rows from the bottom): nothing drawn before it
    // there shows.
    bool IsBackdropOver(const UiQuad& each, const PixelRect& region) const;

    void UiPass();

    // Draws what the quad batch holds with the overlays' program, in `viewProjection`'s space:
    // blended (premultiplied) or replacing what is there. The depth state is the caller's.
    void FlushQuads(const glm::mat4& viewProjection, bool blended);

    // Clears the part being drawn to `colour` (opaque; none: the colour is left as it is, for
    // a sky that will cover it), and its depth to the far plane when `depth`. The driver
    // draws a scissored clear as a quad with programs of its own, which a software rasteriser
    // compiles apart for each kind of clear; this quad is the overlays' own, drawn as they are
    // (blended, though opaque, it replaces what was there), so the colour fill costs no
    // program at all.
    void FillPart(std::optional<glm::vec3> colour, bool depth);

    // The world layer's `part` into the window, texel for pixel. A blit would do, but the driver
    // draws one with programs of its own, which a software rasteriser compiles apart; this is
    // the overlays' program, unblended.
    void CopyWorldLayer(const PixelRect& part);

    // Overlay quads are placed in pixels from the top-left; rects count rows from the bottom.
    PixelRect UiRectOf(const UiQuad& each) const;

    // What every pixel of the frame depends on.
    std::uint64_t SceneLook(Engine::Scene& scene, bool drawsWorld, glm::vec4 background) const;

    // A draw's bounds in the light's clip space: x and y across the shadow map, z from its near
    // plane (-1) to its far one (1).
    Bounds InLight(const LitDraw& draw) const;


    // A convex polygon of a few corners, kept off the heap: thousands are cut each frame.
    struct Polygon {
        // A quad cut by five planes has at most nine corners.
        std::array<glm::vec3, 12> corners{};
        std::size_t count = 0;

        const glm::vec3* begin() const { return corners.data(); }
        const glm::vec3* end() const { return corners.data() + count; }
        bool IsEmpty() const { return count == 0; }
    };

    // A convex polygon cut to the side of a plane where `inside` is not negative (the light's
    // projection is affine, so depth varies linearly along its edges).
    template <typename Inside>
    static Polygon ClipPolygon(const Polygon& polygon, Inside&& inside) {
        Polygon kept;
        for (std::size_t i = 0; i < polygon.count; ++i) {
            const glm::vec3& a = polygon.corners[i];
            const glm::vec3& b = polygon.corners[(i + 1) % polygon.count];
            const float da = inside(a);
            const float db = inside(b);
            if (da >= 0.0f && kept.count < kept.corners.size()) {
                kept.corners[kept.count++] = a;
            }
            if ((da >= 0.0f) != (db >= 0.0f) && kept.count < kept.corners.size()) {
                kept.corners[kept.count++] = a + (b - a) * (da / (da - db));
            }
        }
        return kept;
    }

    // On the screen, the part of a receiver's lit surface inside the light's column over the
    // light-space rect `low`..`high`, at or behind depth `nearest`. Boxes, planes and sprites:
    // each face turned towards the light, cut to the column, exactly (a face turned away takes
    // no light for a shadow to take away; a sprite is lit on either side). Other shapes: their
    // bounds' part of the column.
    PixelRect ShadowedPatch(const LitDraw& receiver, const Bounds& inLight, glm::vec2 low, glm::vec2 high, float nearest,
                            const glm::mat4& screenFromLight) const;

    // The pixels a caster's shadow can fall on, receiver by receiver: the part of each one's
    // lit surface in the column of light the caster stands in, widened by the soft edge's taps
    // (and the lookup's offset along the normal). Outside the map nothing is shadowed.
    template <typename OnReceiver>
    void ForEachShadowed(const Bounds& casterInLight, const LitDraw& caster, const std::vector<const LitDraw*>& receivers,
                         const std::vector<Bounds>& receiversInLight, OnReceiver&& onReceiver) const {
        const float taps = 4.0f * 2.0f / static_cast<float>(std::max(shadowMap.size, 1));
        const glm::vec2 low = glm::max(glm::vec2(casterInLight.low) - taps, glm::vec2(-1.0f));
        const glm::vec2 high = glm::min(glm::vec2(casterInLight.high) + taps, glm::vec2(1.0f));
        if (low.x >= high.x || low.y >= high.y) {
            return;
        }
        // The light's projection is orthographic: its inverse maps a box to a box in the world.
        const glm::mat4 screenFromLight = viewProjection * glm::inverse(shadowFit->viewProjection);
        const float nearest = casterInLight.low.z - 0.01f;
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            const Bounds& other = receiversInLight[i];
            const glm::vec2 from = glm::max(low, glm::vec2(other.low));
            const glm::vec2 to = glm::min(high, glm::vec2(other.high));
            // In front of the caster, nothing it does can darken a receiver.
            if (receivers[i] == &caster || other.high.z < nearest || from.x > to.x || from.y > to.y) {
                continue;
            }
            const PixelRect patch = ShadowedPatch(*receivers[i], other, from, to, nearest, screenFromLight);
            if (!patch.IsEmpty()) {
                onReceiver(*receivers[i], patch);
            }
        }
    }

    // A key that stays with a draw from frame to frame: its component, and which side of a
    // sprite it is (a sprite's back is a draw of its own).
    static const void* KeyOf(const LitDraw& draw);

    // Names everything this frame draws to the damage tracker; where the frame differs from
    // the last one, or none when it differs everywhere.
    std::optional<FrameChanges> NameFrame(Engine::Scene& scene, const std::vector<LitDraw>& opaque,
                                         const std::vector<LitDraw>& blended, bool drawsWorld, glm::vec4 background,
                                         const std::vector<const Engine::ParticleEffect*>& worldEffects);

    // What the next Present shows grows by this frame's change.
    void AddUnshown(const std::optional<PixelRegion>& changed);

    // Made with the first frame that draws shadows (the start-up screen draws no world); false
    // when there is none to be had (turned off, or it could not be made: reported once).
    bool MakeShadowMap();

    // Whether the world layer's depth can be cleared by copying `farDepth` over it (made on
    // first use). A software rasteriser copies texels with the CPU, while a fill, even of depth
    // alone, runs a drawing program over every pixel of the part: on the idle title the depth
    // fill under the breathing character was a twentieth of the game's CPU.
    bool ClearsDepthByCopy();
    // Far depth over `part` of the world layer. Before the layer is bound for drawing: a copy
    // into a target the driver is still drawing into waits for it.
    void CopyFarDepth(const PixelRect& part);

    // The world layer at the screen's size; false when it cannot be made (reported once).
    bool MakeWorldLayer();

    bool MakeTargets(glm::ivec2 size, int wanted);

    // Into `framebuffer`: the window's (0) or the offscreen targets' drawing buffer; from the
    // offscreen targets the frame is then copied to the window unless `offscreenOnly`.
    void Draw(Engine::Scene& scene, GLuint framebuffer, bool offscreenOnly);
};

} // namespace Backends
