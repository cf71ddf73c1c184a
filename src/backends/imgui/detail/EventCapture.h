// Which window events belong to the debug panel alone, so that a click on the panel does not
// also press a card or a button of the game below it.
#pragma once

#include <SDL.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>

namespace Backends::detail {

struct PanelFocus {
    bool isShown = false;
    // ImGui's own wish from its last frame (io.WantCaptureMouse / WantCaptureKeyboard).
    bool wantsMouse = false;
    bool wantsKeyboard = false;
    // The panel's window in window points (x, y, width, height) as last drawn.
    glm::vec4 rect{0.0f};
    // Window size in points, to place a finger given in 0..1.
    glm::vec2 windowSize{0.0f};
};

class EventCapture {
public:
    // The key that opens and closes the panel: Shift+F1 (plain F1 is the game's help).
    static bool IsToggle(const SDL_Event& event);
    // True: the event is the panel's and the game must not see it. Shift+F1 is always the
    // panel's. Quitting, window and key-release events always reach the game,
    // so it never misses a close or keeps a key held. A press that began on the panel keeps
    // its release and its moves, wherever they happen.
    bool IsPanels(const SDL_Event& event, const PanelFocus& focus);

private:
    bool IsOnPanel(glm::vec2 point, const PanelFocus& focus) const;

    bool isMouseHeld = false;
    std::optional<SDL_FingerID> heldFinger;
};

} // namespace Backends::detail
