// The debug options panel drawn with Dear ImGui: every registered options entry, by category.
//
// Implements: the panel's window in the current ImGui context (categories as collapsing
// headers, open at first, in the order they were registered; each integer property as its label
// over a step-down button, a slider over its range that keeps to the step grid, and a step-up
// button; each action as a button), calling the entries' getters each frame and their setters
// and actions when the player edits; the window's own close box hides the panel like any
// closing entry. Show, hide and whether it is shown, as the overlay's panel.
// Does not: make the ImGui context, read events or draw to a screen (ImGuiOverlay does that), or
// clamp values that the game itself set outside a range: they are shown as they are until edited.
// Needs: a current ImGui context with a frame begun (ImGui::NewFrame) when Draw is called.
#pragma once

#include "sdk/debugoverlay/DebugOverlay.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Backends {

class DebugPanel final : public Sdk::DebugOverlay::Panel {
public:
    enum class Control { Decrease, Value, Increase, Button };

    // Where a control was drawn in the last frame, in ImGui's display units (window points).
    struct DrawnControl {
        std::string entry;
        Control control = Control::Button;
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};

        glm::vec2 Centre() const { return (min + max) * 0.5f; }
    };

    void Show() override { isShown = true; }
    void Hide() override { isShown = false; }
    bool IsShown() const override { return isShown; }
    void Toggle() { isShown = !isShown; }

    // The panel's window for this frame; nothing while hidden.
    void Draw();

    // The window's rectangle in the last frame drawn (x, y, width, height); zero size before.
    glm::vec4 GetWindowRect() const { return windowRect; }
    const std::vector<DrawnControl>& GetDrawnControls() const { return drawn; }

private:
    void DrawProperty(const Sdk::DebugOverlay::Entry& entry);
    void DrawAction(const Sdk::DebugOverlay::Entry& entry);
    void Record(const Sdk::DebugOverlay::Entry& entry, Control control);

    bool isShown = false;
    glm::vec4 windowRect{0.0f};
    std::vector<DrawnControl> drawn;
    // The one edit or action of this frame, run once the entries have been walked.
    std::function<void()> pending;
};

} // namespace Backends
