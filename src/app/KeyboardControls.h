// Keyboard play on the desktop: 1 to 4 press the play screen's answer buttons (left to right,
// then top to bottom), Enter or Space the one forward button of whatever shows (a popup's or a
// dialog's OK, next, retry, the title's start), Escape a dialog's close or cancel, H the
// history (from the title or the result).
//
// Implements: finding the button a key stands for in the scene as it shows now (active,
// interactable, and the topmost thing under its own centre, so a button behind a dialog or a
// fade is never found), and turning the key into a tap on that point through the same input
// driver the scripts and the bot use. The tap then goes the way of every tap: hit testing, the
// button's tint and touch feedback, its interactable flag and the screens' own locks.
// Does not: call any presenter, read key repeats (a held key presses once), or act on a key no
// showing button answers.
// Needs: the input driver whose taps reach the frame's input, and the scene.
#pragma once

#include "app/InputDriver.h"

#include <array>
#include <string_view>

namespace Engine {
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
    static constexpr std::array<std::string_view, 14> ForwardButtons{
        "okButton",     "retryButton",       "yesButton",     "trackingDialog1OkButton", "claimButton",
        "howToOkButton", "clearButton",      "missButton",    "popupCloseButton",        "nextButton",
        "nextMovieAdButton", "homeButton",   "startButton",   "closeButton"};
    // Those that close or cancel without deciding anything for the player.
    static constexpr std::array<std::string_view, 4> CloseButtons{"popupCloseButton", "trackingDialog2CloseButton",
                                                                  "closeButton", "okButton"};

    // The button that opens the history.
    static constexpr std::array<std::string_view, 1> HistoryButtons{"historyButton"};

    explicit KeyboardControls(InputDriver& taps) : taps(taps) {}

    // After the frame's events are in and before its step: each key pressed in this frame that
    // a showing button answers becomes a tap on it (pressed before the next frame, released
    // before the one after).
    void BeforeStep(Engine::Scene& scene, const Engine::Input& input);

    // The button a key stands for now, or nothing. `index` counts from 0.
    static Engine::UI::Button* FindAnswerButton(Engine::Scene& scene, int index);
    static Engine::UI::Button* FindForwardButton(Engine::Scene& scene);
    static Engine::UI::Button* FindCloseButton(Engine::Scene& scene);
    static Engine::UI::Button* FindHistoryButton(Engine::Scene& scene);

private:
    void TapOn(const Engine::UI::Button* button);

    InputDriver& taps;
};

} // namespace App
