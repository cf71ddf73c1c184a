/*
 * Places a sprite's rectangle around its pivot: 100 x 50 pixels at 100 per unit, centred, gives
 * (-0.5, -0.25, 1, 0.5).
 */
#include "engine/render/Render.h"

namespace Engine {

std::optional<glm::vec4> SpriteRenderer::GetLocalRect() const {
    if (!sprite || sprite->pixelsPerUnit <= 0.0f) {
        return std::nullopt;
    }
    const glm::vec2 size = glm::vec2(sprite->rect.z, sprite->rect.w) / sprite->pixelsPerUnit;
    const glm::vec2 corner = -sprite->pivot * size;
    return glm::vec4(corner, size);
}

} // namespace Engine
