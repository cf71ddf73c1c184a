// Index of this file (the implementation class is declared in detail/GlRendererImpl.h and
// defined by concern in GlRendererShadows.cpp, GlRendererWorld.cpp, GlRendererOverlays.cpp and
// GlRendererChanges.cpp)
// [SECTION] The frame: targets and the draw of a frame
// [SECTION] Renderer entry points

#include "backends/gl/GlRenderer.h"

#include "backends/gl/detail/GlRendererImpl.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Backends {

// -----------------------------------------------------------------------------------------
// [SECTION] The frame: targets and the draw of a frame
// -----------------------------------------------------------------------------------------

GlRenderer::Impl::~Impl() {
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteRenderbuffers(1, &farDepth);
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

void GlRenderer::Impl::BuildNextProgram() {
    std::vector<LazyProgram*> all{&shadow, &sky};
    for (LazyProgram& each : lit) {
        all.push_back(&each);
    }
    for (LazyProgram* each : all) {
        if (!each->tried) {
            each->Get(es);
            return;
        }
    }
    programsBuilt = true;
    glReleaseShaderCompiler();
    // What the compiler and the start-up screen's reads freed goes back to the system instead
    // of staying in the heap's free lists for the rest of the session.
    TrimHeap();
}

void GlRenderer::Impl::TrimHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

bool GlRenderer::Impl::ClearsDepthByCopy() {
    if (!copiesImages || farDepthFailed) {
        return false;
    }
    if (farDepth != 0) {
        return true;
    }
    glGenRenderbuffers(1, &farDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, farDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, FarDepthSide, FarDepthSide);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, farDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    if (!complete) {
        glDeleteRenderbuffers(1, &farDepth);
        farDepth = 0;
        farDepthFailed = true;
    }
    return complete;
}

void GlRenderer::Impl::CopyFarDepth(const PixelRect& part) {
    for (int y = part.low.y; y < part.high.y; y += FarDepthSide) {
        for (int x = part.low.x; x < part.high.x; x += FarDepthSide) {
            glCopyImageSubData(farDepth, GL_RENDERBUFFER, 0, 0, 0, 0, worldLayer.resolveDepth, GL_RENDERBUFFER, 0, x, y, 0,
                               std::min(FarDepthSide, part.high.x - x), std::min(FarDepthSide, part.high.y - y), 1);
        }
    }
}

// The world layer at the screen's size; false when it cannot be made (reported once).
bool GlRenderer::Impl::MakeWorldLayer() {
    if (worldLayer.size == screen) {
        return true;
    }
    worldLayerHolds = false;
    if (worldLayer.Make(screen, 0, true)) {
        return true;
    }
    worldLayer.Release();
    if (!faults.IsSaid("world layer")) {
        faults.Warning("world layer", "a world layer of " + std::to_string(screen.x) + " x " +
                                          std::to_string(screen.y) +
                                          " could not be made; overlays that change redraw the world beneath them");
    }
    return false;
}

bool GlRenderer::Impl::MakeTargets(glm::ivec2 size, int wanted) {
    if (size == targets.size) {
        return true;
    }
    if (targets.Make(size, wanted > 1 ? wanted : 0)) {
        return true;
    }
    if (!faults.IsSaid("targets")) {
        faults.Error("targets",
                     "render targets of " + std::to_string(size.x) + " x " + std::to_string(size.y) + " could not be made");
    }
    targets.Release();
    return false;
}

// Into `framebuffer`: the window's (0) or the offscreen targets' drawing buffer; from the
// offscreen targets the frame is then copied to the window unless `offscreenOnly`.
void GlRenderer::Impl::Draw(Engine::Scene& scene, GLuint framebuffer, bool offscreenOnly) {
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
            if (const std::optional<ShadowCover> needed =
                    ShadowCoverOf(all, light, *camera, aspect, options.shadowDistance)) {
                shadowFit = FitTo(shadowCover.Keep(*needed), shadowMap.size);
            }
        }
    }

    // Without a sky material the camera's background shows.
    const glm::vec4 background = camera ? camera->backgroundColor : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    if (!replaying) {
        lastBackground = glm::vec3(background);
    }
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
        changes = NameFrame(scene, opaque, blended, drawsWorld, background, worldEffects);
        // A layer that missed frames (new, or the world was not drawn) is drawn whole.
        if (layered && !worldLayerHolds) {
            changes.reset();
        }
        worldLayerHolds = layered;
        AddUnshown(changes ? std::optional<PixelRegion>(changes->screen) : std::nullopt);
        // Nothing differs: no GL call at all, so the driver neither flushes nor wakes its
        // threads. The shadow map too is left as the last frame drew it, which is this
        // frame's (the casters' looks and the light's frustum are among what did not change).
        if (changes && changes->screen.empty()) {
            if (shadowFit) {
                ShadowsKeptStill();
            }
            lastScene = &scene;
            drawnPixels = 0;
            return;
        }
        // A part costs its pixels and a pass over what reaches into it: until nearly all of the
        // screen changed, parts are cheaper than the whole (at 30 frames a second of play, parts
        // up to nine tenths of the screen took some 4 points of a core off; past that, whole).
        if (changes && AreaOf(changes->screen) * 10 >= PixelRect::Whole(screen).Area() * 9) {
            changes.reset();
        }
    }
    // State another drawer (an overlay) may have left behind.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (shadowFit) {
        ShadowPass(opaque, blended);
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
    // The sky is drawn opaque over every pixel the world leaves on the far plane: a part of
    // the world under a sky needs its depth cleared, not its colour (a blended fill fewer),
    // and the depth is copied in where the context copies texels.
    const bool skyCovers = drawsWorld && scene.GetSkyMaterial() && sky.Get(es);
    bool depthCopied = false;
    const auto clear = [&](GLbitfield buffers) {
        if (drawsPart) {
            const bool depth = (buffers & GL_DEPTH_BUFFER_BIT) != 0;
            if (depthCopied && depth && skyCovers) {
                return;
            }
            FillPart(depth && skyCovers ? std::nullopt : std::optional<glm::vec3>(background), depth);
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
        if (changes && skyCovers && ClearsDepthByCopy()) {
            for (const PixelRect& part : changes->world) {
                CopyFarDepth(part);
            }
            depthCopied = true;
        }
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
    windowDrawn = windowDrawn || ((framebuffer == 0 || !offscreenOnly) && !replaying);

    if (const GLenum error = glGetError(); error != GL_NO_ERROR && !faults.IsSaid("gl error")) {
        faults.Error("gl error", "OpenGL reported error " + std::to_string(error) + " while drawing a frame");
    }
}

// -----------------------------------------------------------------------------------------
// [SECTION] Renderer entry points
// -----------------------------------------------------------------------------------------

GlRenderer::GlRenderer(std::unique_ptr<Impl> value) : impl(std::move(value)) {}
GlRenderer::~GlRenderer() = default;

Opened<GlRenderer> GlRenderer::Create(const RendererOptions& options) {
    const bool es = !epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    if ((es && version < 30) || (!es && version < 33)) {
        return Opened<GlRenderer>::Failure(std::string("OpenGL ") + (es ? "ES 3.0" : "3.3") +
                                           " is needed, the context offers " + std::to_string(version / 10) + "." +
                                           std::to_string(version % 10));
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->es = es;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    impl->description = std::string(renderer ? renderer : "?") + ", " + (versionText ? versionText : "?");

    // The overlays' program is needed by the first frame; the world's are built when first drawn.
    const Engine::Result<GLuint> quad = detail::BuildProgram(detail::QuadShader, es);
    if (!quad.IsOk()) {
        return Opened<GlRenderer>::Failure("shader did not build: " + quad.Error());
    }
    impl->quad.id = quad.Value();
    for (const bool textured : {false, true}) {
        LazyProgram& program = impl->lit[textured ? 1 : 0];
        program.sources = &detail::LitShader;
        program.defines = textured ? "#define TEXTURED\n" : "";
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
    impl->text = std::make_unique<detail::TextCache>(options.fontFile, options.latinFontFile);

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
    return Opened<GlRenderer>(std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl))));
}

