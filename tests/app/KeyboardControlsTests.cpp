// Keys reach the game only as taps on the button they stand for: what a tap would not reach
// (a button behind a dialog, one not interactable, a second answer) a key does not reach either.
#include "support/DesktopLoop.h"

#include "engine/device/Device.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Velmo/Vibration.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Next/NextPresenter.h"

#include <algorithm>
#include <array>
#include <string>

namespace DesktopTests {
namespace {

using App::KeyboardControls;
using Engine::Key;

constexpr std::array<Key, 4> AnswerKeys{Key::Num1, Key::Num2, Key::Num3, Key::Num4};
// What an answer button's press gives the vibrator.
const Sdk::Vibrator::Pulse WeakPulse{Common::Velmo::WeakPulse.milliseconds, Common::Velmo::WeakPulse.amplitude};

// Counts the presses that reach a button from the pointer.
struct PressCounter {
    explicit PressCounter(Engine::UI::Button& button) {
        button.OnPointerDown.Subscribe([this] { ++downs; });
        button.OnClick.Subscribe([this] { ++clicks; });
    }
    int downs = 0;
    int clicks = 0;
};

class KeyboardControlsTest : public DesktopLoopTest {
protected:
    // The answer key whose button shows the face-down card, or the first that does not.
    int AnswerKeyIndex(bool correct) {
        const std::vector<Engine::GameObject*> wanted = AnswerButtons(correct);
        for (int i = 0; i < 4; ++i) {
            Engine::UI::Button* button = KeyboardControls::FindAnswerButton(runtime.GetScene(), i);
            if (button && std::find(wanted.begin(), wanted.end(), &button->GetGameObject()) != wanted.end()) {
                return i;
            }
        }
        return -1;
    }

    bool IsDialogShown() const { return refs.dialogPresenter->GetGameObject().IsActiveInHierarchy(); }
};

TEST_F(KeyboardControlsTest, AnswerKeysFollowTheButtonsLeftToRight) {
    Play(HiddenCardStage, 8);
    ASSERT_EQ(select->GetStageType(), 1);
    float lastX = -1.0f;
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
        if (Engine::UI::Button* button = KeyboardControls::FindAnswerButton(runtime.GetScene(), i)) {
            const float x = CentreOf(button->GetGameObject()).x;
            EXPECT_GT(x, lastX) << "key " << i + 1;
            lastX = x;
            ++shown;
        }
    }
    EXPECT_EQ(shown, static_cast<int>(AnswerButtons(true).size() + AnswerButtons(false).size()));
    EXPECT_EQ(KeyboardControls::FindAnswerButton(runtime.GetScene(), shown), nullptr);
}

TEST_F(KeyboardControlsTest, AnswerKeyIsATapOnItsButton) {
    const struct {
        const char* what;
        bool correct;
    } cases[] = {{"the right button", true}, {"a wrong button", false}};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        Play(HiddenCardStage + static_cast<int>(c), 8);
        const int index = AnswerKeyIndex(cases[c].correct);
        ASSERT_GE(index, 0) << cases[c].what;
        Engine::UI::Button* button = KeyboardControls::FindAnswerButton(runtime.GetScene(), index);
        PressCounter presses(*button);
        const std::size_t answersBefore = CorrectCount().size();

        PressKey(AnswerKeys[static_cast<std::size_t>(index)]);
        // A second answer key is as late as a second tap: the attempt already has its answer.
        PressKey(AnswerKeys[static_cast<std::size_t>(index == 0 ? 1 : 0)]);

        EXPECT_EQ(presses.downs, 1) << cases[c].what;
        EXPECT_EQ(presses.clicks, 1) << cases[c].what;
        EXPECT_EQ(vibrator.pulses, std::vector<Sdk::Vibrator::Pulse>{WeakPulse}) << "the button's own touch feedback";
        EXPECT_FALSE(select->IsGameStart()) << cases[c].what;
        ASSERT_EQ(CorrectCount().size(), answersBefore + 1) << cases[c].what;
        EXPECT_EQ(CorrectCount().back(), cases[c].correct) << cases[c].what;
        vibrator.pulses.clear();
        LoopFor(0.6f);
        confirm->GetGameObject().SetActive(false);
    }
}

