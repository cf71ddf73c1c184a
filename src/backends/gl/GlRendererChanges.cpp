// Changed regions: the look of each thing of a frame, where it and its shadow fall, and from
// that the parts of the screen that differ from the last frame.
#include "backends/gl/detail/GlRendererImpl.h"

namespace Backends {

// What every pixel of the frame depends on.
std::uint64_t GlRenderer::Impl::SceneLook(Engine::Scene& scene, bool drawsWorld, glm::vec4 background) const {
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
    return look.Value();
}

// A draw's bounds in the light's clip space: x and y across the shadow map, z from its near
// plane (-1) to its far one (1).
Bounds GlRenderer::Impl::InLight(const LitDraw& draw) const {
    Bounds inLight;
    const glm::mat4 toLight = shadowFit->viewProjection * draw.model;
    for (const glm::vec3& corner : BoxCorners(draw.mesh->boundsMin, draw.mesh->boundsMax)) {
        inLight.Add(glm::vec3(toLight * glm::vec4(corner, 1.0f)));
    }
    return inLight;
}

// On the screen, the part of a receiver's lit surface inside the light's column over the
// light-space rect `low`..`high`, at or behind depth `nearest`. Boxes, planes and sprites:
// each face turned towards the light, cut to the column, exactly (a face turned away takes
// no light for a shadow to take away; a sprite is lit on either side). Other shapes: their
// bounds' part of the column.
PixelRect GlRenderer::Impl::ShadowedPatch(const LitDraw& receiver, const Bounds& inLight, glm::vec2 low, glm::vec2 high,
                                          float nearest, const glm::mat4& screenFromLight) const {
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

// A key that stays with a draw from frame to frame: its component, and which side of a
// sprite it is (a sprite's back is a draw of its own).
const void* GlRenderer::Impl::KeyOf(const LitDraw& draw) {
    return static_cast<const char*>(draw.source) + (draw.sides == LitDraw::Sides::Back ? 1 : 0);
}

// Names everything this frame draws to the damage tracker; where the frame differs from
// the last one, or none when it differs everywhere.
std::optional<FrameChanges> GlRenderer::Impl::NameFrame(Engine::Scene& scene, const std::vector<LitDraw>& opaque,
                                                        const std::vector<LitDraw>& blended, bool drawsWorld,
                                                        glm::vec4 background,
                                                        const std::vector<const Engine::ParticleEffect*>& worldEffects) {
    damage.Begin(screen, SceneLook(scene, drawsWorld, background));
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
    // An effect's particles all move every frame: it is one thing that looks different each
    // frame, over the box its particles span (a quad turned any way stays within its size of
    // its centre).
    for (const Engine::ParticleEffect* effect : worldEffects) {
        Bounds spanned;
        const float aspect = std::max(effect->GetSettings().aspect, 1.0f);
        for (const Engine::Particle& particle : effect->GetParticles()) {
            const glm::vec3 reach(particle.size * aspect);
            spanned.Add(particle.position - reach);
            spanned.Add(particle.position + reach);
        }
        if (!spanned.IsEmpty()) {
            damage.Add(FrameDamage::Layer::World, effect, ++particleFrames, ScreenRectOf(viewProjection, spanned.low, spanned.high));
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
void GlRenderer::Impl::AddUnshown(const std::optional<PixelRegion>& changed) {
    if (!changed || !unshown) {
        unshown.reset();
    } else {
        PixelRegion both = *unshown;
        both.insert(both.end(), changed->begin(), changed->end());
        unshown = JoinRects(std::move(both), FrameDamage::MostRects, FrameDamage::JoinSlack);
    }
}

} // namespace Backends
