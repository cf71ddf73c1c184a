// The world's passes: the lit things gathered from the scene and drawn, the sky, and the
// particles that live in the world.
#include "backends/gl/detail/GlRendererImpl.h"

namespace Backends {

GLuint GlRenderer::Impl::TextureOf(const Engine::Sprite& sprite, const GlTexture*& found) {
    found = sprite.texture ? textures.Get(*sprite.texture) : nullptr;
    return found ? found->id : white.id;
}

// The pixels a box can cover under `clipFromLocal`, padded against rounding and filtering;
// the whole screen when part of it is behind the eye.
PixelRect GlRenderer::Impl::ScreenRectOf(const glm::mat4& clipFromLocal, glm::vec3 low, glm::vec3 high) const {
    return ScreenRectOfPoints(clipFromLocal, BoxCorners(low, high));
}

void GlRenderer::Impl::Gather(Engine::Scene& scene, std::vector<LitDraw>& opaque, std::vector<LitDraw>& blended) {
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

void GlRenderer::Impl::SkyPass(const Engine::Scene& scene, const glm::mat4& projection) {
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
void GlRenderer::Impl::SetLitFrame(Program& program) {
    program.Set("uViewProjection", viewProjection);
    program.Set("uShadowMatrix", shadowFit ? ClipToTexture * shadowFit->viewProjection : glm::mat4(1.0f));
    program.Set("uShadowNormalOffset", shadowFit ? shadowFit->texelWorld * 1.5f : 0.0f);
    program.Set("uShadowTexel", glm::vec2(1.0f / static_cast<float>(std::max(shadowMap.size, 1))));
    program.Set("uShadowStrength", shadowFit ? light.shadowStrength : 0.0f);
    program.Set("uToLight", -light.direction);
    program.Set("uLightColor", light.color);
    program.Set("uAmbient", light.ambient);
    program.Set("uTexture", 0);
    program.Set("uShadowMap", 1);
}

void GlRenderer::Impl::LitPass(const std::vector<LitDraw>& draws, bool blended) {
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
    // Draws in a row that look alike (the characters' meshes, all of one program, texture
    // and facing) are one call; the order stays, as blending needs. One that reaches past
    // the screen is a call of its own: the driver clips a call's every triangle once one
    // of them needs it, and slowly.
    struct LitRun {
        bool textured;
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
        const LitRun run{IsTextured(draw), draw.texture, draw.sides, draw.lightsEitherSide,
                         clipped};
        if (runs.empty() || !(runs.back() == run) || clipped) {
            runs.push_back(run);
        }
        batch->Add(draw.mesh->vertices, draw.model, draw.uvRect, draw.color, runs.size() - 1);
    }
    Program* current = nullptr;
    std::array<bool, 2> prepared{};
    // Batched faces wind clockwise on screen when seen from outside, mirrored or not.
    glFrontFace(GL_CW);
    batch->Flush([&](std::size_t index, GLsizei first, GLsizei count) {
        const LitRun& run = runs[index];
        Program* program = lit[run.textured ? 1 : 0].Get(es);
        if (!program) {
            return;
        }
        if (program != current) {
            current = program;
            glUseProgram(program->id);
            if (!std::exchange(prepared[run.textured ? 1 : 0], true)) {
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

GlRenderer::Impl::QuadLook GlRenderer::Impl::LookOf(const std::optional<Engine::Sprite>& sprite) {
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
bool GlRenderer::Impl::IsSoftDisc(const Engine::ParticleEffectSettings& settings, const QuadLook& look) {
    return settings.softDisc && !look.hasImage;
}

// Corners of a particle's quad in its plane, top-left first, turned by its rotation.
std::array<glm::vec2, 4> GlRenderer::Impl::ParticleCorners(const Engine::Particle& particle, float aspect) {
    const float halfHeight = particle.size * 0.5f;
    const float halfWidth = halfHeight * aspect;
    const float angle = glm::radians(particle.rotation);
    const glm::vec2 right{std::cos(angle), std::sin(angle)};
    const glm::vec2 up{-right.y, right.x};
    return {-right * halfWidth + up * halfHeight, right * halfWidth + up * halfHeight,
            right * halfWidth - up * halfHeight, -right * halfWidth - up * halfHeight};
}

// The effects with particles alive in the world this frame.
std::vector<const Engine::ParticleEffect*> GlRenderer::Impl::WorldEffects(Engine::Scene& scene) {
    std::vector<const Engine::ParticleEffect*> effects;
    for (const Engine::ParticleEffect* effect : scene.FindComponents<Engine::ParticleEffect>()) {
        if (effect->IsEnabled() && !effect->GetSettings().screenSpace && !effect->GetParticles().empty()) {
            effects.push_back(effect);
        }
    }
    return effects;
}

void GlRenderer::Impl::WorldParticlePass(const std::vector<const Engine::ParticleEffect*>& effects) {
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

} // namespace Backends
