// What keyboard and controller play draw over the whole game, on a canvas of its own created
// after every other (over the adverts too): the focus ring, the help panel with every key, and
// a short notice (a screenshot saved, an address that could not be opened).
//
// Implements: the three components and the builder of their objects.
// Does not: read any key (KeyboardControls decides what has the focus and what opens).
// Needs: the current runtime's scene; the renderer draws them as any canvas.
#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <utility>

namespace Engine::UI {
class Button;
class Image;
class Label;
} // namespace Engine::UI

namespace App {

// A ring around what has the focus: a dark band outside a bright one, so it reads on the white
// cards, the coloured plates and the green felt alike. Placed from the element's own rectangle
// on the screen every frame, it follows any layout.
class FocusRing final : public Engine::Component {
public:
    // The dark outer band first, then the bright inner one: top, bottom, left, right.
    std::array<Engine::UI::Image*, 8> bands{};

    // Around this rectangle of the screen (pixels, min and max corner); `path` names what it
    // rings (the scene dump reports it).
    void Show(std::string path, std::pair<glm::vec2, glm::vec2> screenRect);
    void Hide();
    bool IsShown() const { return shown; }
    const std::string& GetPath() const { return path; }

private:
    bool shown = false;
    std::string path;
};

// A line of text near the bottom edge for a few seconds (of the loop's own time: it goes away
// during a pause too).
class Notice final : public Engine::Component {
public:
    static constexpr double ShownSeconds = 4.0;

    Engine::UI::Label* text = nullptr;

    // `japanese` is a fixed text of the game with its `{0}` values, shown in the player's
    // language.
    void Show(std::string japanese, std::vector<std::string> values = {});
    bool IsShown() const;
    const std::string& GetText() const;
    void OnUpdate() override;

private:
    double hideAt = 0.0;
};

// Every key and controller button, in the player's language, from the one table of bindings.
class HelpPanel final : public Engine::Component {
public:
    Engine::GameObject* panelObject = nullptr;
    Engine::UI::Button* closeButton = nullptr;

    void Open();
    void Close();
    bool IsOpen() const;
    void OnStart() override;
};

struct KeyboardOverlay {
    FocusRing* ring = nullptr;
    Notice* notice = nullptr;
    HelpPanel* help = nullptr;
};

// Built into the current scene, after everything else that draws.
KeyboardOverlay BuildKeyboardOverlay();

} // namespace App