TEST_F(KeyboardControlsTest, AnswerKeyDoesNothingATapCouldNotDo) {
    const struct {
        const char* what;
        bool behindDialog;
    } cases[] = {{"a button that is not interactable", false}, {"a dialog over the play screen", true}};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        Play(HiddenCardStage + static_cast<int>(c), 8);
        Engine::UI::Button* button = KeyboardControls::FindAnswerButton(runtime.GetScene(), 0);
        ASSERT_NE(button, nullptr);
        PressCounter presses(*button);
        if (cases[c].behindDialog) {
            refs.basePresenter->ShowDialog(Dialog::Enums::DialogType::NetWorkErrorOk);
        } else {
            button->interactable = false;
        }

        PressKey(Key::Num1);

        EXPECT_EQ(presses.downs, 0) << cases[c].what;
        EXPECT_TRUE(select->IsGameStart()) << cases[c].what;
        EXPECT_TRUE(vibrator.pulses.empty()) << cases[c].what;
        // Key 1 stays with the first button; it does not pass on to the next one.
        EXPECT_EQ(CorrectCount().size(), static_cast<std::size_t>(HiddenCardStage + c - 1)) << cases[c].what;
        refs.dialogPresenter->GetGameObject().SetActive(false);
    }
}

TEST_F(KeyboardControlsTest, DialogKeysTakeItsOwnPaths) {
    using Dialog::Enums::DialogType;
    const struct {
        DialogType type;
        Key key;
        bool closes;
        bool opensStore;
    } cases[] = {
        {DialogType::NetWorkErrorOk, Key::Enter, true, false},
        {DialogType::NetWorkErrorOk, Key::Escape, true, false},
        {DialogType::NetWorkErrorOk, Key::Space, true, false},
        // Its only way out sends the player to the store: a choice Enter makes, Escape does not.
        {DialogType::AppUpdate, Key::Enter, true, true},
        {DialogType::AppUpdate, Key::Escape, false, false},
        // Escape backs out of the continue panel unanswered: never "start over" for the player.
        {DialogType::Continue, Key::Escape, true, false},
        {DialogType::Tracking2, Key::Escape, true, false},
    };
    Common::GlobalParams::StageNumber = 7;
    for (const auto& c : cases) {
        const std::size_t urls = runtime.GetDevice().GetOpenedUrls().size();
        refs.basePresenter->ShowDialog(c.type);
        LoopFrame();
        PressKey(c.key);
        const std::string what = "dialog " + std::to_string(static_cast<int>(c.type)) + ", key " +
                                 std::to_string(static_cast<int>(c.key));
        EXPECT_EQ(IsDialogShown(), !c.closes) << what;
        EXPECT_EQ(runtime.GetDevice().GetOpenedUrls().size() > urls, c.opensStore) << what;
        EXPECT_EQ(Common::GlobalParams::StageNumber, 7) << what << ": the run is kept";
        EXPECT_FALSE(select->GetGameObject().IsActiveInHierarchy()) << what;
        refs.dialogPresenter->GetGameObject().SetActive(false);
        LoopFrame();
    }
}

TEST_F(KeyboardControlsTest, EnterLeadsFromTheHowToPanelThroughAClearToTheNextStage) {
    Play(HiddenCardStage, 8, true);
    ASSERT_FALSE(select->IsGameStart());
    EXPECT_EQ(KeyboardControls::FindForwardButton(runtime.GetScene()), select->howToOkButton);
    PressKey(Key::Enter);
    LoopFor(0.3f);
    ASSERT_TRUE(select->IsGameStart()) << "the how-to panel's OK";

    PressKey(AnswerKeys[static_cast<std::size_t>(AnswerKeyIndex(true))]);
    // The clear popup's button, once the popup is up and takes presses.
    for (int frame = 0; frame < 90 && KeyboardControls::FindForwardButton(runtime.GetScene()) != confirm->clearButton;
         ++frame) {
        LoopFrame();
    }
    ASSERT_EQ(KeyboardControls::FindForwardButton(runtime.GetScene()), confirm->clearButton);
    PressKey(Key::Space);
    for (int frame = 0; frame < 90 && !refs.nextPresenter->GetGameObject().IsActiveInHierarchy(); ++frame) {
        LoopFrame();
    }
    ASSERT_TRUE(refs.nextPresenter->GetGameObject().IsActiveInHierarchy()) << "the between-stage screen";
}

} // namespace
} // namespace DesktopTests
