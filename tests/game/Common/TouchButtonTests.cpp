/*
 * Drives Util::TouchButton and Util::ZoomInOutAnimationStart frame by frame and checks the scale,
 * sound, vibration and tints they produce. Press and Release feed the pointer input and step one
 * frame, RunUntil adds the remaining frames, and Pose reads the scale of whatever the button
 * member points to at that moment. Vibration is read from a recording double, while sound is
 * looked up on the sound manager's audio channels. The sound clip is a WAV file written into a
 * temporary asset folder for each test.
 */
#include "support/Doubles.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"

#include <gtest/gtest.h>
#include <glm/gtx/string_cast.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace DevicesTests {
namespace {

namespace fs = std::filesystem;
using Common::Velmo::SoundManager;
using Common::Velmo::Util;
using Common::Velmo::VibrationType;

// Four frames make 0.1 s, the time after which the press and release animations are checked.
constexpr float Frame = 0.025f;

::testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected) {
    // Compares per axis and returns an AssertionResult, so a failure prints both vectors instead
    // of just "false".
    if (glm::all(glm::lessThan(glm::abs(actual - expected), glm::vec3(1e-4f)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << glm::to_string(actual) << " is not " << glm::to_string(expected);
}

// A PCM WAV of `seconds` of silence: the sound manager only needs a clip it can time.
void WriteWav(const fs::path& file, float seconds) {
    constexpr std::uint32_t SampleRate = 8000;
    // Two bytes per mono sample: 0.5 s x 8000 x 2 = 8000 bytes.
    const auto dataBytes = static_cast<std::uint32_t>(seconds * SampleRate) * 2;
    std::ofstream out(file, std::ios::binary);
    // The integers are written in the machine's own byte order. WAV fields are little-endian, so
    // this helper relies on a little-endian host.
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 for "WAVE", 8 + 16 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);               // PCM
    u16(1);               // mono
    u32(SampleRate);
    u32(SampleRate * 2);  // bytes per second
    u16(2);               // bytes per frame
    u16(16);              // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    out << std::string(dataBytes, '\0');
}

// A canvas with one 200 x 200 button in the middle of the screen, pressed through the real
// input path.
class TouchButtonTest : public DevicesTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the lines below already use the runtime.
        DevicesTest::SetUp();
        // Process id and test name keep the folders of tests running in parallel apart.
        assets = fs::temp_directory_path() / ("oddcard-touch-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(assets / "Audio" / "SE");
        WriteWav(assets / "Audio" / "SE" / "se_tap.wav", 0.5f);
        runtime.GetResources().AddRoot(assets.string());

        Engine::Scene& scene = runtime.GetScene();
        // Pointer input reaches the button through this component; without it Press would step a
        // frame and nothing would be pressed.
        scene.CreateObject("EventSystem").AddComponent<Engine::UI::EventSystem>();
        canvas = &scene.CreateObject("Canvas");
        canvas->AddComponent<Engine::UI::Canvas>();
        Engine::GameObject& object = canvas->CreateChild("Button");
        object.AddComponent<Engine::UI::Image>().size = {200.0f, 200.0f};
        button = &object.AddComponent<Engine::UI::Button>();
    }
    void TearDown() override {
        DevicesTest::TearDown();
        // The error_code overload does not throw, so a folder that cannot be deleted does not turn
        // into a test failure.
        std::error_code ignored;
        fs::remove_all(assets, ignored);
    }

    Engine::Transform& Pose() { return button->GetTransform(); }

    // The first frame of the press is already spent when this returns, which is why RunUntil
    // subtracts one Frame: RunUntil(0.1f) after it advances 0.075 s.
    void Press() {
        Engine::Input& input = runtime.GetInput();
        input.SetPointerPosition({540.0f, 960.0f});
        input.PressPointer();
        runtime.Step(Frame);
    }
    void Release() {
        runtime.GetInput().ReleasePointer();
        runtime.Step(Frame);
    }
    // Frames after the one of a press or release, up to `seconds` from its start.
    void RunUntil(float seconds) { runtime.Advance(seconds - Frame, Frame); }

    bool IsSoundPlaying(std::string_view clipName) {
        SoundManager* sound = SoundManager::Instance();
        for (const auto& component : sound->GetGameObject().GetComponents()) {
            // The manager's object carries other components too; the cast gives null for those and
            // they are skipped.
            const auto* channel = dynamic_cast<const Engine::AudioChannel*>(component.get());
            // The order of the conditions matters: the channel and then its clip are tested before
            // the clip's name is read.
            if (channel != nullptr && channel->GetClip() && channel->GetClip()->name == clipName &&
                channel->IsPlaying()) {
                return true;
            }
        }
        return false;
    }

    fs::path assets;
    Engine::GameObject* canvas = nullptr;
    Engine::UI::Button* button = nullptr;
};

TEST_F(TouchButtonTest, PressGrowsFromTheRestScaleAndReleaseReturnsToIt) {
    struct Case {
        glm::vec3 rest;
        float expansionRate;
        // Width and height are the rest scale times the rate, for example 0.9 x 1.2 = 1.08 and 0.5
        // x 1.5 = 0.75, while z ends at 0 whatever the rest depth was. Release must bring the
        // depth back as well.
        glm::vec3 pressed;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 1.2f, {1.2f, 1.2f, 0.0f}},
        {{0.9f, 0.9f, 1.0f}, 1.2f, {1.08f, 1.08f, 0.0f}},
        {{1.0f, 0.5f, 2.0f}, 1.5f, {1.5f, 0.75f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(glm::to_string(c.rest));
        Engine::GameObject& object = canvas->CreateChild("Case");
        object.AddComponent<Engine::UI::Image>().size = {200.0f, 200.0f};
        // Redirects the fixture's button, so Pose and the helpers now act on this case's object.
        button = &object.AddComponent<Engine::UI::Button>();
        // Has to come before the wiring, which is when the rest scale is recorded.
        Pose().SetLocalScale(c.rest);
        EXPECT_EQ(&Util::TouchButton(*button, "", VibrationType::None, c.expansionRate), button);

        Press();
        RunUntil(0.1f);
        EXPECT_TRUE(Near(Pose().GetLocalScale(), c.pressed));
        Release();
        RunUntil(0.1f);
        EXPECT_TRUE(Near(Pose().GetLocalScale(), c.rest));
        // Removed before the next case puts another button in the same place; the step of zero
        // length lets the scene handle the removal without moving time.
        object.Destroy();
        runtime.Step(0.0f);
    }
}

TEST_F(TouchButtonTest, ShortTapEndsAtRestATenthOfASecondAfterRelease) {
    Util::TouchButton(*button);
    Press();
    // One frame in, the growth has begun but is far from finished, so the release below has to
    // take over from a running animation.
    EXPECT_GT(Pose().GetLocalScale().x, 1.0f);
    Release();
    RunUntil(0.1f);
    EXPECT_TRUE(Near(Pose().GetLocalScale(), glm::vec3(1.0f)));
    // Runs past the time the growth would have needed, so a growth animation left alive would show
    // by pulling the scale up again.
    runtime.Advance(0.2f, Frame);
    EXPECT_TRUE(Near(Pose().GetLocalScale(), glm::vec3(1.0f)));
}

TEST_F(TouchButtonTest, SoundAndVibrationComeOnPressOnly) {
    Util::TouchButton(*button, "se_tap", VibrationType::Weak);
    Press();
    runtime.Step(Frame);
    EXPECT_TRUE(IsSoundPlaying("se_tap"));
    // Comparing the whole list shows both the pulse for Weak and that it was sent once.
    EXPECT_EQ(vibrator.pulses, (std::vector<Sdk::Vibrator::Pulse>{{40, 20}}));

    // Longer than the 0.5 s clip, so anything heard after the release would be a new sound. The
    // ASSERT guards that: with the old sound still playing, the later check would prove nothing.
    runtime.Advance(1.0f, Frame);
    ASSERT_FALSE(IsSoundPlaying("se_tap"));
    Release();
    runtime.Step(Frame);
    EXPECT_FALSE(IsSoundPlaying("se_tap"));
    EXPECT_EQ(vibrator.pulses.size(), 1u);
}

// The manager is looked up with FindComponent and not with IsSoundPlaying, because that helper
// goes through Instance, the very request this test says is not made.
TEST_F(TouchButtonTest, DefaultsGiveNoSoundAndNoVibration) {
    Util::TouchButton(*button);
    Press();
    runtime.Step(Frame);
    Release();
    EXPECT_TRUE(vibrator.pulses.empty());
    // No name, no sound manager asked for: none was made on the spot.
    EXPECT_EQ(runtime.GetScene().FindComponent<SoundManager>(), nullptr);
}

TEST_F(TouchButtonTest, UnknownSoundNameIsLoggedAndTheRestOfTheFeedbackStays) {
    Util::TouchButton(*button, "se_missing", VibrationType::Middle);
    // Capturing starts after the wiring, so the entries come from the press.
    Engine::Log::Capture log;
    Press();
    RunUntil(0.1f);
    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(vibrator.pulses.size(), 1u);
    EXPECT_TRUE(Near(Pose().GetLocalScale(), {1.2f, 1.2f, 0.0f}));
}

// The event system sends no press to a button that is not interactable; the feedback checks
// for itself as well, since anything may push its pointer stream.
TEST_F(TouchButtonTest, NonInteractableButtonGivesNoFeedbackButStillSettlesOnRelease) {
    // The two ways to block a button: its own flag, or a PanelGroup on an object above it.
    enum class Blocked { ButtonItself, PanelAbove };
    for (const Blocked blocked : {Blocked::ButtonItself, Blocked::PanelAbove}) {
        SCOPED_TRACE(blocked == Blocked::ButtonItself ? "button itself" : "panel above");
        Engine::GameObject& panel = canvas->CreateChild("Panel");
        Engine::GameObject& object = panel.CreateChild("Button");
        object.AddComponent<Engine::UI::Image>().size = {200.0f, 200.0f};
        button = &object.AddComponent<Engine::UI::Button>();
        Util::TouchButton(*button, "se_tap", VibrationType::Strong);
        if (blocked == Blocked::ButtonItself) {
            button->interactable = false;
        } else {
            panel.AddComponent<Engine::UI::PanelGroup>().interactable = false;
        }

        Press();
        // Pushes a press straight into the stream, past the event system's filter, so the check
        // inside the feedback is what holds it back.
        button->OnPointerDown.OnNext();
        RunUntil(0.2f);
        EXPECT_TRUE(Near(Pose().GetLocalScale(), glm::vec3(1.0f)));
        EXPECT_TRUE(vibrator.pulses.empty());
        EXPECT_FALSE(IsSoundPlaying("se_tap"));

        Release();
        // The scale never left rest, so a release would have nothing visible to do. Moving it by
        // hand to 1.3 makes the settling back to 1.0 observable.
        Pose().SetLocalScale({1.3f, 1.3f, 1.0f});
        button->OnPointerUp.OnNext();
        // The full 0.1 s is advanced here, unlike in RunUntil, because OnNext does not step a
        // frame.
        runtime.Advance(0.1f, Frame);
        EXPECT_TRUE(Near(Pose().GetLocalScale(), glm::vec3(1.0f)));
        panel.Destroy();
        runtime.Step(0.0f);
    }
}

TEST_F(TouchButtonTest, PressAndHoverTintsTurnWhiteAndTheOthersStay) {
    // Each field gets a distinctive value, so wiring that replaced the whole block instead of two
    // of its colours would be noticed.
    Engine::UI::ColorBlock colors;
    colors.normalColor = {0.1f, 0.2f, 0.3f, 1.0f};
    colors.highlightedColor = {0.5f, 0.5f, 0.5f, 0.5f};
    colors.pressedColor = {0.2f, 0.2f, 0.2f, 1.0f};
    colors.disabledColor = {0.4f, 0.4f, 0.4f, 0.3f};
    colors.colorMultiplier = 2.0f;
    colors.fadeDuration = 0.3f;
    // The button gets a copy, and the local block stays as the reference for the fields that must
    // not change.
    button->colors = colors;

    Util::TouchButton(*button);

    const Engine::UI::ColorBlock& wired = button->colors;
    EXPECT_EQ(wired.highlightedColor, glm::vec4(1.0f));
    EXPECT_EQ(wired.pressedColor, glm::vec4(1.0f));
    EXPECT_EQ(wired.normalColor, colors.normalColor);
    EXPECT_EQ(wired.disabledColor, colors.disabledColor);
    EXPECT_EQ(wired.colorMultiplier, colors.colorMultiplier);
    EXPECT_EQ(wired.fadeDuration, colors.fadeDuration);
}

TEST_F(TouchButtonTest, WiringTwiceDoublesTheFeedback) {
    // Each call subscribes again and nothing replaces the earlier handlers, so a button should be
    // wired once in its life.
    Util::TouchButton(*button, "", VibrationType::Weak);
    Util::TouchButton(*button, "", VibrationType::Weak);
    Press();
    EXPECT_EQ(vibrator.pulses.size(), 2u);
}

// The rest scale is taken at wiring: a scale set by other code later is overwritten by the
// next release.
TEST_F(TouchButtonTest, RestScaleIsTheOneAtWiring) {
    Util::TouchButton(*button);
    Pose().SetLocalScale(glm::vec3(2.0f));
    Press();
    RunUntil(0.1f);
    // The target is 1.0 x 1.2 from the scale at wiring; taken from the current scale it would be
    // 2.4.
    EXPECT_TRUE(Near(Pose().GetLocalScale(), {1.2f, 1.2f, 0.0f}));
    Release();
    RunUntil(0.1f);
    EXPECT_TRUE(Near(Pose().GetLocalScale(), glm::vec3(1.0f)));
}

// Times from the start of the pulse; each sample sits away from a step's end, where the
// frame that crosses it decides.
TEST_F(TouchButtonTest, StartButtonPulseRepeatsEveryCycle) {
    Engine::Transform& start = runtime.GetScene().CreateObject("StartButton").GetTransform();
    Util::ZoomInOutAnimationStart(start);

    // Out-quad: 1 - (1 - t)^2.
    const auto outQuad = [](float t) { return 1.0f - (1.0f - t) * (1.0f - t); };
    // The samples fit a 0.2 s wait, 0.6 s of growth, a 0.05 s hold and 0.6 s back, together the
    // 1.45 s cycle used below. A quarter into the growth, out-quad gives 0.4375, so the scale
    // there is 1.04375.
    struct Sample {
        float seconds;
        float scale;
    };
    const Sample cycle[] = {
        {0.1f, 1.0f},                              // the first wait
        {0.35f, 1.0f + 0.1f * outQuad(0.25f)},     // growing
        {0.825f, 1.1f},                            // the short hold at the peak
        {1.15f, 1.1f - 0.1f * outQuad(0.5f)},      // on the way back
        {1.55f, 1.0f},                             // the next cycle's wait
    };
    float now = 0.0f;
    // Three cycles in a row show that the pulse repeats and does not drift.
    for (const float cycleStart : {0.0f, 1.45f, 2.9f}) {
        for (const Sample& sample : cycle) {
            const float at = cycleStart + sample.seconds;
            SCOPED_TRACE(at);
            // Advances only by the difference, so the samples must be in rising order. The last
            // sample of a cycle falls on the first of the next, 1.55 and 1.45 + 0.1, where the
            // step is about zero.
            runtime.Advance(at - now, Frame);
            now = at;
            EXPECT_TRUE(Near(start.GetLocalScale(), glm::vec3(sample.scale)));
        }
    }
}

// The pulse's scales are absolute: a button at another scale pulses between 1.0 and 1.1 too.
TEST_F(TouchButtonTest, StartButtonPulseScalesAreNotFactorsOfTheRestScale) {
    Engine::Transform& start = runtime.GetScene().CreateObject("StartButton").GetTransform();
    // If the pulse multiplied the rest scale, the peak would be 0.55 instead of 1.1.
    start.SetLocalScale(glm::vec3(0.5f));
    Util::ZoomInOutAnimationStart(start);
    runtime.Advance(0.825f, Frame);
    EXPECT_TRUE(Near(start.GetLocalScale(), glm::vec3(1.1f)));
    // Half-way back: out-quad gives 0.75 of the way at half the time.
    runtime.Advance(0.325f, Frame);
    EXPECT_TRUE(Near(start.GetLocalScale(), glm::vec3(1.1f - 0.1f * 0.75f)));
}

} // namespace
} // namespace DevicesTests
