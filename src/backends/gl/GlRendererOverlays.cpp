// Overlays: the canvases' images, labels and particles gathered as quads before anything is
// drawn, and drawn over the world in the UI pass.
#include "backends/gl/detail/GlRendererImpl.h"

namespace Backends {

// What one object of a canvas draws; the walk brings parents before children.
void GlRenderer::Impl::AddUi(const Engine::UI::UiNode& node, const std::unordered_map<const Engine::UI::Image*, glm::vec4>& tints) {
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

glm::vec3 GlRenderer::Impl::CanvasToPixels(const Engine::UI::Canvas& canvas, const glm::mat4& placement, glm::vec2 local) const {
    const glm::vec4 inCanvas = placement * glm::vec4(local, 0.0f, 1.0f);
    return glm::vec3(canvas.CanvasToScreen(glm::vec2(inCanvas)), 0.0f);
}

void GlRenderer::Impl::AddImage(const Engine::UI::Image& image, const Engine::UI::Canvas& canvas, glm::vec4 colour) {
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
void GlRenderer::Impl::AddLabel(const Engine::UI::Label& label, const Engine::UI::Canvas& canvas, float groupAlpha) {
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
    const glm::vec2 topLeft = label.GetTextBlockTopLeft(extent);
    const float left = topLeft.x;
    const float top = topLeft.y;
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

void GlRenderer::Impl::AddScreenParticles(const Engine::ParticleEffect& effect, const Engine::UI::Canvas& canvas) {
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

// Buttons tint their target images, which may sit anywhere in the canvas.
GlRenderer::Impl::Tints GlRenderer::Impl::ButtonTints(Engine::Scene& scene) {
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
bool GlRenderer::Impl::UiHidesTheWorld(Engine::Scene& scene, const Tints& tints) const {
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
bool GlRenderer::Impl::IsInsideQuad(const std::array<glm::vec2, 4>& quad, glm::vec2 point) {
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

void GlRenderer::Impl::GatherUi(Engine::Scene& scene, const Tints& tints) {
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
bool GlRenderer::Impl::IsBackdropOver(const UiQuad& each, const PixelRect& region) const {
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

void GlRenderer::Impl::UiPass() {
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
void GlRenderer::Impl::FlushQuads(const glm::mat4& viewProjection, bool blended) {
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
void GlRenderer::Impl::FillPart(std::optional<glm::vec3> colour, bool depth) {
    if (!colour && !depth) {
        return;
    }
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
    if (!colour) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    quads->Add(corners, uv, glm::vec4(colour.value_or(glm::vec3(0.0f)), 1.0f), white.id, false);
    FlushQuads(glm::ortho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f), true);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
}

// The world layer's `part` into the window, texel for pixel. A blit would do, but the driver
// draws one with programs of its own, which a software rasteriser compiles apart; this is
// the overlays' program, unblended.
void GlRenderer::Impl::CopyWorldLayer(const PixelRect& part) {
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
PixelRect GlRenderer::Impl::UiRectOf(const UiQuad& each) const {
    glm::vec2 from{std::numeric_limits<float>::max()};
    glm::vec2 to{std::numeric_limits<float>::lowest()};
    for (const glm::vec3& corner : each.corners) {
        const glm::vec2 pixel{corner.x, static_cast<float>(screen.y) - corner.y};
        from = glm::min(from, pixel);
        to = glm::max(to, pixel);
    }
    return PixelRect::Around(from, to, 1);
}

} // namespace Backends
