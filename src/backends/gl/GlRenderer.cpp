// Index of this file
// [SECTION] GPU objects: meshes, targets, programs
// [SECTION] Frame gathering: camera, light, lit draws, shadow fit
// [SECTION] Passes: shadow, sky, lit, particles, UI
// [SECTION] Renderer entry points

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

namespace {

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

LitMesh LitMeshOf(Engine::PrimitiveShape shape) {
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
LitMesh SpriteQuad() {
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

// A program built the first time a frame needs it: the start-up screen draws no world, and
// its frame comes sooner without compiling what it does not draw.
struct LazyProgram {
    const detail::ShaderSources* sources = nullptr;
    std::string defines;
    Program program;
    bool tried = false;

    // Null when it does not build (reported once).
    Program* Get(bool es) {
        if (!tried) {
            tried = true;
            std::string error;
            program.id = detail::BuildProgram(*sources, es, error, defines);
            if (program.id == 0) {
                Engine::Log::Error("shader did not build: " + error);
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

CasterLook CasterLookOf(const LitDraw& draw) {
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
FrameLight GatherLight(Engine::Scene& scene) {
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

glm::vec4 SpriteUv(const Engine::Sprite& sprite, const GlTexture* texture) {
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

std::array<glm::vec3, 8> BoxCorners(glm::vec3 low, glm::vec3 high) {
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

// An orthographic light frustum around what casts shadows and the part of the view that can
// receive them, so the map's texels are not spent on a floor that reaches to the horizon.
std::optional<ShadowFit> FitShadow(const std::vector<LitDraw>& draws, const FrameLight& light,
                                   const Engine::Camera& camera, float aspect, float shadowDistance, int mapSize) {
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
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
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
    // Receivers beyond the last caster need no depth range: the lookup clamps to the far plane.
    const float nearZ = casters.low.z - 0.5f;
    const float farZ = casters.high.z + 0.5f;
    const glm::mat4 projection = glm::orthoLH_NO(low.x, high.x, low.y, high.y, nearZ, farZ);
    ShadowFit fit;
    fit.viewProjection = projection * lightView;
    fit.texelWorld = std::max(high.x - low.x, high.y - low.y) / static_cast<float>(mapSize);
    return fit;
}

bool IsSoftwareRasteriser(std::string_view renderer) {
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
        if (renderer.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// From clip space (-1..1) to shadow-map coordinates (0..1).
const glm::mat4 ClipToTexture{0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f,
                              0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f};

glm::vec3 MaterialColor(const Engine::Material& material, const char* name, glm::vec3 fallback) {
    const auto found = material.colors.find(name);
    return found == material.colors.end() ? fallback : glm::vec3(found->second);
}

float MaterialFloat(const Engine::Material& material, const char* name, float fallback) {
    const auto found = material.floats.find(name);
    return found == material.floats.end() ? fallback : found->second;
}

} // namespace

// -----------------------------------------------------------------------------------------
// [SECTION] Passes: shadow, sky, lit, particles, UI
// -----------------------------------------------------------------------------------------

struct GlRenderer::Impl {
    RendererOptions options;
    bool es = false;
    std::string description;

    // By Variant(textured, shadowed).
    std::array<LazyProgram, 4> lit;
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
    bool reportedGlError = false;
    bool reportedTargets = false;
    std::size_t labelsDrawn = 0;

    // This frame's view.
    glm::ivec2 screen{0};
    const Engine::Camera* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 viewProjection{1.0f};
    FrameLight light;
    std::optional<ShadowFit> shadowFit;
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

    mutable std::uint64_t particleFrames = 0;
    // The frame's target keeps the last frame (the window, shown a part at a time, or the
    // renderer's own target): only what changed is drawn again.
    bool keepsFrame = false;
    std::optional<RegionPresenter> presenter;
    // The frame is to be shown by a swap, not copied in parts: the screen's size changed (a
    // resize, fullscreen, another display), or the window's differs from it. The driver sizes the
    // window's back buffer to the window when first drawn after a swap; a part copied from a
    // buffer of another size than the frame's goes past its end, and a software rasteriser on X
    // then fails with an X error that ends the program. Such a frame is drawn whole and swapped,
    // and so is every one after it until the window and the screen agree.
    bool swapsWhole = false;
    FrameDamage damage;
    // What Present has to show: parts, or (none) the whole frame.
    std::optional<PixelRegion> unshown = PixelRegion{};
    // A kept frame's world without its overlays, and whether it holds the last frame's.
    FrameTargets worldLayer;
    bool worldLayerHolds = false;
    bool reportedWorldLayer = false;
    // The part being drawn, when a frame draws only parts of the screen.
    bool drawsPart = false;
    long long drawnPixels = 0;
    PixelRect drawRegion;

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

    ~Impl() {
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteTextures(1, &white.id);
        text.reset();
        quads.reset();
        batch.reset();
        targets.Release();
        worldLayer.Release();
        shadowMap.Release();
        stillShadow.Release();
        for (LazyProgram& each : lit) {
            each.Release();
        }
        shadow.Release();
        sky.Release();
        glDeleteProgram(quad.id);
    }

    GLuint TextureOf(const Engine::Sprite& sprite, const GlTexture*& found) {
        found = sprite.texture ? textures.Get(*sprite.texture) : nullptr;
        return found ? found->id : white.id;
    }

    float DepthOf(glm::vec3 world) const { return (view * glm::vec4(world, 1.0f)).z; }

    // The pixels a box can cover under `clipFromLocal`, padded against rounding and filtering;
    // the whole screen when part of it is behind the eye.
    PixelRect ScreenRectOf(const glm::mat4& clipFromLocal, glm::vec3 low, glm::vec3 high) const {
        return ScreenRectOfPoints(clipFromLocal, BoxCorners(low, high));
    }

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

    void Gather(Engine::Scene& scene, std::vector<LitDraw>& opaque, std::vector<LitDraw>& blended) {
        for (Engine::MeshRenderer* mesh : scene.FindComponents<Engine::MeshRenderer>()) {
            if (!mesh->IsEnabled()) {
                continue;
            }
            LitDraw draw;
            draw.mesh = &meshes.at(mesh->shape);
            draw.model = mesh->GetTransform().GetLocalToWorldMatrix();
            draw.color = mesh->color;
            draw.texture = white.id;
            draw.castsShadow = mesh->castShadows && mesh->shape != Engine::PrimitiveShape::Plane;
            draw.closed = mesh->shape != Engine::PrimitiveShape::Plane;
            draw.source = mesh;
            draw.depth = DepthOf(glm::vec3(draw.model[3]));
            draw.screenRect = ScreenRectOf(viewProjection * draw.model, draw.mesh->boundsMin, draw.mesh->boundsMax);
            (mesh->color.a >= 0.999f ? opaque : blended).push_back(draw);
        }
        for (Engine::SpriteRenderer* sprite : scene.FindComponents<Engine::SpriteRenderer>()) {
            const std::optional<glm::vec4> rect = sprite->GetLocalRect();
            if (!sprite->IsEnabled() || !rect || rect->z <= 0.0f || rect->w <= 0.0f) {
                continue;
            }
            LitDraw draw;
            draw.mesh = &spriteQuad;
            draw.model = glm::scale(glm::translate(sprite->GetTransform().GetLocalToWorldMatrix(),
                                                   glm::vec3(rect->x, rect->y, 0.0f)),
                                    glm::vec3(rect->z, rect->w, 1.0f));
            draw.color = sprite->GetColor();
            const GlTexture* texture = nullptr;
            draw.texture = TextureOf(*sprite->GetSprite(), texture);
            draw.uvRect = SpriteUv(*sprite->GetSprite(), texture);
            draw.sides = LitDraw::Sides::Both;
            draw.lightsEitherSide = true;
            draw.castsShadow = sprite->castShadows;
            draw.source = sprite;
            draw.depth = DepthOf(glm::vec3(draw.model * glm::vec4(0.5f, 0.5f, 0.0f, 1.0f)));
            draw.screenRect = ScreenRectOf(viewProjection * draw.model, draw.mesh->boundsMin, draw.mesh->boundsMax);
            if (const std::optional<Engine::Sprite>& back = sprite->GetBackSprite()) {
                LitDraw backDraw = draw;
                draw.sides = LitDraw::Sides::Front;
                backDraw.sides = LitDraw::Sides::Back;
                backDraw.castsShadow = false;
                backDraw.texture = TextureOf(*back, texture);
                // Mirrored, so that it reads the right way round from behind.
                const glm::vec4 uv = SpriteUv(*back, texture);
                backDraw.uvRect = {uv.z, uv.y, uv.x, uv.w};
                blended.push_back(backDraw);
            }
            // Sprites have soft, see-through edges; they always go with the blended ones.
            blended.push_back(draw);
        }
        // Near to far, so that the depth test spares the shading of what is hidden.
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const LitDraw& a, const LitDraw& b) { return a.depth < b.depth; });
        std::stable_sort(blended.begin(), blended.end(),
                         [](const LitDraw& a, const LitDraw& b) { return a.depth > b.depth; });
    }

    static std::size_t Variant(bool textured, bool shadowed) { return (textured ? 2 : 0) + (shadowed ? 1 : 0); }

    // Meshes are drawn with the white texture: their colour is the tint alone.
    bool IsTextured(const LitDraw& draw) const { return draw.texture != white.id; }

    void BeginShadowDraw(const ShadowTarget& target, bool clear) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.size, target.size);
        glDepthMask(GL_TRUE);
        if (clear) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glActiveTexture(GL_TEXTURE0);
    }

    void DrawCasters(const std::vector<const LitDraw*>& casters) {
        Program* program = shadow.Get(es);
        if (!program) {
            return;
        }
        glUseProgram(program->id);
        program->Set("uViewProjection", shadowFit->viewProjection);
        program->Set("uTexture", 0);
        // Depths are kept with the nearer one winning, so the order is free: one run a texture.
        struct CasterRun {
            GLuint texture;
            bool closed;
            bool operator==(const CasterRun&) const = default;
        };
        std::vector<const LitDraw*> sorted = casters;
        std::stable_sort(sorted.begin(), sorted.end(), [](const LitDraw* a, const LitDraw* b) {
            return std::pair(a->texture, a->closed) < std::pair(b->texture, b->closed);
        });
        std::vector<CasterRun> runs;
        for (const LitDraw* draw : sorted) {
            // See-through enough, it casts nothing (textured ones are cut out texel by texel).
            if (!IsTextured(*draw) && draw->color.a < 0.5f) {
                continue;
            }
            const CasterRun run{draw->texture, draw->closed};
            if (runs.empty() || !(runs.back() == run)) {
                runs.push_back(run);
            }
            batch->Add(draw->mesh->vertices, draw->model, draw->uvRect, draw->color, runs.size() - 1);
        }
        glFrontFace(GL_CW);
        batch->Flush([&](std::size_t index, GLsizei first, GLsizei count) {
            // The faces a closed mesh turns away from the light leave no nearer depth: half
            // the triangles, the same map. Flat ones cast from either side.
            if (runs[index].closed) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
            glBindTexture(GL_TEXTURE_2D, runs[index].texture);
            batch->Draw(first, count);
        });
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Casters that have kept still for a while (the table, cards at rest) are drawn once into
    // `stillShadow`; a frame then draws only what moved over a copy of it. Depths are kept
    // with the nearer one winning, so the map comes out the same as drawing everything.
    void ShadowPass(const std::vector<LitDraw>& opaque, const std::vector<LitDraw>& blended) {
        std::vector<const LitDraw*> casters;
        for (const std::vector<LitDraw>* list : {&opaque, &blended}) {
            for (const LitDraw& draw : *list) {
                if (draw.castsShadow) {
                    casters.push_back(&draw);
                }
            }
        }
        fitStillFrames = shadowFit->viewProjection == lastFit ? fitStillFrames + 1 : 0;
        lastFit = shadowFit->viewProjection;
        std::unordered_map<const void*, CasterTrack> tracks;
        tracks.reserve(casters.size());
        for (const LitDraw* draw : casters) {
            CasterTrack track{CasterLookOf(*draw), 0};
            const auto before = casterTracks.find(draw->source);
            if (before != casterTracks.end() && before->second.look == track.look) {
                track.stillFrames = before->second.stillFrames + 1;
            }
            tracks[draw->source] = track;
        }
        casterTracks = std::move(tracks);
        auto isSettled = [&](const LitDraw* draw) {
            return fitStillFrames >= SettleFrames && casterTracks.at(draw->source).stillFrames >= SettleFrames;
        };

        bool layerHolds = !stillLayer.empty() && stillViewProjection == shadowFit->viewProjection;
        for (auto entry = stillLayer.begin(); layerHolds && entry != stillLayer.end(); ++entry) {
            const auto now = casterTracks.find(entry->first);
            layerHolds = now != casterTracks.end() && now->second.look == entry->second;
        }
        for (const LitDraw* draw : casters) {
            layerHolds = layerHolds && (stillLayer.contains(draw->source) || !isSettled(draw));
        }
        if (!layerHolds) {
            stillLayer.clear();
            std::vector<const LitDraw*> settled;
            for (const LitDraw* draw : casters) {
                if (isSettled(draw)) {
                    settled.push_back(draw);
                    stillLayer.emplace(draw->source, casterTracks.at(draw->source).look);
                }
            }
            if (!settled.empty() && stillShadow.size != shadowMap.size && !MakeStillShadow()) {
                stillLayer.clear();
            } else if (!settled.empty()) {
                BeginShadowDraw(stillShadow, true);
                DrawCasters(settled);
                stillViewProjection = shadowFit->viewProjection;
            }
        }

        std::vector<const LitDraw*> moving;
        for (const LitDraw* draw : casters) {
            if (!stillLayer.contains(draw->source)) {
                moving.push_back(draw);
            }
        }
        shadowTexture = shadowMap.depth;
        if (!layerHolds) {
            movedTexels.reset();
        }
        if (stillLayer.empty()) {
            BeginShadowDraw(shadowMap, true);
        } else if (moving.empty()) {
            shadowTexture = stillShadow.depth;
            return;
        } else {
            // Only what last frame's movers covered differs from the still layer.
            const glm::ivec4 restore = movedTexels.value_or(glm::ivec4(0, 0, shadowMap.size, shadowMap.size));
            if (restore.z > restore.x && restore.w > restore.y) {
                RestoreStillShadow(restore);
            }
            movedTexels = TexelsCovered(moving);
            BeginShadowDraw(shadowMap, false);
        }
        DrawCasters(moving);
    }

    // `texels` (low corner, high corner) of the shadow map back to the still layer's. A texel
    // copy where the context has one: a blit of depth is drawn by the driver with a program of
    // its own, which a software rasteriser compiles, and which unsettles the frame's state.
    void RestoreStillShadow(glm::ivec4 texels) {
        const glm::ivec2 size{texels.z - texels.x, texels.w - texels.y};
        if (copiesImages) {
            glCopyImageSubData(stillShadow.depth, GL_TEXTURE_2D, 0, texels.x, texels.y, 0, shadowMap.depth,
                               GL_TEXTURE_2D, 0, texels.x, texels.y, 0, size.x, size.y, 1);
            return;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillShadow.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowMap.fbo);
        glBlitFramebuffer(texels.x, texels.y, texels.z, texels.w, texels.x, texels.y, texels.z, texels.w,
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }

    // The texels of the shadow map the casters can cover, padded by one.
    glm::ivec4 TexelsCovered(const std::vector<const LitDraw*>& casters) const {
        Bounds covered;
        for (const LitDraw* draw : casters) {
            for (const glm::vec3& corner : BoxCorners(draw->mesh->boundsMin, draw->mesh->boundsMax)) {
                const glm::vec4 clip = shadowFit->viewProjection * draw->model * glm::vec4(corner, 1.0f);
                covered.Add(glm::vec3(clip) / clip.w);
            }
        }
        const float size = static_cast<float>(shadowMap.size);
        const glm::vec2 low = glm::floor((glm::vec2(covered.low) * 0.5f + 0.5f) * size) - 1.0f;
        const glm::vec2 high = glm::ceil((glm::vec2(covered.high) * 0.5f + 0.5f) * size) + 1.0f;
        const glm::ivec2 lowTexel = glm::clamp(glm::ivec2(low), glm::ivec2(0), glm::ivec2(shadowMap.size));
        const glm::ivec2 highTexel = glm::clamp(glm::ivec2(high), glm::ivec2(0), glm::ivec2(shadowMap.size));
        return {lowTexel, glm::max(lowTexel, highTexel)};
    }

    bool MakeStillShadow() {
        stillShadow.Release();
        if (stillShadow.Make(shadowMap.size)) {
            return true;
        }
        stillShadow.Release();
        return false;
    }

    void SkyPass(const Engine::Scene& scene, const glm::mat4& projection) {
        const std::shared_ptr<const Engine::Material>& material = scene.GetSkyMaterial();
        if (!material) {
            return;
        }
        const glm::vec3 horizon = MaterialColor(*material, "horizon", glm::vec3(0.8f, 0.88f, 0.95f));
        const glm::vec3 top = MaterialColor(*material, "top", horizon);
        const glm::vec3 bottom = MaterialColor(*material, "bottom", horizon);
        const auto sun = material->colors.find("sun");
        // After the opaque geometry, on the far plane: only the uncovered pixels are shaded.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        Program* program = sky.Get(es);
        if (!program) {
            return;
        }
        glUseProgram(program->id);
        program->Set("uInverseViewProjection", glm::inverse(projection * view));
        program->Set("uCameraPosition", camera->GetTransform().GetPosition());
        program->Set("uTop", top);
        program->Set("uHorizon", horizon);
        program->Set("uBottom", bottom);
        program->Set("uTopExponent", std::max(MaterialFloat(*material, "topExponent", 0.6f), 0.01f));
        program->Set("uBottomExponent", std::max(MaterialFloat(*material, "bottomExponent", 0.4f), 0.01f));
        program->Set("uToSun", -light.direction);
        program->Set("uSunColor", sun == material->colors.end() ? glm::vec3(0.0f) : glm::vec3(sun->second) * sun->second.a);
        program->Set("uSunSharpness", std::max(MaterialFloat(*material, "sunSharpness", 300.0f), 1.0f));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // What stays the same for every lit draw of the frame.
    void SetLitFrame(Program& program) {
        program.Set("uViewProjection", viewProjection);
        program.Set("uShadowMatrix", shadowFit ? ClipToTexture * shadowFit->viewProjection : glm::mat4(1.0f));
        program.Set("uShadowNormalOffset", shadowFit ? shadowFit->texelWorld * 1.5f : 0.0f);
        program.Set("uShadowTexel", glm::vec2(1.0f / static_cast<float>(std::max(shadowMap.size, 1))));
        program.Set("uShadowStrength", light.shadowStrength);
        program.Set("uToLight", -light.direction);
        program.Set("uLightColor", light.color);
        program.Set("uAmbient", light.ambient);
        program.Set("uTexture", 0);
        program.Set("uShadowMap", 1);
    }

    void LitPass(const std::vector<LitDraw>& draws, bool blended) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(blended ? GL_FALSE : GL_TRUE);
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glActiveTexture(GL_TEXTURE0);
        const bool shadowed = shadowFit.has_value() && light.shadowStrength > 0.0f;
        // Draws in a row that look alike (the characters' meshes, all of one program, texture
        // and facing) are one call; the order stays, as blending needs. One that reaches past
        // the screen is a call of its own: the driver clips a call's every triangle once one
        // of them needs it, and slowly.
        struct LitRun {
            std::size_t variant;
            GLuint texture;
            LitDraw::Sides sides;
            bool lightsEitherSide;
            bool clipped;
            bool operator==(const LitRun&) const = default;
        };
        const PixelRect inner{glm::ivec2(1), screen - 1};
        std::vector<LitRun> runs;
        for (const LitDraw& draw : draws) {
            // Untextured, it would be drawn all but invisible; textured, every pixel is cut out.
            if ((drawsPart && !draw.screenRect.Intersects(drawRegion)) || draw.color.a <= 0.002f) {
                continue;
            }
            const bool clipped = draw.screenRect.United(inner) != inner;
            const LitRun run{Variant(IsTextured(draw), shadowed), draw.texture, draw.sides, draw.lightsEitherSide,
                             clipped};
            if (runs.empty() || !(runs.back() == run) || clipped) {
                runs.push_back(run);
            }
            batch->Add(draw.mesh->vertices, draw.model, draw.uvRect, draw.color, runs.size() - 1);
        }
        Program* current = nullptr;
        std::array<bool, 4> prepared{};
        // Batched faces wind clockwise on screen when seen from outside, mirrored or not.
        glFrontFace(GL_CW);
        batch->Flush([&](std::size_t index, GLsizei first, GLsizei count) {
            const LitRun& run = runs[index];
            Program* program = lit[run.variant].Get(es);
            if (!program) {
                return;
            }
            if (program != current) {
                current = program;
                glUseProgram(program->id);
                if (!std::exchange(prepared[run.variant], true)) {
                    SetLitFrame(*program);
                }
            }
            current->Set("uTwoSided", run.lightsEitherSide ? 1 : 0);
            if (run.sides == LitDraw::Sides::Both) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(run.sides == LitDraw::Sides::Front ? GL_BACK : GL_FRONT);
            }
            glBindTexture(GL_TEXTURE_2D, run.texture);
            batch->Draw(first, count);
        });
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }

    // What a flat quad shows: a sprite's rect (uv of its corners top-left first, clockwise on
    // screen), or the white texture when there is no sprite or its file is unreadable.
    struct QuadLook {
        GLuint texture;
        std::array<glm::vec2, 4> uv;
        bool hasImage;
    };

    QuadLook LookOf(const std::optional<Engine::Sprite>& sprite) {
        QuadLook look{white.id, {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}, false};
        if (sprite) {
            const GlTexture* texture = nullptr;
            look.texture = TextureOf(*sprite, texture);
            if (texture) {
                const glm::vec4 rect = SpriteUv(*sprite, texture);
                look.uv = {glm::vec2(rect.x, rect.w), glm::vec2(rect.z, rect.w), glm::vec2(rect.z, rect.y),
                           glm::vec2(rect.x, rect.y)};
                look.hasImage = true;
            }
        }
        return look;
    }

    // Particles without an image may be rounded off into soft dots.
    static bool IsSoftDisc(const Engine::ParticleEffectSettings& settings, const QuadLook& look) {
        return settings.softDisc && !look.hasImage;
    }

    // Corners of a particle's quad in its plane, top-left first, turned by its rotation.
    static std::array<glm::vec2, 4> ParticleCorners(const Engine::Particle& particle, float aspect) {
        const float halfHeight = particle.size * 0.5f;
        const float halfWidth = halfHeight * aspect;
        const float angle = glm::radians(particle.rotation);
        const glm::vec2 right{std::cos(angle), std::sin(angle)};
        const glm::vec2 up{-right.y, right.x};
        return {-right * halfWidth + up * halfHeight, right * halfWidth + up * halfHeight,
                right * halfWidth - up * halfHeight, -right * halfWidth - up * halfHeight};
    }

    // The effects with particles alive in the world this frame.
    static std::vector<const Engine::ParticleEffect*> WorldEffects(Engine::Scene& scene) {
        std::vector<const Engine::ParticleEffect*> effects;
        for (const Engine::ParticleEffect* effect : scene.FindComponents<Engine::ParticleEffect>()) {
            if (effect->IsEnabled() && !effect->GetSettings().screenSpace && !effect->GetParticles().empty()) {
                effects.push_back(effect);
            }
        }
        return effects;
    }

    void WorldParticlePass(const std::vector<const Engine::ParticleEffect*>& effects) {
        struct Item {
            const Engine::Particle* particle;
            const Engine::ParticleEffectSettings* settings;
            QuadLook look;
            float depth;
        };
        std::vector<Item> items;
        for (const Engine::ParticleEffect* effect : effects) {
            const Engine::ParticleEffectSettings& settings = effect->GetSettings();
            const QuadLook look = LookOf(settings.sprite);
            for (const Engine::Particle& particle : effect->GetParticles()) {
                items.push_back({&particle, &settings, look, DepthOf(particle.position)});
            }
        }
        if (items.empty()) {
            return;
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
        // The camera's right and up in the world: rows of the view's rotation.
        const glm::vec3 right{view[0][0], view[1][0], view[2][0]};
        const glm::vec3 up{view[0][1], view[1][1], view[2][1]};
        for (const Item& item : items) {
            std::array<glm::vec3, 4> corners{};
            const auto flat = ParticleCorners(*item.particle, item.settings->aspect);
            for (std::size_t i = 0; i < 4; ++i) {
                corners[i] = item.particle->position + right * flat[i].x + up * flat[i].y;
            }
            quads->Add(corners, item.look.uv, item.particle->color, item.look.texture,
                       IsSoftDisc(*item.settings, item.look));
        }
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glUseProgram(quad.id);
        quad.Set("uViewProjection", viewProjection);
        quad.Set("uTexture", 0);
        quads->Flush(quad["uSoftDisc"]);
    }

    // What one object of a canvas draws; the walk brings parents before children.
    void AddUi(const Engine::UI::UiNode& node, const std::unordered_map<const Engine::UI::Image*, glm::vec4>& tints) {
        for (const auto& component : node.object.GetComponents()) {
            if (!component->IsEnabled() || component->IsDestroyed()) {
                continue;
            }
            if (const auto* image = dynamic_cast<const Engine::UI::Image*>(component.get())) {
                const auto tint = tints.find(image);
                glm::vec4 colour = image->color * (tint == tints.end() ? glm::vec4(1.0f) : tint->second);
                colour.a *= node.alpha;
                AddImage(*image, node.canvas, colour);
            } else if (const auto* label = dynamic_cast<const Engine::UI::Label*>(component.get())) {
                AddLabel(*label, node.canvas, node.alpha);
            } else if (const auto* effect = dynamic_cast<const Engine::ParticleEffect*>(component.get())) {
                if (effect->GetSettings().screenSpace) {
                    AddScreenParticles(*effect, node.canvas);
                }
            }
        }
    }

    glm::vec3 CanvasToPixels(const Engine::UI::Canvas& canvas, const glm::mat4& placement, glm::vec2 local) const {
        const glm::vec4 inCanvas = placement * glm::vec4(local, 0.0f, 1.0f);
        return glm::vec3(canvas.CanvasToScreen(glm::vec2(inCanvas)), 0.0f);
    }

    void AddImage(const Engine::UI::Image& image, const Engine::UI::Canvas& canvas, glm::vec4 colour) {
        if (colour.a <= 0.0f) {
            return;
        }
        const glm::mat4 placement = canvas.GetCanvasMatrix(image.GetTransform());
        const glm::vec2 half = image.size * 0.5f;
        const std::array<glm::vec3, 4> corners{
            CanvasToPixels(canvas, placement, {-half.x, half.y}), CanvasToPixels(canvas, placement, {half.x, half.y}),
            CanvasToPixels(canvas, placement, {half.x, -half.y}), CanvasToPixels(canvas, placement, {-half.x, -half.y})};
        const QuadLook look = LookOf(image.sprite);
        uiQuads.push_back({corners, look.uv, colour, look.texture, false, &image, 0});
    }

    // The text block, as big as its texture says, placed in the label's rectangle by its anchor.
    void AddLabel(const Engine::UI::Label& label, const Engine::UI::Canvas& canvas, float groupAlpha) {
        const float alpha = label.color.a * groupAlpha;
        if (alpha <= 0.0f || label.text.empty()) {
            return;
        }
        const glm::mat4 placement = canvas.GetCanvasMatrix(label.GetTransform());
        // Rasterised for the label's height on the screen; a squeezed width is stretched.
        const float pixelScale = canvas.GetScaleFactor() * glm::length(glm::vec3(placement[1]));
        if (!(pixelScale > 0.0f) || !std::isfinite(pixelScale)) {
            return;
        }
        const detail::TextTexture* texture = nullptr;
        if (replaying) {
            const auto drawn = frameLabels.find(&label);
            texture = drawn == frameLabels.end() ? nullptr : drawn->second;
        } else {
            texture = text->Get(label, pixelScale);
            frameLabels[&label] = texture;
        }
        if (!texture) {
            return;
        }
        ++labelsDrawn;
        const glm::vec2 extent =
            glm::vec2(static_cast<float>(texture->texture.width), static_cast<float>(texture->texture.height)) /
            texture->pixelScale;
        const glm::vec2 half = label.size * 0.5f;
        // Anchors run upper-left to lower-right, three to a row.
        const int anchor = static_cast<int>(label.alignment);
        const int column = anchor % 3;
        const int row = anchor / 3;
        const float left = column == 0 ? -half.x : (column == 1 ? -extent.x * 0.5f : half.x - extent.x);
        const float top = row == 0 ? half.y : (row == 1 ? extent.y * 0.5f : -half.y + extent.y);
        std::array<glm::vec3, 4> corners{
            CanvasToPixels(canvas, placement, {left, top}), CanvasToPixels(canvas, placement, {left + extent.x, top}),
            CanvasToPixels(canvas, placement, {left + extent.x, top - extent.y}),
            CanvasToPixels(canvas, placement, {left, top - extent.y})};
        // On whole pixels, texels land on pixels one to one and the glyphs stay sharp.
        const glm::vec3 snap = glm::vec3(glm::round(glm::vec2(corners[0])) - glm::vec2(corners[0]), 0.0f);
        for (glm::vec3& corner : corners) {
            corner += snap;
        }
        const std::array<glm::vec2, 4> uv{glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)};
        // A texture the cache freed and made again for other text may come back with the same
        // name and size: the text itself tells them apart.
        const std::uint64_t look =
            LookHash().Add(std::string_view(label.text)).Add(label.fontSize).Add(label.bold).Add(texture).Value();
        uiQuads.push_back({corners, uv, glm::vec4(glm::vec3(label.color), alpha), texture->texture.id, false, &label, look});
    }

    void AddScreenParticles(const Engine::ParticleEffect& effect, const Engine::UI::Canvas& canvas) {
        if (effect.GetParticles().empty()) {
            return;
        }
        const Engine::ParticleEffectSettings& settings = effect.GetSettings();
        const QuadLook look = LookOf(settings.sprite);
        // Particles live in the effect's own frame, so its placement on the canvas carries them.
        const glm::mat4 placement = canvas.GetCanvasMatrix(effect.GetTransform());
        for (const Engine::Particle& particle : effect.GetParticles()) {
            const auto flat = ParticleCorners(particle, settings.aspect);
            std::array<glm::vec3, 4> corners{};
            for (std::size_t i = 0; i < 4; ++i) {
                corners[i] = CanvasToPixels(canvas, placement, glm::vec2(particle.position) + flat[i]);
            }
            uiQuads.push_back({corners, look.uv, particle.color, look.texture, IsSoftDisc(settings, look), &effect, 0});
        }
    }

    using Tints = std::unordered_map<const Engine::UI::Image*, glm::vec4>;

    // Buttons tint their target images, which may sit anywhere in the canvas.
    static Tints ButtonTints(Engine::Scene& scene) {
        Tints tints;
        for (const Engine::UI::Button* button : scene.FindComponents<Engine::UI::Button>()) {
            if (const Engine::UI::Image* target = button->IsEnabled() ? button->GetTargetImage() : nullptr) {
                tints[target] = button->GetCurrentTint();
            }
        }
        return tints;
    }

    // An opaque plain image over the whole screen (the start-up screen's backdrop) hides the
    // world and everything drawn before it: the world's passes are then not drawn at all.
    bool UiHidesTheWorld(Engine::Scene& scene, const Tints& tints) const {
        bool hidden = false;
        const std::array<glm::vec2, 4> screenCorners{glm::vec2(0.0f), glm::vec2(screen.x, 0.0f), glm::vec2(screen),
                                                     glm::vec2(0.0f, screen.y)};
        Engine::UI::Canvas::VisitInDrawOrder(scene, [&](const Engine::UI::UiNode& node) {
            for (const auto& component : node.object.GetComponents()) {
                const auto* image = dynamic_cast<const Engine::UI::Image*>(component.get());
                if (hidden || !image || !image->IsEnabled() || image->IsDestroyed() || image->sprite) {
                    continue;
                }
                const auto tint = tints.find(image);
                const float alpha = image->color.a * node.alpha * (tint == tints.end() ? 1.0f : tint->second.a);
                if (alpha < 1.0f) {
                    continue;
                }
                const glm::mat4 placement = node.canvas.GetCanvasMatrix(image->GetTransform());
                const glm::vec2 half = image->size * 0.5f;
                const std::array<glm::vec2, 4> corners{
                    glm::vec2(CanvasToPixels(node.canvas, placement, {-half.x, half.y})),
                    glm::vec2(CanvasToPixels(node.canvas, placement, {half.x, half.y})),
                    glm::vec2(CanvasToPixels(node.canvas, placement, {half.x, -half.y})),
                    glm::vec2(CanvasToPixels(node.canvas, placement, {-half.x, -half.y}))};
                hidden = std::all_of(screenCorners.begin(), screenCorners.end(),
                                     [&](glm::vec2 point) { return IsInsideQuad(corners, point); });
            }
        });
        return hidden;
    }

    // Inside or on the edge of a convex quad given in order around it, either way round.
    static bool IsInsideQuad(const std::array<glm::vec2, 4>& quad, glm::vec2 point) {
        bool anyPositive = false;
        bool anyNegative = false;
        for (std::size_t i = 0; i < 4; ++i) {
            const glm::vec2 edge = quad[(i + 1) % 4] - quad[i];
            const glm::vec2 toPoint = point - quad[i];
            const float cross = edge.x * toPoint.y - edge.y * toPoint.x;
            anyPositive = anyPositive || cross > 1e-3f;
            anyNegative = anyNegative || cross < -1e-3f;
        }
        return !(anyPositive && anyNegative);
    }

    void GatherUi(Engine::Scene& scene, const Tints& tints) {
        labelsDrawn = 0;
        uiQuads.clear();
        if (!replaying) {
            frameLabels.clear();
        }
        Engine::UI::Canvas::VisitInDrawOrder(scene, [&](const Engine::UI::UiNode& node) { AddUi(node, tints); });
        if (!replaying) {
            text->EndFrame();
        }
    }

    // A plain opaque quad over all of `region` (rows from the bottom): nothing drawn before it
    // there shows.
    bool IsBackdropOver(const UiQuad& each, const PixelRect& region) const {
        if (each.texture != white.id || each.softDisc || each.colour.a < 1.0f) {
            return false;
        }
        std::array<glm::vec2, 4> corners;
        std::transform(each.corners.begin(), each.corners.end(), corners.begin(),
                       [](const glm::vec3& corner) { return glm::vec2(corner); });
        const auto top = static_cast<float>(screen.y - region.high.y);
        const auto bottom = static_cast<float>(screen.y - region.low.y);
        const glm::vec2 low{static_cast<float>(region.low.x), top};
        const glm::vec2 high{static_cast<float>(region.high.x), bottom};
        return IsInsideQuad(corners, low) && IsInsideQuad(corners, {high.x, low.y}) && IsInsideQuad(corners, high) &&
               IsInsideQuad(corners, {low.x, high.y});
    }

    void UiPass() {
        // Only the last backdrop over what is drawn, and what comes after it, shows. Over the
        // whole screen the backdrop is a clear, which a software rasteriser fills many times
        // faster than it shades and blends the same pixels: the start-up screen and the menus
        // lie on one.
        const PixelRect region = drawsPart ? drawRegion : PixelRect::Whole(screen);
        std::size_t first = 0;
        for (std::size_t i = uiQuads.size(); i-- > 0;) {
            if (IsBackdropOver(uiQuads[i], region)) {
                first = i;
                if (!drawsPart) {
                    const glm::vec4 colour = uiQuads[i].colour;
                    glClearColor(colour.r, colour.g, colour.b, 1.0f);
                    glClear(GL_COLOR_BUFFER_BIT);
                    ++first;
                }
                break;
            }
        }
        for (std::size_t i = first; i < uiQuads.size(); ++i) {
            const UiQuad& each = uiQuads[i];
            if (!drawsPart || UiRectOf(each).Intersects(drawRegion)) {
                quads->Add(each.corners, each.uv, each.colour, each.texture, each.softDisc);
            }
        }
        if (quads->IsEmpty()) {
            return;
        }
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        // Pixels, top-left origin, y down.
        FlushQuads(glm::ortho(0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y), 0.0f, -1.0f, 1.0f),
                   true);
    }

    // Draws what the quad batch holds with the overlays' program, in `viewProjection`'s space:
    // blended (premultiplied) or replacing what is there. The depth state is the caller's.
    void FlushQuads(const glm::mat4& viewProjection, bool blended) {
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDisable(GL_CULL_FACE);
        glUseProgram(quad.id);
        quad.Set("uViewProjection", viewProjection);
        quad.Set("uTexture", 0);
        quads->Flush(quad["uSoftDisc"]);
    }

    // Clears the part being drawn to `colour` (opaque), and its depth to the far plane when
    // `depth`. The driver draws a scissored clear as a quad with programs of its own, which a
    // software rasteriser compiles apart for each kind of clear; this quad is the overlays' own,
    // drawn as they are (blended, though opaque, it replaces what was there), so the colour fill
    // costs no program at all.
    void FillPart(glm::vec3 colour, bool depth) {
        if (depth) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
        } else {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        }
        // The whole screen at the far plane (z -1 is depth 1); the scissor keeps it to the part.
        const std::array<glm::vec3, 4> corners{glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(1.0f, 0.0f, -1.0f),
                                               glm::vec3(1.0f, 1.0f, -1.0f), glm::vec3(0.0f, 1.0f, -1.0f)};
        const std::array<glm::vec2, 4> uv{glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f)};
        quads->Add(corners, uv, glm::vec4(colour, 1.0f), white.id, false);
        FlushQuads(glm::ortho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f), true);
        glDepthFunc(GL_LEQUAL);
    }

    // The world layer's `part` into the window, texel for pixel. A blit would do, but the driver
    // draws one with programs of its own, which a software rasteriser compiles apart; this is
    // the overlays' program, unblended.
    void CopyWorldLayer(const PixelRect& part) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        const glm::vec2 low = glm::vec2(part.low) / glm::vec2(screen);
        const glm::vec2 high = glm::vec2(part.high) / glm::vec2(screen);
        const std::array<glm::vec3, 4> corners{glm::vec3(low, 0.0f), glm::vec3(high.x, low.y, 0.0f),
                                               glm::vec3(high, 0.0f), glm::vec3(low.x, high.y, 0.0f)};
        const std::array<glm::vec2, 4> uv{low, glm::vec2(high.x, low.y), high, glm::vec2(low.x, high.y)};
        quads->Add(corners, uv, glm::vec4(1.0f), worldLayer.resolveTexture, false);
        FlushQuads(glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f), false);
    }

    // Overlay quads are placed in pixels from the top-left; rects count rows from the bottom.
    PixelRect UiRectOf(const UiQuad& each) const {
        glm::vec2 from{std::numeric_limits<float>::max()};
        glm::vec2 to{std::numeric_limits<float>::lowest()};
        for (const glm::vec3& corner : each.corners) {
            const glm::vec2 pixel{corner.x, static_cast<float>(screen.y) - corner.y};
            from = glm::min(from, pixel);
            to = glm::max(to, pixel);
        }
        return PixelRect::Around(from, to, 1);
    }

    // What every pixel of the frame depends on.
    std::uint64_t SceneLook(Engine::Scene& scene, bool drawsWorld, glm::vec4 background, bool worldParticles) const {
        LookHash look;
        look.Add(drawsWorld).Add(background);
        if (!drawsWorld) {
            return look.Value();
        }
        look.Add(viewProjection).Add(view).Add(light.direction).Add(light.color).Add(light.ambient);
        look.Add(light.shadows).Add(light.shadowStrength).Add(shadowFit.has_value());
        if (shadowFit) {
            look.Add(shadowFit->viewProjection).Add(shadowFit->texelWorld);
        }
        if (const std::shared_ptr<const Engine::Material>& sky = scene.GetSkyMaterial()) {
            for (const auto& [name, value] : sky->colors) {
                look.Add(std::string_view(name)).Add(value);
            }
            for (const auto& [name, value] : sky->floats) {
                look.Add(std::string_view(name)).Add(value);
            }
        }
        // Particles in the world are many small things that all move: while any are alive the
        // frame is drawn whole.
        if (worldParticles) {
            look.Add(++particleFrames);
        }
        return look.Value();
    }

    // A draw's bounds in the light's clip space: x and y across the shadow map, z from its near
    // plane (-1) to its far one (1).
    Bounds InLight(const LitDraw& draw) const {
        Bounds inLight;
        const glm::mat4 toLight = shadowFit->viewProjection * draw.model;
        for (const glm::vec3& corner : BoxCorners(draw.mesh->boundsMin, draw.mesh->boundsMax)) {
            inLight.Add(glm::vec3(toLight * glm::vec4(corner, 1.0f)));
        }
        return inLight;
    }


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
                            const glm::mat4& screenFromLight) const {
        const bool flatFaced =
            receiver.mesh == cubeMesh || receiver.mesh == planeMesh || receiver.mesh == &spriteQuad;
        if (!flatFaced) {
            const float deepest = inLight.high.z + 0.01f;
            return ScreenRectOf(screenFromLight, glm::vec3(low, nearest), glm::vec3(high, deepest));
        }
        const glm::mat4 toLight = shadowFit->viewProjection * receiver.model;
        const glm::mat3 normalToWorld = glm::transpose(glm::inverse(glm::mat3(receiver.model)));
        const glm::vec3 boxLow = receiver.mesh->boundsMin;
        const glm::vec3 boxHigh = receiver.mesh->boundsMax;
        PixelRect patch;
        for (int axis = 0; axis < 3; ++axis) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            if (boxHigh[u] - boxLow[u] <= 0.0f || boxHigh[v] - boxLow[v] <= 0.0f) {
                continue;
            }
            for (const bool upper : {false, true}) {
                glm::vec3 normal{0.0f};
                normal[axis] = upper ? 1.0f : -1.0f;
                const bool towardsLight = glm::dot(normalToWorld * normal, -light.direction) > 0.0f;
                if (!towardsLight && !receiver.lightsEitherSide) {
                    continue;
                }
                Polygon face;
                for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
                    glm::vec3 local{0.0f};
                    local[axis] = upper ? boxHigh[axis] : boxLow[axis];
                    local[u] = corner.x > 0.0f ? boxHigh[u] : boxLow[u];
                    local[v] = corner.y > 0.0f ? boxHigh[v] : boxLow[v];
                    face.corners[face.count++] = glm::vec3(toLight * glm::vec4(local, 1.0f));
                }
                face = ClipPolygon(face, [&](const glm::vec3& p) { return p.x - low.x; });
                face = ClipPolygon(face, [&](const glm::vec3& p) { return high.x - p.x; });
                face = ClipPolygon(face, [&](const glm::vec3& p) { return p.y - low.y; });
                face = ClipPolygon(face, [&](const glm::vec3& p) { return high.y - p.y; });
                face = ClipPolygon(face, [&](const glm::vec3& p) { return p.z - nearest; });
                if (!face.IsEmpty()) {
                    patch = patch.United(ScreenRectOfPoints(screenFromLight, face));
                }
            }
        }
        return patch;
    }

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
    static const void* KeyOf(const LitDraw& draw) {
        return static_cast<const char*>(draw.source) + (draw.sides == LitDraw::Sides::Back ? 1 : 0);
    }

