// The parts the screens' builders make their layouts of: a screen's object with its panel group
// and layout root, images, labels, buttons on plates.
#pragma once

#include "app/GameScene.h"
#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace Engine::UI {
class Button;
class Image;
class Label;
class PanelGroup;
} // namespace Engine::UI

namespace App {

// The size of a veil, backdrop or cover that must reach every edge of the window: larger than any
// window the canvas is fitted into, the layout root's wide-screen scale and a landscape window
// around the play area included.
inline constexpr glm::vec2 WindowCoverSize{1080.0f * 4.0f, 1920.0f * 4.0f};

// A screen's object under the canvas, inactive, with its panel group on it.
struct ScreenObject {
    Engine::GameObject* object = nullptr;
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    // The layout root every part of the screen hangs under, scaled for wide screens.
    Engine::GameObject* fixScreenRateObject = nullptr;
};
ScreenObject CreateScreenObject(GameRefs& refs, std::string name);

// An image of the sprite at `spritePath` (for example "UI/plate_blue"); a plain rectangle of
// `fallbackColor` when the path is empty or the sprite is not there. Positions and sizes are
// canvas units.
Engine::UI::Image& AddImage(Engine::GameObject& parent, std::string name, std::string_view spritePath,
                            glm::vec3 position, glm::vec2 size, glm::vec4 fallbackColor);
// A label showing `text`, the Japanese of a fixed text, in the player's language (it follows a
// change of language); empty for a label whose text a presenter sets.
Engine::UI::Label& AddLabel(Engine::GameObject& parent, std::string name, std::string text, glm::vec3 position,
                            glm::vec2 size, float fontSize);
// A round icon button of the UI art.
Engine::UI::Button& AddIconButton(Engine::GameObject& parent, std::string name, std::string_view spritePath,
                                  glm::vec3 position, glm::vec4 fallbackColor);
// The icon that opens the history, on the title and the result.
inline constexpr std::string_view HistoryIconSprite = "UI/bt_history";
inline constexpr glm::vec4 HistoryIconYellow{0.97f, 0.76f, 0.23f, 1.0f};

// A button on a plate with a caption, given in Japanese as a label's text is.
Engine::UI::Button& AddButton(Engine::GameObject& parent, std::string name, std::string_view plateSpritePath,
                              std::string caption, glm::vec3 position, glm::vec4 fallbackColor);

// Keeps a button under the rectangle advert on a screen that shows one (the confirm popups, the
// between-stage screen): at its designed height, or lower wherever the advert's place on the
// play area of the moment reaches down to it (a tablet's or a landscape window's shape puts the
// advert lower, and the layout's wide-screen scale draws the button up). Every frame, so it
// follows the window.
class BelowRectangleAdvert final : public Engine::Component {
public:
    // The button's height in its parent's units when nothing is in its way.
    float designedY = 0.0f;

    void OnUpdate() override;
};
void KeepBelowRectangleAdvert(Engine::UI::Button& button);

} // namespace App
