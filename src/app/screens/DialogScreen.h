// The parts of a modal popup, shared by the dialogs and the title's points portal: a veil over
// the whole screen that takes every press outside the panel, the panel with a title and a
// detail, and buttons paired side by side on it.
#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace Engine::UI {
class Button;
class Image;
class Label;
} // namespace Engine::UI

namespace App {

// A veil across the whole screen, whatever its shape.
Engine::UI::Image& AddPopupVeil(Engine::GameObject& parent);

struct PopupPanel {
    Engine::GameObject* object = nullptr;
    Engine::UI::Label* title = nullptr;
    Engine::UI::Label* detail = nullptr;
};
// The panel centred on `parent`, hidden until shown.
PopupPanel AddPopupPanel(Engine::GameObject& parent, std::string name, std::string title, std::string detail);

// A button alone at the foot of the panel, or one of two side by side (`side` -1 left, +1 right).
Engine::UI::Button& AddPopupButton(const PopupPanel& panel, std::string name, std::string_view plateSprite,
                                   std::string caption, glm::vec4 fallbackColor);
Engine::UI::Button& AddPairedPopupButton(const PopupPanel& panel, std::string name, std::string_view plateSprite,
                                         std::string caption, int side, glm::vec4 fallbackColor);

} // namespace App
