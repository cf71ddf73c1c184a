// The game's controllers against SDL's virtual ones: plugged in and out at any time, the one
// that can rumble plays (and is the one the vibration goes to), its buttons and stick arrive as
// the pad's keys, another controller's presses do not.
#include "backends/gamepad/GamePads.h"
#include "backends/rumble/ControllerRumble.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace DevicesTests {
namespace {

using Engine::Key;

class GamePadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pads = Backends::GamePads::Open();
        ASSERT_NE(pads, nullptr);
    }
    void TearDown() override {
        first.reset();
        second.reset();
        pads.reset();
    }

    // One frame: the events in, then the frame's edges read and cleared.
    void Frame() {
        input.EndFrame();
        pads->Poll(input);
    }

    Engine::Input input;
    std::unique_ptr<Backends::GamePads> pads;
    std::unique_ptr<Backends::VirtualPad> first;
    std::unique_ptr<Backends::VirtualPad> second;
};

TEST_F(GamePadsTest, APlugInAtAnyTimePlaysAndUnpluggingLetsGoOfItsButtons) {
    Frame();
    EXPECT_EQ(pads->GetPlaying(), nullptr);
    first = Backends::VirtualPad::Attach();
    ASSERT_NE(first, nullptr);
    Frame();
    ASSERT_NE(pads->GetPlaying(), nullptr);

    // Every control and the key it gives, pressed in one frame and let go in the next.
    const struct {
        Key key;
        bool stick;
    } controls[] = {{Key::PadA, false},   {Key::PadB, false},      {Key::PadStart, false},  {Key::PadBack, false},
                    {Key::PadUp, false},  {Key::PadRight, false},  {Key::PadDown, true},    {Key::PadLeft, true}};
    for (const auto& control : controls) {
        SCOPED_TRACE(static_cast<int>(control.key));
        first->Set(control.key, true, control.stick);
        Frame();
        EXPECT_TRUE(input.GetKeyDown(control.key));
        EXPECT_TRUE(input.WasPadUsedLast());
        first->Set(control.key, false, control.stick);
        Frame();
        EXPECT_TRUE(input.GetKeyUp(control.key));
    }

    // Unplugged with A held: A is let go, and nothing plays.
    first->Set(Key::PadA, true);
    Frame();
    ASSERT_TRUE(input.IsKeyHeld(Key::PadA));
    first.reset();
    Frame();
    EXPECT_FALSE(input.IsKeyHeld(Key::PadA));
    EXPECT_EQ(pads->GetPlaying(), nullptr);
}

TEST_F(GamePadsTest, TheControllerThatRumblesIsTheOneThatPlays) {
    // One without rumble first, then one with: the second plays and takes the vibration.
    first = Backends::VirtualPad::Attach(false);
    Frame();
    ASSERT_NE(pads->GetPlaying(), nullptr);
    second = Backends::VirtualPad::Attach(true);
    Frame();
    auto rumble = Backends::ControllerRumble::Open(pads.get());
    ASSERT_NE(rumble, nullptr);
    rumble->Vibrate({40, 200});
    SDL_JoystickUpdate();
    EXPECT_EQ(second->GetRumbleCount(), 1);
    EXPECT_EQ(first->GetRumbleCount(), 0);

    first->Set(Key::PadA, true);
    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::PadA)) << "a controller that does not play pressed A";
    second->Set(Key::PadA, true);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::PadA));

    // The playing one unplugged: the other takes over, with nothing held.
    second.reset();
    Frame();
    EXPECT_FALSE(input.IsKeyHeld(Key::PadA));
    ASSERT_NE(pads->GetPlaying(), nullptr);
    EXPECT_FALSE(rumble->HasVibrator()) << "the controller left cannot rumble";
    first->Set(Key::PadA, false);
    Frame();
    first->Set(Key::PadA, true);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::PadA));
}

TEST_F(GamePadsTest, TheStickNearItsLineDoesNotFlutter) {
    first = Backends::VirtualPad::Attach();
    Frame();
    // Past half way is a press; a fall back to a third of the way is still held; the centre lets go.
    const auto tilt = [this](Sint16 value) {
        SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0)),
                                   SDL_CONTROLLER_AXIS_LEFTX, value);
        Frame();
    };
    tilt(20000);
    EXPECT_TRUE(input.GetKeyDown(Key::PadRight));
    tilt(11000);
    EXPECT_TRUE(input.IsKeyHeld(Key::PadRight));
    tilt(20000);
    EXPECT_FALSE(input.GetKeyDown(Key::PadRight)) << "a second press from the same push";
    tilt(0);
    EXPECT_TRUE(input.GetKeyUp(Key::PadRight));
    tilt(-30000);
    EXPECT_TRUE(input.GetKeyDown(Key::PadLeft));
}

} // namespace
} // namespace DevicesTests
