// The shadow map: the casters drawn into it under the light's frustum, and the still layer that
// lets a frame with a few movers draw only where they were and are.
#include "backends/gl/detail/GlRendererImpl.h"

namespace Backends {

void GlRenderer::Impl::BeginShadowDraw(const ShadowTarget& target, bool clear) {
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

void GlRenderer::Impl::DrawCasters(const std::vector<const LitDraw*>& casters) {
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
void GlRenderer::Impl::ShadowPass(const std::vector<LitDraw>& opaque, const std::vector<LitDraw>& blended) {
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

void GlRenderer::Impl::ShadowsKeptStill() {
    ++fitStillFrames;
    for (auto& [source, track] : casterTracks) {
        ++track.stillFrames;
    }
}

// `texels` (low corner, high corner) of the shadow map back to the still layer's. A texel
// copy where the context has one: a blit of depth is drawn by the driver with a program of
// its own, which a software rasteriser compiles, and which unsettles the frame's state.
void GlRenderer::Impl::RestoreStillShadow(glm::ivec4 texels) {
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
glm::ivec4 GlRenderer::Impl::TexelsCovered(const std::vector<const LitDraw*>& casters) const {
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

bool GlRenderer::Impl::MakeStillShadow() {
    stillShadow.Release();
    if (stillShadow.Make(shadowMap.size)) {
        return true;
    }
    stillShadow.Release();
    return false;
}

// Made with the first frame that draws shadows (the start-up screen draws no world); false
// when there is none to be had (turned off, or it could not be made: reported once).
bool GlRenderer::Impl::MakeShadowMap() {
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

} // namespace Backends