    // Names everything this frame draws to the damage tracker; where the frame differs from
    // the last one, or none when it differs everywhere.
    std::optional<FrameChanges> NameFrame(Engine::Scene& scene, const std::vector<LitDraw>& opaque,
                                         const std::vector<LitDraw>& blended, bool drawsWorld, glm::vec4 background,
                                         bool worldParticles) {
        damage.Begin(screen, SceneLook(scene, drawsWorld, background, worldParticles));
        std::vector<const LitDraw*> draws;
        std::vector<Bounds> inLight;
        for (const std::vector<LitDraw>* list : {&opaque, &blended}) {
            for (const LitDraw& draw : *list) {
                draws.push_back(&draw);
                if (shadowFit) {
                    inLight.push_back(InLight(draw));
                }
            }
        }
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const LitDraw& draw = *draws[i];
            const std::uint64_t look = LookHash()
                                           .Add(draw.mesh)
                                           .Add(draw.model)
                                           .Add(draw.color)
                                           .Add(draw.texture)
                                           .Add(draw.uvRect)
                                           .Add(draw.sides)
                                           .Add(draw.lightsEitherSide)
                                           .Add(draw.castsShadow)
                                           .Value();
            const void* key = KeyOf(draw);
            damage.Add(FrameDamage::Layer::World, key, look, draw.screenRect);
            if (draw.castsShadow && shadowFit) {
                const CasterLook caster = CasterLookOf(draw);
                const std::uint64_t casterLook = LookHash()
                                                     .Add(caster.mesh)
                                                     .Add(caster.model)
                                                     .Add(caster.texture)
                                                     .Add(caster.uvRect)
                                                     .Add(caster.alpha)
                                                     .Value();
                // Apart for each receiver, so that a shadow on the floor is not drawn as
                // one with the caster standing far above it.
                ForEachShadowed(inLight[i], draw, draws, inLight, [&](const LitDraw& receiver, const PixelRect& rect) {
                    damage.Add(FrameDamage::Layer::Shadow, key, casterLook, rect, KeyOf(receiver));
                });
            }
        }
        for (const UiQuad& each : uiQuads) {
            const std::uint64_t look = LookHash()
                                           .Add(each.corners)
                                           .Add(each.uv)
                                           .Add(each.colour)
                                           .Add(each.texture)
                                           .Add(each.softDisc)
                                           .Add(each.look)
                                           .Value();
            damage.Add(FrameDamage::Layer::Overlay, each.source, look, UiRectOf(each));
        }
        return damage.Finish();
    }

    // What the next Present shows grows by this frame's change.
    void AddUnshown(const std::optional<PixelRegion>& changed) {
        if (!changed || !unshown) {
            unshown.reset();
        } else {
            PixelRegion both = *unshown;
            both.insert(both.end(), changed->begin(), changed->end());
            unshown = JoinRects(std::move(both), FrameDamage::MostRects, FrameDamage::JoinSlack);
        }
    }

    // Made with the first frame that draws shadows (the start-up screen draws no world); false
    // when there is none to be had (turned off, or it could not be made: reported once).
    bool MakeShadowMap() {
        if (shadowMap.size > 0) {
            return true;
        }
        if (options.shadowMapSize <= 0 || shadowMapFailed) {
            return false;
        }
        if (shadowMap.Make(options.shadowMapSize)) {
            return true;
        }
        shadowMap.Release();
        shadowMapFailed = true;
        Engine::Log::Warning("shadow map could not be made; drawing without shadows");
        return false;
    }

    // The world layer at the screen's size; false when it cannot be made (reported once).
    bool MakeWorldLayer() {
        if (worldLayer.size == screen) {
            return true;
        }
        worldLayerHolds = false;
        if (worldLayer.Make(screen, 0, true)) {
            return true;
        }
        worldLayer.Release();
        if (!reportedWorldLayer) {
            reportedWorldLayer = true;
            Engine::Log::Warning("a world layer of " + std::to_string(screen.x) + " x " + std::to_string(screen.y) +
                                 " could not be made; overlays that change redraw the world beneath them");
        }
        return false;
    }

    bool MakeTargets(glm::ivec2 size, int wanted) {
        if (size == targets.size) {
            return true;
        }
        if (targets.Make(size, wanted > 1 ? wanted : 0)) {
            return true;
        }
        if (!reportedTargets) {
            reportedTargets = true;
            Engine::Log::Error("render targets of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                               " could not be made");
        }
        targets.Release();
        return false;
    }

    // Into `framebuffer`: the window's (0) or the offscreen targets' drawing buffer; from the
    // offscreen targets the frame is then copied to the window unless `offscreenOnly`.
    void Draw(Engine::Scene& scene, GLuint framebuffer, bool offscreenOnly) {
        // State another drawer (an overlay) may have left behind.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        camera = Engine::Camera::Main();
        light = GatherLight(scene);
        shadowFit.reset();
        std::vector<LitDraw> opaque;
        std::vector<LitDraw> blended;
        const float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
        glm::mat4 projection{1.0f};
        const Tints tints = ButtonTints(scene);
        const bool drawsWorld = camera && !UiHidesTheWorld(scene, tints);
        if (drawsWorld) {
            view = camera->GetViewMatrix();
            projection = camera->GetProjectionMatrix(aspect);
            viewProjection = projection * view;
            Gather(scene, opaque, blended);
            if (light.shadows && MakeShadowMap()) {
                std::vector<LitDraw> all = opaque;
                all.insert(all.end(), blended.begin(), blended.end());
                shadowFit = FitShadow(all, light, *camera, aspect, options.shadowDistance, shadowMap.size);
            }
            if (shadowFit) {
                ShadowPass(opaque, blended);
            }
        }

        // Without a sky material the camera's background shows.
        const glm::vec4 background = camera ? camera->backgroundColor : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        GatherUi(scene, tints);
        const std::vector<const Engine::ParticleEffect*> worldEffects =
            drawsWorld ? WorldEffects(scene) : std::vector<const Engine::ParticleEffect*>{};
        const PixelRegion whole{PixelRect::Whole(screen)};
        // The parts of the screen that changed, and of those the world's; none: all of it.
        std::optional<FrameChanges> changes;
        const bool kept = keepsFrame && !replaying;
        // The world is drawn in a layer of its own for the window, which has no depth, and for
        // a kept frame: an overlay that changes over a still world (a button's pulse) is then
        // drawn again over a copy of the world beneath it.
        const bool layered = drawsWorld && (kept || framebuffer == 0) && MakeWorldLayer();
        if (kept) {
            changes = NameFrame(scene, opaque, blended, drawsWorld, background, !worldEffects.empty());
            // A layer that missed frames (new, or the world was not drawn) is drawn whole.
            if (layered && !worldLayerHolds) {
                changes.reset();
            }
            worldLayerHolds = layered;
            AddUnshown(changes ? std::optional<PixelRegion>(changes->screen) : std::nullopt);
            if (changes && changes->screen.empty()) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                lastScene = &scene;
                drawnPixels = 0;
                return;
            }
            // Past about half the screen, drawing parts saves little over drawing it whole.
            if (changes && AreaOf(changes->screen) * 2 >= PixelRect::Whole(screen).Area()) {
                changes.reset();
            }
        }
        const auto partsOf = [&](const PixelRegion& region) -> const PixelRegion& { return changes ? region : whole; };
        if (!replaying) {
            drawnPixels = AreaOf(changes ? changes->screen : whole);
        }
        const auto beginPart = [&](const PixelRect& part) {
            drawRegion = part;
            drawsPart = changes.has_value();
            if (drawsPart) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(part.low.x, part.low.y, part.Size().x, part.Size().y);
            }
        };
        const auto clear = [&](GLbitfield buffers) {
            if (drawsPart) {
                FillPart(glm::vec3(background), (buffers & GL_DEPTH_BUFFER_BIT) != 0);
                return;
            }
            glDepthMask(GL_TRUE);
            glClearColor(background.r, background.g, background.b, 1.0f);
            glClearDepthf(1.0f);
            glClear(buffers);
        };
        const auto worldPasses = [&] {
            LitPass(opaque, false);
            SkyPass(scene, projection);
            LitPass(blended, true);
            WorldParticlePass(worldEffects);
        };

        if (layered) {
            glBindFramebuffer(GL_FRAMEBUFFER, worldLayer.resolveFbo);
            glViewport(0, 0, screen.x, screen.y);
            for (const PixelRect& part : partsOf(changes ? changes->world : whole)) {
                beginPart(part);
                clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                worldPasses();
            }
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            for (const PixelRect& part : partsOf(changes ? changes->screen : whole)) {
                beginPart(part);
                CopyWorldLayer(part);
                UiPass();
            }
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, screen.x, screen.y);
            for (const PixelRect& part : partsOf(changes ? changes->screen : whole)) {
                beginPart(part);
                // Overlays alone need no depth: the buffer is then left untouched (and, on a
                // software rasteriser, unpaged).
                clear(drawsWorld ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
                if (drawsWorld) {
                    worldPasses();
                }
                UiPass();
            }
        }
        drawsPart = false;
        glDisable(GL_SCISSOR_TEST);

        if (framebuffer != 0 && targets.samples > 1) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets.resolveFbo);
            glBlitFramebuffer(0, 0, screen.x, screen.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (framebuffer != 0 && !offscreenOnly) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.resolveFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, screen.x, screen.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glDepthMask(GL_TRUE);
        hasFrame = true;
        lastScene = &scene;

        if (const GLenum error = glGetError(); error != GL_NO_ERROR && !reportedGlError) {
            reportedGlError = true;
            Engine::Log::Error("OpenGL reported error " + std::to_string(error) + " while drawing a frame");
        }
    }
};

