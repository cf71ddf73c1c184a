// Keyboard and controller play on the desktop. A focus moves over everything a press could
// reach on the screen that is up, in reading order (rows from the top, each from the left): the
// table's cards while a stage waits for its answer, the answer buttons, and the buttons of the
// screen, dialog, panel or advert on top. The arrows (the D-pad, the left stick) move it to the
// nearest thing that way, Tab and Shift+Tab to the next and the one before; Enter or Space (A)
// presses it. Escape (B) is back or close: the help's close, the pause's resume, a dialog's
// close (the continue panel closes unanswered, the run kept), the history's close, a
// full-screen advert's close once it shows. P or Pause
// (Start) pauses and resumes a stage; F1 (Back) opens and closes the help; Ctrl+Q quits;
// 1 to 4 press the answer buttons, H opens the history, F11 and F12 are the program's.
// The focus is drawn only once a key has been used, and a press of the pointer hides it again.
//
// Implements: finding what a press can reach in the scene as it shows now (active,
// interactable, and the topmost thing under its own centre, so nothing behind a dialog, a fade
// or the pause's cover is ever found), the focus and its ring, and turning a press into a tap on
// that point, given to the input in the frame of the key: the tap then goes the way of every tap
// (hit testing, the button's tint and touch feedback, its interactable flag, the screens' own
// locks, the table's ray for a card), so a card pressed through the focus is judged and timed
// as a finger on it would be.
// Does not: read key repeats (a held key presses once), or act on a key nothing showing
// answers. The pause and the help are the only things it opens or closes itself.
// Needs: the input driver the scripts and the bot tap through (to know their taps from a
// person's pointer), the scene, and for the ring and the help the keyboard overlay.
#pragma once

#include "app/InputDriver.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
class GameObject;
class Scene;
class Input;
namespace UI {
class Button;
}
} // namespace Engine

namespace App {

class KeyboardControls {
public:
    // Object names (the screens' field names) of the buttons that lead on, most specific first.
    static constexpr std::array<std::string_view, 16> ForwardButtons{
        "helpCloseButton", "resumeButton",  "okButton",         "retryButton",       "yesButton",
        "trackingDialog1OkButton", "claimButton", "howToOkButton", "clearButton",    "missButton",
        "popupCloseButton", "nextButton",   "nextMovieAdButton", "homeButton",       "startButton",
        "closeButton"};
    // Those that close or cancel without deciding anything for the player.
    static constexpr std::array<std::string_view, 6> CloseButtons{
        "helpCloseButton", "popupCloseButton", "trackingDialog2CloseButton", "closeButton", "okButton", "resumeButton"};

    // The button that opens the history.
    static constexpr std::array<std::string_view, 1> HistoryButtons{"historyButton"};

    // What only the program does.
    struct ProgramActions {
        std::function<void()> quit;
        std::function<void()> toggleFullscreen;
        std::function<void()> screenshot;
    };

    // Something the focus can rest on.
    struct Focusable {
        Engine::GameObject* object = nullptr;
        // A card's is its slot's path (the card's object).
        std::string path;
        // Where a press lands, and what the ring goes round (screen pixels, min and max).
        glm::vec2 at{0.0f};
        std::pair<glm::vec2, glm::vec2> rect{glm::vec2(0.0f), glm::vec2(0.0f)};
        bool isCard = false;
    };

    explicit KeyboardControls(InputDriver& taps, ProgramActions actions = {}) : taps(taps), actions(std::move(actions)) {}

    // After the frame's events are in and before its step: each key pressed in this frame does
    // what it stands for now; a press through the focus is a tap in this very frame.
    void BeforeStep(Engine::Scene& scene, Engine::Input& input);
    // After the step, before the frame is drawn: the focus follows what is on the screen now
    // (to the screen's first choice when what it rested on has gone) and the ring with it.
    void AfterStep(Engine::Scene& scene);

    bool IsFocusShown() const { return focusShown; }
    // What has the focus, empty when it is not shown.
    const std::string& GetFocusPath() const { return focusPath; }

    // Everything a press could reach now, in reading order.
    static std::vector<Focusable> FindFocusables(Engine::Scene& scene);

    // The button a key stands for now, or nothing. `index` counts from 0.
    static Engine::UI::Button* FindAnswerButton(Engine::Scene& scene, int index);
    static Engine::UI::Button* FindForwardButton(Engine::Scene& scene);
    static Engine::UI::Button* FindCloseButton(Engine::Scene& scene);
    static Engine::UI::Button* FindHistoryButton(Engine::Scene& scene);

private:
    enum class Move { Left, Right, Up, Down, Next, Previous };

    void TapOn(const Engine::UI::Button* button, Engine::Input& input);
    void TapAt(glm::vec2 point, Engine::Input& input);
    void MoveFocus(Engine::Scene& scene, Move move);
    // The screen's first choice: its forward button, else the first thing in reading order.
    static std::string DefaultFocus(Engine::Scene& scene, const std::vector<Focusable>& focusables);
    void ShowHowToKeys(Engine::Scene& scene, bool pad);
    void HandleSystemKeys(Engine::Scene& scene, const Engine::Input& input);

    InputDriver& taps;
    ProgramActions actions;
    static constexpr std::size_t MaxEarlier = 8;

    bool focusShown = false;
    std::string focusPath;
    // Where the focus was before panels and screens took it, the latest last.
    std::vector<std::string> earlier;
    // A tap this made last frame, to release in this one.
    bool releasePending = false;
};

} // namespace App
