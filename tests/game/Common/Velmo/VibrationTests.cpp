/*
 * Checks the path of a vibration from a game level (weak, middle, strong) to the pulse that
 * arrives at the installed vibrator service. The fixture supplies a runtime and a recording
 * vibrator; tests choose the platform, call Vibration and compare the recorded milliseconds and
 * amplitude. The service is a replaceable global, so some tests swap it or take it away. The last
 * tests leave Vibration out and look at the pulse limits and at DesktopVibrator, which keeps a
 * bounded record and hands pulses on to an optional output.
 */
#include "support/Doubles.h"

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/Common/Velmo/Vibration.h"
#include "sdk/vibrator/DesktopVibrator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace DevicesTests {
namespace {

using Common::Velmo::Vibration;
using Common::Velmo::VibrationType;
using Engine::Platform;
using Sdk::Vibrator::DefaultAmplitude;
using Sdk::Vibrator::Pulse;

// Used for trace messages only. The switch has no default, and the question mark covers a value
// outside the three named ones.
const char* PlatformName(Platform platform) {
    switch (platform) {
    case Platform::Desktop: return "Desktop";
    case Platform::Android: return "Android";
    case Platform::IOS: return "IOS";
    }
    return "?";
}

using VibrationTest = DevicesTest;

// The strength is replaced by DefaultAmplitude in just one situation, Android without amplitude
// control. Weak there gives {40, DefaultAmplitude}, while Middle on Desktop without that control
// still gives {60, 40}.
TEST_F(VibrationTest, EachLevelIsOnePulseOfItsStrengthOnEveryPlatform) {
    struct Case {
        VibrationType type;
        Platform platform;
        bool hasAmplitudeControl;
        // No value means that no pulse at all may reach the vibrator, not a pulse of zero length.
        std::optional<Pulse> expected;
    };
    const Case cases[] = {
        {VibrationType::None, Platform::Desktop, true, std::nullopt},
        {VibrationType::None, Platform::Android, true, std::nullopt},
        {VibrationType::Weak, Platform::Desktop, true, Pulse{40, 20}},
        {VibrationType::Middle, Platform::Desktop, true, Pulse{60, 40}},
        {VibrationType::Strong, Platform::Desktop, true, Pulse{100, 200}},
        {VibrationType::Weak, Platform::Android, true, Pulse{40, 20}},
        {VibrationType::Middle, Platform::Android, true, Pulse{60, 40}},
        {VibrationType::Strong, Platform::Android, true, Pulse{100, 200}},
        // Below API level 26 Android has vibrate(ms) only: the device's own strength.
        {VibrationType::Weak, Platform::Android, false, Pulse{40, DefaultAmplitude}},
        {VibrationType::Strong, Platform::Android, false, Pulse{100, DefaultAmplitude}},
        // Outside Android the strength is always asked for; a vibrator that cannot vary it
        // ignores it on its side.
        {VibrationType::Middle, Platform::Desktop, false, Pulse{60, 40}},
        {VibrationType::Strong, Platform::IOS, true, Pulse{100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PlatformName(c.platform)) + " type " + std::to_string(static_cast<int>(c.type)) +
                     (c.hasAmplitudeControl ? " with" : " without") + " amplitude control");
        runtime.GetDevice().SetPlatform(c.platform);
        vibrator.hasAmplitudeControl = c.hasAmplitudeControl;
        // The cases share the fixture's vibrator, so a pulse left from the case before would spoil
        // the count.
        vibrator.pulses.clear();

        Vibration::Vibrate(c.type);

        if (c.expected) {
            // The count is asserted because the next lines index the first pulse; a failure here
            // ends the whole test, remaining cases included.
            ASSERT_EQ(vibrator.pulses.size(), 1u);
            EXPECT_EQ(vibrator.pulses[0].milliseconds, c.expected->milliseconds);
            EXPECT_EQ(vibrator.pulses[0].amplitude, c.expected->amplitude);
        } else {
            EXPECT_TRUE(vibrator.pulses.empty());
        }
    }
}

TEST_F(VibrationTest, NamedLevelsMatchTheirTypes) {
    for (const Platform platform : {Platform::Desktop, Platform::Android}) {
        SCOPED_TRACE(PlatformName(platform));
        runtime.GetDevice().SetPlatform(platform);
        vibrator.pulses.clear();
        Vibration::WeakVibration();
        Vibration::MiddleVibration();
        Vibration::StrongVibration();
        // One comparison checks strength, order and the absence of extra pulses.
        EXPECT_EQ(vibrator.pulses, (std::vector<Pulse>{{40, 20}, {60, 40}, {100, 200}}));
    }
}

TEST_F(VibrationTest, WithoutAVibratorNothingHappens) {
    // Taking the service away still leaves GetService returning a usable object, one that reports
    // no vibrator, so callers need no null check.
    Sdk::Vibrator::SetService(nullptr);
    EXPECT_FALSE(Sdk::Vibrator::GetService().HasVibrator());
    for (const Platform platform : {Platform::Desktop, Platform::Android}) {
        runtime.GetDevice().SetPlatform(platform);
        Vibration::StrongVibration();
    }
    // The recorder that was installed before must not be reached through a reference kept
    // somewhere.
    EXPECT_TRUE(vibrator.pulses.empty());
}

// A service installed after the first Android pulse is the one the next pulse uses: the
// wrapper lives for the process, the services do not.
TEST_F(VibrationTest, AndroidWrapperUsesTheServiceInstalledNow) {
    runtime.GetDevice().SetPlatform(Platform::Android);
    Vibration::WeakVibration();
    RecordingVibrator later;
    Sdk::Vibrator::SetService(&later);
    Vibration::WeakVibration();
    // One pulse each: the first went to the old service only, the second to the new one only. A
    // wrapper that held on to its first service would give 2 and 0.
    EXPECT_EQ(vibrator.pulses.size(), 1u);
    EXPECT_EQ(later.pulses.size(), 1u);
}

TEST(VibratorPulse, ImpossiblePulsesAreRefusedWithAWarning) {
    struct Case {
        Pulse pulse;
        bool isPossible;
    };
    // The cases sit on the edges: a duration must be at least 1 ms and an amplitude from 1 to 255.
    // DefaultAmplitude is accepted besides that range, but other negative values are not.
    const Case cases[] = {
        {{1, 1}, true},
        {{40, 255}, true},
        {{40, DefaultAmplitude}, true},
        {{0, 20}, false},
        {{-5, 20}, false},
        {{40, 0}, false},
        {{40, 256}, false},
        {{40, -2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pulse.milliseconds) + " ms at " + std::to_string(c.pulse.amplitude));
        // A fresh capture for each case makes the entry count belong to that pulse alone: none
        // when accepted, exactly one when refused.
        Engine::Log::Capture log;
        EXPECT_EQ(Sdk::Vibrator::IsPossible(c.pulse), c.isPossible);
        EXPECT_EQ(log.Entries().size(), c.isPossible ? 0u : 1u);
    }
}

TEST(DesktopVibrator, RecordsPossiblePulsesAndPassesThemOn) {
    RecordingVibrator output;
    Sdk::Vibrator::DesktopVibrator desktop(&output);
    Engine::Log::Capture log;

    desktop.Vibrate({40, 20});
    // A refused pulse is neither recorded nor passed on, and it does not disturb the order of its
    // neighbours.
    desktop.Vibrate({0, 20});
    desktop.Vibrate({100, DefaultAmplitude});

    const std::deque<Pulse> expected{{40, 20}, {100, DefaultAmplitude}};
    EXPECT_EQ(desktop.GetRecordedPulses(), expected);
    EXPECT_EQ(output.pulses, std::vector<Pulse>(expected.begin(), expected.end()));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Vibration of 0 ms at amplitude 20 is not possible"));
    EXPECT_TRUE(desktop.HasVibrator());
}

TEST(DesktopVibrator, WithoutOutputItOnlyRecords) {
    Sdk::Vibrator::DesktopVibrator desktop;
    desktop.Vibrate({60, 40});
    // HasVibrator depends on having an output, as the test before shows with one attached.
    // Recording goes on either way.
    EXPECT_FALSE(desktop.HasVibrator());
    EXPECT_EQ(desktop.GetRecordedPulses().size(), 1u);
}

TEST(DesktopVibrator, RecordKeepsTheLatestPulsesAndCountsAll) {
    Sdk::Vibrator::DesktopVibrator desktop;
    const std::size_t total = Sdk::Vibrator::DesktopVibrator::MaxRecordedPulses + 10;
    // The duration doubles as a serial number. It starts at 1 because a pulse of 0 ms would be
    // refused and never counted.
    for (std::size_t i = 1; i <= total; ++i) {
        desktop.Vibrate({static_cast<std::int64_t>(i), 20});
    }
    EXPECT_EQ(desktop.GetPulseCount(), total);
    ASSERT_EQ(desktop.GetRecordedPulses().size(), Sdk::Vibrator::DesktopVibrator::MaxRecordedPulses);
    // Ten pulses more than fit were sent, so 1 to 10 were pushed out and 11 is the oldest left.
    // GetPulseCount still includes those ten.
    EXPECT_EQ(desktop.GetRecordedPulses().front().milliseconds, 11);
    EXPECT_EQ(desktop.GetRecordedPulses().back().milliseconds, static_cast<std::int64_t>(total));
}

} // namespace
} // namespace DevicesTests
