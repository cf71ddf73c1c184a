// The whole game on the virtual clock, stepped the way the program's loop steps it in a window:
// the input driver's taps before each frame, the keyboard read before the step.
#pragma once

#include "app/InputDriver.h"
#include "app/KeyboardControls.h"
#include "app/KeyboardOverlay.h"
#include "support/PlaySceneFixture.h"

namespace DesktopTests {

class DesktopLoopTest : public PlayTests::PlaySceneTest {
protected:
    // With what keyboard play draws over the game: the focus ring, the help, the notices.
    void SetUp() override {
        PlayTests::PlaySceneTest::SetUp();
        overlay = App::BuildKeyboardOverlay();
    }

    void LoopFrame(float seconds = Frame) {
        Engine::Input& input = runtime.GetInput();
        taps.BeforeFrame(input);
        keyboard.BeforeStep(runtime.GetScene(), input);
        runtime.Step(seconds);
        keyboard.AfterStep(runtime.GetScene());
        taps.AfterFrame();
    }

    // A key pressed before one frame and let go before the next, then the frames its tap takes.
    void PressKey(Engine::Key key) {
        runtime.GetInput().PressKey(key);
        LoopFrame();
        runtime.GetInput().ReleaseKey(key);
        LoopFrame();
        while (!taps.IsIdle()) {
            LoopFrame();
        }
    }

    void LoopFor(float seconds) {
        for (float waited = 0.0f; waited + Frame * 0.5f < seconds; waited += Frame) {
            LoopFrame();
        }
    }

    App::InputDriver taps;
    App::KeyboardControls keyboard{taps};
    App::KeyboardOverlay overlay;
};

} // namespace DesktopTests
