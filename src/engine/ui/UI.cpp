#include "engine/ui/UI.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <functional>

namespace Engine::UI {
namespace {

glm::vec2 ScreenSize() {
    const glm::ivec2 size = GetRuntime().GetDevice().GetScreenSize();
    return {static_cast<float>(std::max(size.x, 1)), static_cast<float>(std::max(size.y, 1))};
}

Button* FindButton(GameObject* object) {
    for (; object; object = object->GetParent()) {
        if (auto* button = object->GetComponent<Button>(); button && button->IsActiveAndEnabled()) {
            return button;
        }
        if (object->GetComponent<Canvas>()) {
            break;
        }
    }
    return nullptr;
}

} // namespace

float Canvas::GetScaleFactor() const {
    const glm::vec2 screen = ScreenSize();
    return std::min(screen.x / ReferenceSize.x, screen.y / ReferenceSize.y);
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 canvasPoint) const {
    const glm::vec2 screen = ScreenSize();
    const float scale = GetScaleFactor();
    return {screen.x * 0.5f + canvasPoint.x * scale, screen.y * 0.5f - canvasPoint.y * scale};
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screenPoint) const {
    const glm::vec2 screen = ScreenSize();
    const float scale = GetScaleFactor();
    return {(screenPoint.x - screen.x * 0.5f) / scale, (screen.y * 0.5f - screenPoint.y) / scale};
}

glm::mat4 Canvas::GetCanvasMatrix(const Transform& pose) const {
    glm::mat4 m = pose.GetLocalMatrix();
    for (const Transform* p = pose.GetParent(); p && &p->GetGameObject() != &GetGameObject(); p = p->GetParent()) {
        m = p->GetLocalMatrix() * m;
    }
    return m;
}

Canvas* Canvas::Of(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->GetParent()) {
        if (auto* canvas = o->GetComponent<Canvas>()) {
            return canvas;
        }
    }
    return nullptr;
}

std::pair<glm::vec2, glm::vec2> Image::GetScreenRect() const {
    const Canvas* canvas = Canvas::Of(GetGameObject());
    if (!canvas) {
        return {glm::vec2(0.0f), glm::vec2(0.0f)};
    }
    const glm::mat4 m = canvas->GetCanvasMatrix(GetTransform());
    const glm::vec2 a = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(-size * 0.5f, 0.0f, 1.0f)));
    const glm::vec2 b = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(size * 0.5f, 0.0f, 1.0f)));
    return {glm::min(a, b), glm::max(a, b)};
}

bool Image::ContainsScreenPoint(glm::vec2 screenPoint) const {
    const auto [lo, hi] = GetScreenRect();
    return screenPoint.x >= lo.x && screenPoint.x <= hi.x && screenPoint.y >= lo.y && screenPoint.y <= hi.y;
}

Image* EventSystem::HitTest(Scene& scene, glm::vec2 screenPoint) {
    // Drawing order is depth first, parents before children, later siblings after; the last
    // image drawn under the point is the one on top.
    Image* top = nullptr;
    std::function<void(GameObject&)> visit = [&](GameObject& object) {
        if (!object.IsActiveSelf()) {
            return;
        }
        if (auto* image = object.GetComponent<Image>(); image && image->IsEnabled() && image->raycastTarget &&
                                                        image->ContainsScreenPoint(screenPoint)) {
            top = image;
        }
        for (const auto& child : object.GetChildren()) {
            visit(*child);
        }
    };
    for (Canvas* canvas : scene.FindComponents<Canvas>()) {
        visit(canvas->GetGameObject());
    }
    return top;
}

void EventSystem::OnUpdate() {
    Input& input = GetRuntime().GetInput();
    pointerOverUI = false;
    if (input.GetPointerDown()) {
        Image* hit = HitTest(GetGameObject().GetScene(), input.GetPointerPosition());
        pointerOverUI = hit != nullptr;
        Button* button = hit ? FindButton(&hit->GetGameObject()) : nullptr;
        if (button && button->interactable) {
            pressedButton = button;
            button->pressed = true;
            button->OnPointerDown.OnNext();
        }
    }
    if (input.GetPointerUp()) {
        if (Button* button = pressedButton.Get()) {
            button->pressed = false;
            button->OnPointerUp.OnNext();
            Image* hit = HitTest(GetGameObject().GetScene(), input.GetPointerPosition());
            Button* under = hit ? FindButton(&hit->GetGameObject()) : nullptr;
            if (under == button && button->interactable && button->IsActiveAndEnabled()) {
                button->OnClick.OnNext();
            }
        }
        pressedButton.Reset();
    }
}

} // namespace Engine::UI