// -----------------------------------------------------------------------------------------
// [SECTION] Renderer entry points
// -----------------------------------------------------------------------------------------

GlRenderer::GlRenderer(std::unique_ptr<Impl> value) : impl(std::move(value)) {}
GlRenderer::~GlRenderer() = default;

Opened<GlRenderer> GlRenderer::Create(const RendererOptions& options) {
    const bool es = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    if ((es && version < 30) || (!es && version < 33)) {
        return {nullptr, std::string("OpenGL ") + (es ? "ES 3.0" : "3.3") + " is needed, the context offers " +
                             std::to_string(version / 10) + "." + std::to_string(version % 10)};
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->es = es;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    impl->description = std::string(renderer ? renderer : "?") + ", " + (versionText ? versionText : "?");

    std::string error;
    // The overlays' program is needed by the first frame; the world's are built when first drawn.
    impl->quad.id = detail::BuildProgram(detail::QuadShader, es, error);
    if (impl->quad.id == 0) {
        return {nullptr, "shader did not build: " + error};
    }
    for (const bool textured : {false, true}) {
        for (const bool shadowed : {false, true}) {
            LazyProgram& program = impl->lit[Impl::Variant(textured, shadowed)];
            program.sources = &detail::LitShader;
            program.defines = std::string(textured ? "#define TEXTURED\n" : "") + (shadowed ? "#define SHADOWED\n" : "");
        }
    }
    impl->shadow.sources = &detail::ShadowShader;
    impl->copiesImages = es ? version >= 32 : version >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
    impl->sky.sources = &detail::SkyShader;

    for (const Engine::PrimitiveShape shape :
         {Engine::PrimitiveShape::Cube, Engine::PrimitiveShape::Sphere, Engine::PrimitiveShape::Cylinder,
          Engine::PrimitiveShape::Cone, Engine::PrimitiveShape::Capsule, Engine::PrimitiveShape::Plane}) {
        impl->meshes.emplace(shape, LitMeshOf(shape));
    }
    impl->spriteQuad = SpriteQuad();
    impl->cubeMesh = &impl->meshes.at(Engine::PrimitiveShape::Cube);
    impl->planeMesh = &impl->meshes.at(Engine::PrimitiveShape::Plane);
    glGenVertexArrays(1, &impl->emptyVao);
    // Three texels a side, not one: a software rasteriser compiles its programs apart for
    // textures whose sides are powers of two, and the art's are not.
    const std::vector<unsigned char> whitePixels(3 * 3 * 4, 255);
    impl->white = detail::UploadRgba(whitePixels.data(), 3, 3);
    impl->quads = std::make_unique<QuadBatch>();
    impl->batch = std::make_unique<detail::MeshBatch>();
    impl->text = std::make_unique<detail::TextCache>(options.fontFile);

    if (impl->options.msaaSamples < 0) {
        impl->options.msaaSamples = IsSoftwareRasteriser(renderer ? renderer : "") ? 0 : 4;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    impl->samples = std::clamp(impl->options.msaaSamples, 0, std::max(maxSamples, 0));
    // Copying every frame from a target of its own costs a software rasteriser a few
    // milliseconds; without multisampling the window's own buffer serves, the world reaching
    // it through the world layer (the window has no depth).
    impl->drawsToWindow = impl->samples <= 1;
    switch (impl->options.keepFrame) {
    case FrameKeeping::Auto:
        // Shown a part at a time, the window's buffer is never swapped and so keeps the frame.
        impl->presenter = impl->drawsToWindow ? RegionPresenter::ForCurrentContext() : std::nullopt;
        impl->keepsFrame = impl->presenter.has_value();
        break;
    case FrameKeeping::Never:
        break;
    case FrameKeeping::Offscreen:
        impl->samples = 0;
        impl->drawsToWindow = false;
        impl->keepsFrame = true;
        break;
    }
    Engine::Log::Info("OpenGL renderer: " + impl->description + ", " + std::to_string(impl->options.msaaSamples) +
                      " samples a pixel" + (impl->presenter ? ", frames drawn and shown where they change" : ""));
    return {std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl))), {}};
}

