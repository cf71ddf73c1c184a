#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using Engine::Input;
using Engine::Key;

struct FrameExpectation {
    // Events fed before the frame is read: 'p' press, 'r' release, in order.
    std::string events;
    bool down;
    bool up;
    bool held;
};

struct EdgeCase {
    const char* name;
    std::vector<FrameExpectation> frames;
};

const std::vector<EdgeCase> EdgeCases = {
    {"tap within one frame", {{"pr", true, true, false}, {"", false, false, false}}},
    {"press, hold, release", {{"p", true, false, true}, {"", false, false, true}, {"r", false, true, false}}},
    {"repeated press while held is no new edge", {{"p", true, false, true}, {"p", false, false, true}}},
    {"release without a press is no edge", {{"r", false, false, false}}},
    {"release and press again in one frame", {{"p", true, false, true}, {"rp", true, true, true}}},
    {"press, release, press in one frame", {{"prp", true, true, true}, {"", false, false, true}}},
};

// The pointer and every key follow the same edge rules; one table drives both.
struct Button {
    const char* name;
    std::function<void(Input&)> press;
    std::function<void(Input&)> release;
    std::function<FrameExpectation(const Input&)> read;
};

const std::vector<Button> Buttons = {
    {"pointer", [](Input& input) { input.PressPointer(); }, [](Input& input) { input.ReleasePointer(); },
     [](const Input& input) {
         return FrameExpectation{"", input.GetPointerDown(), input.GetPointerUp(), input.IsPointerHeld()};
     }},
    {"key", [](Input& input) { input.PressKey(Key::Space); }, [](Input& input) { input.ReleaseKey(Key::Space); },
     [](const Input& input) {
         return FrameExpectation{"", input.GetKeyDown(Key::Space), input.GetKeyUp(Key::Space),
                                 input.IsKeyHeld(Key::Space)};
     }},
};

TEST(Input, EdgesAndHeldStatePerFrame) {
    for (const Button& button : Buttons) {
        for (const EdgeCase& edgeCase : EdgeCases) {
            Input input;
            for (std::size_t frame = 0; frame < edgeCase.frames.size(); ++frame) {
                const FrameExpectation& expected = edgeCase.frames[frame];
                for (char event : expected.events) {
                    (event == 'p' ? button.press : button.release)(input);
                }
                const FrameExpectation seen = button.read(input);
                SCOPED_TRACE(std::string(button.name) + ": " + edgeCase.name + ", frame " + std::to_string(frame));
                EXPECT_EQ(seen.down, expected.down);
                EXPECT_EQ(seen.up, expected.up);
                EXPECT_EQ(seen.held, expected.held);
                input.EndFrame();
            }
        }
    }
}

TEST(Input, KeysAreIndependentOfEachOtherAndOfThePointer) {
    Input input;
    input.PressKey(Key::Enter);
    input.PressKey(Key::Unknown);
    EXPECT_TRUE(input.GetKeyDown(Key::Enter));
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));
    EXPECT_FALSE(input.GetKeyDown(Key::Unknown));
    EXPECT_FALSE(input.IsKeyHeld(Key::Unknown));
    EXPECT_FALSE(input.GetPointerDown());

    input.PressPointer();
    input.ReleaseKey(Key::Escape);
    EXPECT_TRUE(input.IsKeyHeld(Key::Enter));
    EXPECT_FALSE(input.GetKeyUp(Key::Escape));
}

// A chord counts by what was held when its key went down, so a quick one whose keys all come
// and go within one frame is still the chord; a modifier pressed after the key is not.
TEST(Input, AKeyRemembersTheModifiersHeldAsItWentDown) {
    struct Chord {
        const char* name;
        // In order within one frame: an upper-case letter presses, lower-case releases;
        // C is Ctrl, S Shift, Q and T the keys Q and Tab.
        std::string events;
        bool ctrlQ;
        bool shiftTab;
    };
    const std::vector<Chord> chords = {
        {"Ctrl held over the Q", "CQ", true, false},
        {"Ctrl+Q tapped whole within the frame", "CQqc", true, false},
        {"Ctrl let go before the Q", "CcQ", false, false},
        {"Ctrl pressed after the Q", "QC", false, false},
        {"Q alone", "Qq", false, false},
        {"Shift+Tab tapped whole", "STts", false, true},
        {"Shift is not Ctrl", "SQ", false, false},
        {"Ctrl is not Shift", "CT", false, false},
    };
    const auto keyOf = [](char event) {
        switch (std::toupper(static_cast<unsigned char>(event))) {
        case 'C': return Key::Ctrl;
        case 'S': return Key::Shift;
        case 'Q': return Key::Q;
        default: return Key::Tab;
        }
    };
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.name);
        Input input;
        for (const char event : chord.events) {
            if (std::isupper(static_cast<unsigned char>(event))) {
                input.PressKey(keyOf(event));
            } else {
                input.ReleaseKey(keyOf(event));
            }
        }
        EXPECT_EQ(input.GetKeyDownWith(Key::Q, Key::Ctrl), chord.ctrlQ);
        EXPECT_EQ(input.GetKeyDownWith(Key::Tab, Key::Shift), chord.shiftTab);
        input.EndFrame();
        EXPECT_FALSE(input.GetKeyDownWith(Key::Q, Key::Ctrl)) << "the next frame";
    }
}

TEST(Input, PositionOfATapSurvivesTheFrameEnd) {
    Input input;
    input.SetPointerPosition({120.0f, 1800.0f});
    input.PressPointer();
    input.ReleasePointer();
    EXPECT_EQ(input.GetPointerPosition(), glm::vec2(120.0f, 1800.0f));
    input.EndFrame();
    // Hover and "where was the last touch" read the position after the edges are gone.
    EXPECT_EQ(input.GetPointerPosition(), glm::vec2(120.0f, 1800.0f));
}

// Components read the edges during the frame they were fed in, and only then.
class PressRecorder final : public Engine::Component {
public:
    std::vector<bool> downs;
    void OnUpdate() override { downs.push_back(Engine::GetRuntime().GetInput().GetPointerDown()); }
};

TEST(Input, RuntimeShowsEdgesToOneFrameOnly) {
    Engine::Runtime runtime({.seed = 42, .assetRoots = {}});
    auto& recorder = runtime.GetScene().CreateObject("Recorder").AddComponent<PressRecorder>();
    runtime.GetInput().PressPointer();
    runtime.GetInput().ReleasePointer();
    runtime.Step(1.0f / 30.0f);
    runtime.Step(1.0f / 30.0f);
    EXPECT_EQ(recorder.downs, (std::vector<bool>{true, false}));
}

} // namespace
