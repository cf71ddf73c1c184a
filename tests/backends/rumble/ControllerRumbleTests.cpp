// The rumble backend against SDL's virtual game controllers, which report the motor strengths
// SDL sends them.
#include "backends/rumble/ControllerRumble.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace DevicesTests {
namespace {

// Every rumble SDL handed to the virtual controller: (low motor, high motor).
std::vector<std::pair<Uint16, Uint16>> rumbles;

int RecordRumble(void*, Uint16 low, Uint16 high) {
    rumbles.emplace_back(low, high);
    return 0;
}

class ControllerRumbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rumbles.clear();
        rumble = Backends::ControllerRumble::Open();
        ASSERT_NE(rumble, nullptr);
    }
    void TearDown() override {
        // Device indices shift down as devices go, so the last one first.
        for (auto index = attached.rbegin(); index != attached.rend(); ++index) {
            SDL_JoystickDetachVirtual(*index);
        }
        rumble.reset();
    }

    // A controller with rumble motors unless told otherwise; its device index.
    int Attach(bool withRumble = true) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        desc.Rumble = withRumble ? RecordRumble : nullptr;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return index;
    }

    // SDL hands rumbles to a virtual controller as it updates its joysticks.
    static void Pump() { SDL_JoystickUpdate(); }

    std::unique_ptr<Backends::ControllerRumble> rumble;
    std::vector<int> attached;
};

TEST_F(ControllerRumbleTest, NoControllerNoVibratorAndPulsesDoNothing) {
    EXPECT_FALSE(rumble->HasVibrator());
    rumble->Vibrate({40, 20});
    Pump();
    EXPECT_TRUE(rumbles.empty());
}

TEST_F(ControllerRumbleTest, PulseDrivesBothMotorsAtItsStrength) {
    Attach();
    struct Case {
        std::int32_t amplitude;
        Uint16 motor;
    };
    const Case cases[] = {{255, 0xFFFF}, {1, 257}, {20, 20 * 257}, {Sdk::Vibrator::DefaultAmplitude, 0x7FFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        rumbles.clear();
        rumble->Vibrate({40, c.amplitude});
        Pump();
        ASSERT_FALSE(rumbles.empty());
        EXPECT_EQ(rumbles.front(), std::make_pair(c.motor, c.motor));
    }
}

TEST_F(ControllerRumbleTest, FindsAControllerPluggedInLaterAndSkipsOnesWithoutMotors) {
    Attach(false);
    EXPECT_FALSE(rumble->HasVibrator());
    Attach();
    EXPECT_TRUE(rumble->HasVibrator());
    rumble->Vibrate({100, 200});
    Pump();
    EXPECT_FALSE(rumbles.empty());
}

TEST_F(ControllerRumbleTest, UnpluggedControllerIsLetGo) {
    Attach();
    ASSERT_TRUE(rumble->HasVibrator());
    SDL_JoystickDetachVirtual(attached.back());
    attached.pop_back();
    Pump();
    EXPECT_FALSE(rumble->HasVibrator());
    rumble->Vibrate({40, 20});
}

TEST_F(ControllerRumbleTest, ImpossiblePulseNeverReachesTheController) {
    Attach();
    rumble->Vibrate({0, 20});
    rumble->Vibrate({40, 300});
    Pump();
    EXPECT_TRUE(rumbles.empty());
}

} // namespace
} // namespace DevicesTests