void GlRenderer::Render(Engine::Scene& scene) {
    const glm::ivec2 screen = Engine::GetRuntime().GetDevice().GetScreenSize();
    if (screen.x <= 0 || screen.y <= 0) {
        return;
    }
    // The window's size is asked of the X server before the frame's first drawing (when the
    // driver sizes its buffer) and again before it is shown (Present).
    if (screen != impl->screen || (impl->presenter && impl->presenter->WindowSize() != screen)) {
        impl->swapsWhole = true;
        impl->damage.Invalidate();
    }
    impl->screen = screen;
    // Without a world layer the depthless window cannot take the world: the targets can.
    if (impl->drawsToWindow && impl->MakeWorldLayer()) {
        impl->Draw(scene, 0, false);
        return;
    }
    if (!impl->MakeTargets(screen, impl->samples)) {
        return;
    }
    impl->Draw(scene, impl->targets.DrawFbo(), false);
}

struct PreparedImages::Impl {
    std::vector<std::pair<std::string, detail::MippedImage>> images;
};

PreparedImages::PreparedImages() : impl(std::make_unique<Impl>()) {}
PreparedImages::~PreparedImages() = default;
PreparedImages::PreparedImages(PreparedImages&&) noexcept = default;
PreparedImages& PreparedImages::operator=(PreparedImages&&) noexcept = default;