void GlRenderer::Render(Engine::Scene& scene) {
    const glm::ivec2 screen = Engine::GetRuntime().GetDevice().GetScreenSize();
    if (screen.x <= 0 || screen.y <= 0) {
        return;
    }
    // A change of size already read (the event loop reads them) makes this frame one to swap,
    // drawn whole; one still on its way is caught before the frame is shown (Present).
    if (screen != impl->screen || (impl->presenter && !impl->presenter->IsSettledAt(screen))) {
        impl->swapsWhole = true;
        impl->damage.Invalidate();
    }
    impl->screen = screen;
    // The first frame has been shown: the programs it did not need are built now.
    if (impl->hasFrame && !impl->programsBuilt) {
        impl->BuildNextProgram();
    } else if (++impl->framesSinceTrim >= Impl::TrimFrames) {
        impl->framesSinceTrim = 0;
        impl->TrimHeap();
    }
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
        if (Engine::Result<detail::MippedImage> image = detail::DecodeForScreen(file, screen); image.IsOk()) {
            prepared.impl->images.emplace_back(file, std::move(image).Value());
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
    if (std::exchange(impl->swapsWhole, false)) {
        // The swap leaves the back buffer undefined: the next frame is drawn and shown whole.
        impl->damage.Invalidate();
        impl->unshown.reset();
        impl->windowDrawn = false;
        impl->presenter->SwappedWhole();
        return false;
    }
    const bool nothingToShow = impl->unshown && impl->unshown->empty() && !whole;
    if (!impl->hasFrame || !impl->windowDrawn || nothingToShow) {
        return true;
    }
    // The window changed size while the frame was drawn (or the change came after the screen's
    // size was read): the driver may have sized its buffer to another size than the frame's.
    // Nothing of it is shown; the next frame is drawn whole and swapped.
    if (!impl->presenter->MayShowPartsOf(impl->screen)) {
        impl->swapsWhole = true;
        impl->damage.Invalidate();
        impl->unshown.reset();
        return true;
    }
    const PixelRegion all{PixelRect::Whole(impl->screen)};
    for (const PixelRect& part : whole || !impl->unshown ? all : *impl->unshown) {
        impl->presenter->Show(part.ClippedTo(impl->screen));
    }
    impl->unshown = PixelRegion{};
    return true;
}

std::optional<glm::vec3> GlRenderer::GetBackdrop() const {
    if (!impl->hasFrame) {
        return std::nullopt;
    }
    const PixelRect whole = PixelRect::Whole(impl->screen);
    for (auto each = impl->uiQuads.rbegin(); each != impl->uiQuads.rend(); ++each) {
        if (impl->IsBackdropOver(*each, whole)) {
            return glm::vec3(each->colour);
        }
    }
    return impl->lastBackground;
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
