// The rumble backend against SDL's virtual game controllers, which report the motor strengths
// SDL sends them.
#include "backends/rumble/ControllerRumble.h"

#include "backends/gamepad/GamePads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace DevicesTests {
namespace {

using Rumble = Backends::VirtualPad::Rumble;

class ControllerRumbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        rumble = Backends::ControllerRumble::Open();
        ASSERT_NE(rumble, nullptr);
    }
    void TearDown() override {
        pads.clear();
        rumble.reset();
    }

    // A controller with rumble motors unless told otherwise.
    void Attach(bool withRumble = true) {
        std::unique_ptr<Backends::VirtualPad> pad = Backends::VirtualPad::Attach(withRumble);
        ASSERT_NE(pad, nullptr);
        pads.push_back(std::move(pad));
        heard.push_back(0);
    }

    // Every rumble SDL handed the controllers since the last ForgetRumbles, oldest first.
    std::vector<Rumble> Rumbles() const {
        std::vector<Rumble> all;
        for (std::size_t i = 0; i < pads.size(); ++i) {
            const std::vector<Rumble>& each = pads[i]->GetRumbles();
            all.insert(all.end(), each.begin() + static_cast<std::ptrdiff_t>(heard[i]), each.end());
        }
        return all;
    }
    void ForgetRumbles() {
        for (std::size_t i = 0; i < pads.size(); ++i) {
            heard[i] = pads[i]->GetRumbles().size();
        }
    }

    // SDL hands rumbles to a virtual controller as it updates its joysticks.
    static void Pump() { SDL_JoystickUpdate(); }

    std::unique_ptr<Backends::ControllerRumble> rumble;
    std::vector<std::unique_ptr<Backends::VirtualPad>> pads;
    // Of each controller's rumbles, how many ForgetRumbles last saw.
    std::vector<std::size_t> heard;
};

TEST_F(ControllerRumbleTest, NoControllerNoVibratorAndPulsesDoNothing) {
    EXPECT_FALSE(rumble->HasVibrator());
    rumble->Vibrate({40, 20});
    Pump();
    EXPECT_TRUE(Rumbles().empty());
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
        ForgetRumbles();
        rumble->Vibrate({40, c.amplitude});
        Pump();
        ASSERT_FALSE(Rumbles().empty());
        EXPECT_EQ(Rumbles().front(), (Rumble{c.motor, c.motor}));
    }
}

TEST_F(ControllerRumbleTest, FindsAControllerPluggedInLaterAndSkipsOnesWithoutMotors) {
    Attach(false);
    EXPECT_FALSE(rumble->HasVibrator());
    Attach();
    EXPECT_TRUE(rumble->HasVibrator());
    rumble->Vibrate({100, 200});
    Pump();
    EXPECT_FALSE(Rumbles().empty());
}

TEST_F(ControllerRumbleTest, UnpluggedControllerIsLetGo) {
    Attach();
    ASSERT_TRUE(rumble->HasVibrator());
    pads.pop_back();
    heard.pop_back();
    Pump();
    EXPECT_FALSE(rumble->HasVibrator());
    rumble->Vibrate({40, 20});
}

TEST_F(ControllerRumbleTest, ImpossiblePulseNeverReachesTheController) {
    Attach();
    rumble->Vibrate({0, 20});
    rumble->Vibrate({40, 300});
    Pump();
    EXPECT_TRUE(Rumbles().empty());
}

} // namespace
} // namespace DevicesTests
