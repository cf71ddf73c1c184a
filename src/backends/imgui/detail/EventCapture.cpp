#include "backends/imgui/detail/EventCapture.h"

namespace Backends::detail {

bool EventCapture::IsOnPanel(glm::vec2 point, const PanelFocus& focus) const {
    return point.x >= focus.rect.x && point.y >= focus.rect.y && point.x < focus.rect.x + focus.rect.z &&
           point.y < focus.rect.y + focus.rect.w;
}

bool EventCapture::IsToggle(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && (event.key.keysym.mod & KMOD_SHIFT) != 0;
}

bool EventCapture::IsPanels(const SDL_Event& event, const PanelFocus& focus) {
    if (IsToggle(event)) {
        return true;
    }
    switch (event.type) {
    // The position is tested as well as ImGui's wish: ImGui learns of a jump of the pointer
    // only in its next frame, and a press can arrive in the same poll as the move before it.
    case SDL_MOUSEBUTTONDOWN:
        if (focus.isShown && (focus.wantsMouse || IsOnPanel({event.button.x, event.button.y}, focus))) {
            isMouseHeld = true;
            return true;
        }
        return false;
    case SDL_MOUSEBUTTONUP:
        if (isMouseHeld) {
            isMouseHeld = false;
            return true;
        }
        return false;
    case SDL_MOUSEMOTION:
        return isMouseHeld || (focus.isShown && focus.wantsMouse);
    case SDL_MOUSEWHEEL:
        return focus.isShown && focus.wantsMouse;
    case SDL_FINGERDOWN:
        if (!heldFinger && focus.isShown &&
            IsOnPanel(glm::vec2(event.tfinger.x, event.tfinger.y) * focus.windowSize, focus)) {
            heldFinger = event.tfinger.fingerId;
            return true;
        }
        return false;
    case SDL_FINGERMOTION:
        return heldFinger == event.tfinger.fingerId;
    case SDL_FINGERUP:
        if (heldFinger == event.tfinger.fingerId) {
            heldFinger.reset();
            return true;
        }
        return false;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
        return focus.isShown && focus.wantsKeyboard;
    default:
        return false;
    }
}

} // namespace Backends::detail