PreparedImages PreparedImages::Read(const std::vector<std::string>& files, glm::ivec2 screen) {
    PreparedImages prepared;
    for (const std::string& file : files) {
        // One that cannot be read is read again, and reported, by the first draw that wants it.
        std::string unread;
        detail::MippedImage image = detail::DecodeForScreen(file, screen, unread);
        if (!image.levels.empty()) {
            prepared.impl->images.emplace_back(file, std::move(image));
        }
    }
    return prepared;
}

std::size_t PreparedImages::Count() const {
    return impl ? impl->images.size() : 0;
}

void GlRenderer::Adopt(PreparedImages images) {
    if (!images.impl) {
        return;
    }
    for (auto& [file, image] : images.impl->images) {
        impl->textures.Adopt(file, std::move(image));
    }
}

bool GlRenderer::Present(bool whole) {
    if (!impl->presenter) {
        return false;
    }
    if (std::exchange(impl->swapsWhole, false) || impl->presenter->WindowSize() != impl->screen) {
        // The swap leaves the back buffer undefined: the next frame is drawn and shown whole.
        impl->damage.Invalidate();
        impl->unshown.reset();
        return false;
    }
    if (impl->hasFrame) {
        const PixelRegion all{PixelRect::Whole(impl->screen)};
        for (const PixelRect& part : whole || !impl->unshown ? all : *impl->unshown) {
            impl->presenter->Show(part.ClippedTo(impl->screen));
        }
    }
    impl->unshown = PixelRegion{};
    return true;
}

