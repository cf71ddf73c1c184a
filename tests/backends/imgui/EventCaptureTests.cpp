/*
 * Scripted SDL events run through EventCapture to check which ones the debug panel keeps and which
 * go on to the game. Each test lists its steps in a table, and Play feeds them in order to one
 * capture, so an earlier press decides who gets the later drag and release. The PanelFocus in each
 * step stands for what the panel and ImGui report at that moment.
 */
#ifdef ODDCARD_HAS_DEBUG_OVERLAY

#include "backends/imgui/detail/EventCapture.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Backends::detail::EventCapture;
using Backends::detail::PanelFocus;
using TestSupport::SdlEvents::Finger;
using TestSupport::SdlEvents::Key;
using TestSupport::SdlEvents::MouseButton;
using TestSupport::SdlEvents::MouseMotion;
using TestSupport::SdlEvents::Of;

// The want flags keep their defaults, so a press is judged by the rect alone: (50, 50) lies inside
// it, (300, 500) outside.
PanelFocus Shown() {
    PanelFocus focus;
    focus.isShown = true;
    focus.rect = {10.0f, 10.0f, 200.0f, 100.0f};
    focus.windowSize = {540.0f, 960.0f};
    return focus;
}

struct Step {
    std::string what;
    SDL_Event event;
    PanelFocus focus;
    // The answer expected of IsPanels: true keeps the event from the game.
    bool isPanels;
};

// Steps depend on the ones before them, so reordering a table changes its meaning. A mismatch does
// not stop the run, and `what` names the step that failed.
void Play(const std::vector<Step>& steps) {
    EventCapture capture;
    for (const Step& step : steps) {
        EXPECT_EQ(capture.IsPanels(step.event, step.focus), step.isPanels) << step.what;
    }
}

TEST(EventCaptureTest, PressesOnThePanelAreKeptFromTheGame) {
    PanelFocus hovering = Shown();
    hovering.wantsMouse = true;
    // A release follows its press, not its position: the press at (300, 500) is the game's, so its
    // release at (50, 50) is too, and the game is not left with a held button.
    Play({
        {"press on the panel before ImGui saw the pointer there", MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), Shown(), true},
        {"a drag that began on the panel, off it", MouseMotion(400, 500), Shown(), true},
        {"its release, off the panel", MouseButton(SDL_MOUSEBUTTONUP, 400, 500), Shown(), true},
        {"press beside the panel", MouseButton(SDL_MOUSEBUTTONDOWN, 300, 500), Shown(), false},
        {"its release over the panel", MouseButton(SDL_MOUSEBUTTONUP, 50, 50), Shown(), false},
        {"press where ImGui has the pointer", MouseButton(SDL_MOUSEBUTTONDOWN, 300, 500), hovering, true},
        {"release", MouseButton(SDL_MOUSEBUTTONUP, 300, 500), Shown(), true},
        {"wheel over the panel", Of(SDL_MOUSEWHEEL), hovering, true},
        {"wheel elsewhere", Of(SDL_MOUSEWHEEL), Shown(), false},
        {"press on the hidden panel's place", MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), PanelFocus{}, false},
    });
}

TEST(EventCaptureTest, FingersOnThePanelAreKeptFromTheGame) {
    // (50, 50) of 540 x 960 points.
    const float onX = 50.0f / 540.0f;
    // SDL gives finger positions as fractions of the window, so they must be scaled by windowSize
    // before they can be compared with the rect.
    const float onY = 50.0f / 960.0f;
    // Ownership goes by finger id: 3 stays the panel's and 4 the game's while both are down.
    Play({
        {"finger down on the panel", Finger(SDL_FINGERDOWN, 3, onX, onY), Shown(), true},
        {"a second finger elsewhere is the game's", Finger(SDL_FINGERDOWN, 4, 0.8f, 0.8f), Shown(), false},
        {"the first finger moves", Finger(SDL_FINGERMOTION, 3, 0.9f, 0.9f), Shown(), true},
        {"the other finger moves", Finger(SDL_FINGERMOTION, 4, 0.7f, 0.7f), Shown(), false},
        {"the first finger lifts", Finger(SDL_FINGERUP, 3, 0.9f, 0.9f), Shown(), true},
        {"a finger down off the panel", Finger(SDL_FINGERDOWN, 5, 0.8f, 0.8f), Shown(), false},
        {"its lift", Finger(SDL_FINGERUP, 5, 0.8f, 0.8f), Shown(), false},
    });
}

SDL_Event ShiftF1() {
    SDL_Event event = Key(SDL_KEYDOWN, SDLK_F1);
    event.key.keysym.mod = KMOD_LSHIFT;
    return event;
}

TEST(EventCaptureTest, KeysWindowAndQuitReachTheGame) {
    PanelFocus typing = Shown();
    // Both flags are set so that the key release, quit and window event are shown to pass even
    // when the panel wants all input.
    typing.wantsKeyboard = true;
    typing.wantsMouse = true;
    Play({
        {"Shift+F1 while hidden", ShiftF1(), PanelFocus{}, true},
        {"Shift+F1 while shown", ShiftF1(), Shown(), true},
        {"plain F1, the game's help", Key(SDL_KEYDOWN, SDLK_F1), Shown(), false},
        {"Enter while the panel is not typed into", Key(SDL_KEYDOWN, SDLK_RETURN), Shown(), false},
        {"Enter while typing into the panel", Key(SDL_KEYDOWN, SDLK_RETURN), typing, true},
        {"text while typing into the panel", Of(SDL_TEXTINPUT), typing, true},
        {"a key's release, always", Key(SDL_KEYUP, SDLK_RETURN), typing, false},
        {"quit", Of(SDL_QUIT), typing, false},
        {"window event", Of(SDL_WINDOWEVENT), typing, false},
    });
}

} // namespace

#endif