void GlRenderer::InvalidateFrame() {
    impl->damage.Invalidate();
}

RgbaImage GlRenderer::ReadPixels() {
    RgbaImage image;
    if (!impl->hasFrame) {
        return image;
    }
    if (impl->drawsToWindow) {
        // Once presented, the window's back buffer holds nothing defined: the last scene is
        // drawn again, offscreen, as it was (nothing has stepped since).
        if (!impl->lastScene || !impl->MakeTargets(impl->screen, 0)) {
            return image;
        }
        impl->replaying = true;
        impl->Draw(*impl->lastScene, impl->targets.resolveFbo, true);
        impl->replaying = false;
    }
    image.width = impl->targets.size.x;
    image.height = impl->targets.size.y;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(image.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->targets.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (impl->drawsToWindow) {
        // Screenshots are rare; the window's frames do not need the targets.
        impl->targets.Release();
    }
    // GL counts rows from the bottom; pictures from the top.
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(image.height - 1 - y)),
                    row, image.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
    return image;
}

Status GlRenderer::Screenshot(const std::string& path) {
    const RgbaImage image = ReadPixels();
    if (image.IsEmpty()) {
        return Status::Failure("no screenshot of " + path + ": nothing has been rendered yet");
    }
    return WritePng(image, path);
}

long long GlRenderer::GetDrawnPixels() const {
    return impl->drawnPixels;
}

TextStats GlRenderer::GetTextStats() const {
    return {impl->text->GetRasterisedCount(), impl->text->GetTextureCount(), impl->labelsDrawn};
}

bool GlRenderer::IsGlEs() const {
    return impl->es;
}

const std::string& GlRenderer::GetDescription() const {
    return impl->description;
}

} // namespace Backends
