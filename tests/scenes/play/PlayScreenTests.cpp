// The play screen in the assembled game: answers by tap, by answer button and by timeout, only
// the first of an attempt, what each attempt saves, the hand-over to the confirm screen, the
// how-to panel and retries.
#include "support/PlaySceneFixture.h"

#include "app/CardTableScene.h"
#include "engine/render/Render.h"
#include "game/Common/Velmo/VibrationType.h"

namespace PlayTests {
namespace {

// The game's weak pulse rebuilt as the vibrator's own type, so a whole list of recorded pulses can
// be compared with one expected pulse.
const Sdk::Vibrator::Pulse WeakPulse{Common::Velmo::WeakPulse.milliseconds, Common::Velmo::WeakPulse.amplitude};

// A running total over all attempts, not the time of the last one, so tests that make several
// attempts add the times up themselves.
float AnswerTime(Engine::SettingsStore& settings) { return settings.GetFloat(Common::PrefsKey::AnswerTime); }

TEST_F(PlaySceneTest, OddCardStageIsJudgedByTheTappedCard) {
    struct Case {
        const char* what;
        bool tapOddCard;
    };
    const Case cases[] = {{"the odd card", true}, {"another card", false}};
    float answerTime = 0.0f;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case takes the next stage number, because only a stage's first result is saved: a
        // second go at the same stage would leave the list one entry short of i + 1.
        Play(OddCardStage + static_cast<int>(i), 3);
        ASSERT_EQ(select->GetStageType(), 0);
        const int slot = c.tapOddCard ? select->GetCorrectCardIndex() : WrongShownSlot();
        const int streak = table->GetClearCount();
        // Emptied just before the tap, so the list compared below can hold nothing but this
        // answer's pulse.
        vibrator.pulses.clear();
        Wait(0.5f);
        TapCard(slot);

        EXPECT_FALSE(select->IsGameStart()) << c.what;
        EXPECT_EQ(table->GetClearCount(), c.tapOddCard ? streak + 1 : 0) << c.what;
        EXPECT_EQ(table->GetTapObjectNames(), std::vector<std::string>{std::to_string(slot)}) << c.what;
        EXPECT_EQ(vibrator.pulses, std::vector<Sdk::Vibrator::Pulse>{WeakPulse}) << c.what;
        EXPECT_FLOAT_EQ(select->canvasGroup->alpha, 0.0f) << "the bar vanishes with the screen's group";
        EXPECT_FALSE(select->canvasGroup->blocksRaycasts);
        // Saved: the attempt's time on top of what was there, and the stage's first result.
        answerTime += select->GetCurrentTime();
        // Guards the sum below, which would also hold if both the clock and the saved time had
        // stayed at zero.
        EXPECT_GT(select->GetCurrentTime(), 0.45f);
        EXPECT_FLOAT_EQ(AnswerTime(Settings()), answerTime) << c.what;
        ASSERT_EQ(CorrectCount().size(), i + 1);
        EXPECT_EQ(CorrectCount().back(), c.tapOddCard) << c.what;

        Wait(0.5f);
        // Exactly one popup may show, the one that fits the answer: after a wrong card the first
        // half needs the clear popup hidden and the second needs the miss popup shown.
        EXPECT_TRUE(IsShown(confirm->clearPopup) == c.tapOddCard && IsShown(confirm->missPopup) != c.tapOddCard)
            << c.what;
        confirm->GetGameObject().SetActive(false);
    }
}

TEST_F(PlaySceneTest, TapOnTheEmptyTableIsIgnoredWhileTheCountdownRuns) {
    // A seed whose first stage leaves the table's first row empty.
    std::uint32_t seed = 0;
    // Every pass starts the stage afresh with the next seed, from 1 on, until slot 0 holds -1, the
    // mark of a slot without a card. The last pass is the attempt under test.
    do {
        Play(OddCardStage, ++seed);
    } while (select->GetLayout()[0] != -1);
    Wait(0.5f);
    const float before = select->GetCurrentTime();

    // Tapped by screen position, as slot 0 has no card to aim at. The tap takes one frame, which
    // is why the clock is expected to be exactly one Frame further on.
    TapScreen(ScreenPointOf(App::SlotPosition(0)));

    EXPECT_TRUE(select->IsGameStart());
    EXPECT_FLOAT_EQ(select->GetCurrentTime(), before + Frame) << "the countdown goes on in that frame";
    EXPECT_TRUE(table->GetTapObjectNames().empty());
    EXPECT_TRUE(vibrator.pulses.empty());
    EXPECT_TRUE(CorrectCount().empty());
}

TEST_F(PlaySceneTest, HiddenCardStageAnswersOnlyThroughItsButtons) {
    struct Case {
        const char* what;
        bool pressRightButton;
    };
    const Case cases[] = {{"the right button", true}, {"a wrong button", false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Play(HiddenCardStage + static_cast<int>(i), 8);
        ASSERT_EQ(select->GetStageType(), 1);
        // The question card and the other cards take no answer.
        TapCard(select->GetCorrectCardIndex());
        // Both kinds of card are tried, since on an odd-card stage the first would count as a
        // clear and the second as a miss.
        TapCard(WrongShownSlot());
        EXPECT_TRUE(select->IsGameStart()) << c.what;
        EXPECT_TRUE(table->GetTapObjectNames().empty()) << c.what;
        EXPECT_TRUE(vibrator.pulses.empty()) << c.what;

        Engine::GameObject* button = AnswerButtons(c.pressRightButton).front();
        TapButton(*button->GetComponent<Engine::UI::Button>());

        EXPECT_FALSE(select->IsGameStart()) << c.what;
        EXPECT_FALSE(button->IsActiveSelf()) << "the pressed button is hidden";
        EXPECT_EQ(vibrator.pulses, std::vector<Sdk::Vibrator::Pulse>{WeakPulse}) << "the button's weak pulse";
        EXPECT_EQ(CorrectCount().back(), c.pressRightButton) << c.what;
        // The next round expects no pulse before its button is pressed, so this round's pulse must
        // not linger.
        vibrator.pulses.clear();
        // Longer than the half second a miss waits before the confirm screen opens. A shorter wait
        // would close the screen before it had opened, and it would then appear during the next
        // case.
        Wait(0.6f);
        confirm->GetGameObject().SetActive(false);
    }
}

TEST_F(PlaySceneTest, TimeoutEndsTheAttemptInTheFirstFrameThatReachesTheLimit) {
    struct Case {
        int stage;
        float frame;
        float limit;
    };
    // Stage 100 of 200: 5 s less half the run, 4.5 s; stage 1: 4.995 s.
    const Case cases[] = {{100, 0.25f, 4.5f}, {100, Frame, 4.5f}, {1, Frame, 4.995f}, {1, 0.1f, 4.995f}};
    for (const Case& c : cases) {
        Play(c.stage, 2);
        // The limit is 5 s less the stage's share of the 200 stages: 5 - 100/200 = 4.5 and 5 -
        // 1/200 = 4.995.
        ASSERT_FLOAT_EQ(select->GetTimeLimitSeconds(), c.limit);
        // The frames the clock needs, summed the way the screen sums them.
        int frames = 0;
        // Repeated addition carries the same float rounding as the screen's clock, where a
        // division could be one frame off. Frames of 0.25 s reach 4.5 s in 18 steps; frames of 0.1
        // s reach 4.995 s in 50, as 49 give only about 4.9.
        for (float t = 0.0f; t < select->GetTimeLimitSeconds(); t += c.frame) {
            ++frames;
        }
        // Counts from 1 to stop one frame short: with 18 frames needed, 17 are stepped and the
        // clock stands at 4.25 s.
        for (int n = 1; n < frames; ++n) {
            runtime.Step(c.frame);
        }
        ASSERT_TRUE(select->IsGameStart()) << "stage " << c.stage << " frame " << c.frame;
        // The gauge shows the share of time left and shrinks along x only. At 4.25 s of 4.5 s its
        // x scale is about 0.056.
        const float fraction = 1.0f - select->GetCurrentTime() / select->GetTimeLimitSeconds();
        EXPECT_FLOAT_EQ(select->timerGaugeImage->GetTransform().GetLocalScale().x, fraction);
        EXPECT_FLOAT_EQ(select->timerGaugeImage->GetTransform().GetLocalScale().y, 1.0f);

        runtime.Step(c.frame);
        EXPECT_FALSE(select->IsGameStart()) << "stage " << c.stage << " frame " << c.frame;
        EXPECT_EQ(table->GetClearCount(), 0) << "a timeout is a miss";
        Wait(0.6f);
        EXPECT_TRUE(IsShown(confirm->missPopup));
        confirm->GetGameObject().SetActive(false);
    }
}

TEST_F(PlaySceneTest, TapInTheFrameThatReachesTheLimitWins) {
    Play(OddCardStage, 4);
    ASSERT_FLOAT_EQ(select->GetTimeLimitSeconds(), 4.995f);
    // Nine frames of 0.5 s put the clock at 4.5 s, still under the limit. The tap's own frame
    // would carry it to 5.0 s, past 4.995, so answer and timeout compete in that frame.
    Wait(4.5f, 0.5f);
    ASSERT_TRUE(select->IsGameStart());

    TapCard(select->GetCorrectCardIndex(), 0.5f);

    EXPECT_EQ(CorrectCount(), std::vector<bool>{true});
    EXPECT_FLOAT_EQ(AnswerTime(Settings()), 4.5f) << "the tap ends the frame before the clock moves";
    EXPECT_EQ(table->GetClearCount(), 1);
}

TEST_F(PlaySceneTest, OnlyTheFirstAnswerOfAnAttemptCounts) {
    Play(OddCardStage, 6);
    TapCard(select->GetCorrectCardIndex());
    TapCard(WrongShownSlot());
    // Outlasts the 4.995 s limit, so a countdown still running after the answer would time out
    // here and set the clear count back to 0.
    Wait(5.0f);
    EXPECT_EQ(table->GetClearCount(), 1) << "no miss after the clear";
    EXPECT_EQ(table->GetTapObjectNames().size(), 1u);
    EXPECT_EQ(CorrectCount(), std::vector<bool>{true});
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 1) << "one confirm screen";
    confirm->GetGameObject().SetActive(false);

    Play(HiddenCardStage, 6);
    // Fetched before the right button is pressed, so that the late press goes to a button that was
    // on offer during the attempt.
    const auto wrong = AnswerButtons(false);
    ASSERT_GE(wrong.size(), 1u);
    TapButton(*AnswerButtons(true).front()->GetComponent<Engine::UI::Button>());
    TapButton(*wrong.front()->GetComponent<Engine::UI::Button>());
    EXPECT_TRUE(wrong.front()->IsActiveSelf()) << "a press after the answer is not taken";
    // The list is as long as the stage number rather than the number of stages answered here,
    // which is two.
    EXPECT_EQ(CorrectCount().size(), static_cast<std::size_t>(HiddenCardStage));
    EXPECT_TRUE(CorrectCount().back());
    EXPECT_EQ(table->GetClearCount(), 2);
}

TEST_F(PlaySceneTest, ConfirmScreenOpensAtOnceOnAClearAndHalfASecondAfterAMiss) {
    struct Case {
        bool clear;
        int framesBefore;
    };
    // Frames of 0.1 s: a miss shows the blast for five of them.
    const Case cases[] = {{true, 0}, {false, 5}};
    for (const Case& c : cases) {
        Play(OddCardStage, 9);
        // The tap's frame also lasts 0.1 s. On a clear the confirm screen must be open by the end
        // of it, so that case steps no further frame.
        TapCard(c.clear ? select->GetCorrectCardIndex() : WrongShownSlot(), 0.1f);
        // Each pass checks before it steps: on a miss the confirm screen is still closed after the
        // tap and after each of the next four frames, and open after the fifth, 0.5 s on.
        for (int n = 0; n < c.framesBefore; ++n) {
            EXPECT_FALSE(confirm->GetGameObject().IsActiveSelf()) << "clear " << c.clear << " frame " << n;
            EXPECT_TRUE(select->GetGameObject().IsActiveSelf());
            runtime.Step(0.1f);
        }
        EXPECT_TRUE(confirm->GetGameObject().IsActiveSelf()) << "clear " << c.clear;
        EXPECT_FALSE(select->GetGameObject().IsActiveSelf()) << "the play screen hands over";
        confirm->GetGameObject().SetActive(false);
    }
}

TEST_F(PlaySceneTest, HowToPanelFromTheTitleHoldsTheCountdownUntilItsOk) {
    ASSERT_TRUE(refs.titlePresenter->GetGameObject().IsActiveSelf());
    TapButton(*refs.titlePresenter->startButton);
    ASSERT_TRUE(select->GetGameObject().IsActiveSelf());
    runtime.Step(Frame);
    EXPECT_TRUE(IsShown(select->howToDialog));
    EXPECT_FALSE(IsShown(select->gameTimeBase));

    // Longer than any stage's limit, which stays under 5 s, so a countdown running behind the
    // panel would have ended by now.
    Wait(6.0f);
    TapCard(select->GetCorrectCardIndex());
    EXPECT_FALSE(select->IsGameStart());
    EXPECT_FLOAT_EQ(select->GetCurrentTime(), 0.0f) << "no time passes under the panel";
    EXPECT_TRUE(table->GetTapObjectNames().empty()) << "the table takes no tap either";

    TapButton(*select->howToOkButton);
    // The two waits bracket the fade: play is still held 0.15 s after the press and runs by 0.25
    // s.
    Wait(0.15f);
    EXPECT_FALSE(select->IsGameStart()) << "the panel is still fading";
    Wait(0.1f);
    EXPECT_TRUE(select->IsGameStart());
    EXPECT_FALSE(IsShown(select->howToDialog));
    EXPECT_TRUE(IsShown(select->gameTimeBase));
    // The countdown may already have moved since the fade ended, so the second that follows is
    // measured as a difference.
    const float started = select->GetCurrentTime();
    Wait(1.0f);
    EXPECT_NEAR(select->GetCurrentTime() - started, 1.0f, 1e-4f);
}

TEST_F(PlaySceneTest, ASecondOkWhileThePanelFadesStartsNothingLater) {
    Play(OddCardStage, 10, true);
    TapButton(*select->howToOkButton);
    Wait(0.1f);
    // If this press were taken, its fade would end about 0.1 s after the first one and start the
    // countdown again.
    TapButton(*select->howToOkButton);
    // Answered as soon as the first fade lets the countdown run, before a second could end.
    while (!select->IsGameStart()) {
        runtime.Step(Frame);
    }
    TapCard(select->GetCorrectCardIndex());
    // Gives a second fade time to end after the answer; a restart would show as IsGameStart
    // turning true again.
    Wait(0.5f);
    EXPECT_FALSE(select->IsGameStart()) << "the answered attempt stays over";
    EXPECT_TRUE(IsShown(confirm->clearPopup));
}

TEST_F(PlaySceneTest, RetryReplaysTheStageWithTheEarlierMistakesMarked) {
    Play(OddCardStage, 12);
    // Copied, along with the limit and the wrong slot, because the retry has to be compared with
    // the first attempt's values.
    const auto layout = select->GetLayout();
    const float limit = select->GetTimeLimitSeconds();
    const int wrong = WrongShownSlot();
    Wait(1.0f);
    TapCard(wrong);
    // Read before the retry sets the clock back to zero; the saved total at the end needs both
    // attempts' times.
    const float firstAttempt = select->GetCurrentTime();
    Wait(0.5f);
    runtime.Step(Frame);
    TapButton(*confirm->missButton);
    ASSERT_TRUE(IsShown(confirm->retryPopup));
    TapButton(*confirm->retryButton);

    ASSERT_TRUE(select->IsGameStart());
    EXPECT_FALSE(confirm->GetGameObject().IsActiveSelf());
    EXPECT_EQ(select->GetLayout(), layout) << "the same stage";
    EXPECT_FLOAT_EQ(select->GetTimeLimitSeconds(), limit);
    EXPECT_FLOAT_EQ(select->GetCurrentTime(), 0.0f) << "a fresh countdown";
    EXPECT_FLOAT_EQ(select->canvasGroup->alpha, 1.0f);
    for (int slot = 0; slot < Select::SelectPresenter::SlotCount; ++slot) {
        auto* card = table->cards[static_cast<std::size_t>(slot)];
        // Slots without a shown card are skipped. Of the others, only the card tapped by mistake
        // is drawn at half opacity.
        if (card->IsActiveSelf()) {
            EXPECT_FLOAT_EQ(card->GetComponent<Engine::SpriteRenderer>()->GetColor().a, slot == wrong ? 0.5f : 1.0f)
                << "slot " << slot;
        }
    }

    // The retry's result is not saved; its time is.
    Wait(0.7f);
    TapCard(select->GetCorrectCardIndex());
    EXPECT_EQ(CorrectCount(), std::vector<bool>{false}) << "the first attempt's result stays";
    EXPECT_FLOAT_EQ(AnswerTime(Settings()), firstAttempt + select->GetCurrentTime());
    // This counts confirm screens, not stages: one after the miss and one after the retry's clear.
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 2);
}

TEST_F(PlaySceneTest, HiddenCardRetryKeepsTheWrongButtonHidden) {
    Play(HiddenCardStage, 14);
    // Both lists are kept from the first attempt, so the very same buttons can be looked at after
    // the retry.
    const auto wrong = AnswerButtons(false);
    const auto right = AnswerButtons(true);
    TapButton(*wrong.front()->GetComponent<Engine::UI::Button>());
    Wait(0.5f);
    runtime.Step(Frame);
    TapButton(*confirm->missButton);
    TapButton(*confirm->retryButton);

    ASSERT_TRUE(select->IsGameStart());
    EXPECT_EQ(select->GetStageType(), 1);
    EXPECT_FALSE(wrong.front()->IsActiveSelf());
    // Starts at 1 because entry 0 is the button pressed by mistake; the other wrong answers must
    // still be on offer.
    for (std::size_t i = 1; i < wrong.size(); ++i) {
        EXPECT_TRUE(wrong[i]->IsActiveSelf());
    }
    EXPECT_TRUE(right.front()->IsActiveSelf());
    TapButton(*right.front()->GetComponent<Engine::UI::Button>());
    // The retry is answered correctly, yet it neither adds an entry nor turns the stage's false
    // into true.
    ASSERT_EQ(CorrectCount().size(), static_cast<std::size_t>(HiddenCardStage));
    EXPECT_FALSE(CorrectCount().back()) << "the first attempt's result stays";
}

TEST_F(PlaySceneTest, TheTapThatOpensAStageIsNotItsAnswer) {
    Play(OddCardStage, 15);
    // Closes the screen while its odd card still has a position, which the button below is laid
    // over.
    select->GetGameObject().SetActive(false);

    // A button that opens the stage again, lying over its odd card; a one-frame tap on it
    // presses the card's point in the frame the stage opens.
    const glm::vec2 oddCard =
        ScreenPointOf(table->cards[static_cast<std::size_t>(select->GetCorrectCardIndex())]->GetTransform().GetPosition());
    Engine::GameObject& opener = refs.canvas->CreateChild("Opener");
    // Buttons are placed in canvas units while the card's point is in screen units, hence the
    // conversion.
    opener.GetTransform().SetLocalPosition(glm::vec3(refs.canvas->GetComponent<Engine::UI::Canvas>()->ScreenToCanvas(oddCard), 0.0f));
    opener.AddComponent<Engine::UI::Image>().size = {200.0f, 200.0f};
    // The click reopens the screen in the same frame as the tap. Were that tap also read as an
    // answer, it would hit the odd card and raise the clear count to 1.
    opener.AddComponent<Engine::UI::Button>().OnClick.Subscribe([this] { select->Show(false, true); });

    TapScreen(oddCard);

    ASSERT_TRUE(select->GetGameObject().IsActiveSelf());
    EXPECT_TRUE(select->IsGameStart());
    EXPECT_TRUE(table->GetTapObjectNames().empty());
    EXPECT_EQ(table->GetClearCount(), 0);
    EXPECT_FLOAT_EQ(select->GetCurrentTime(), 0.0f);
}

} // namespace
} // namespace PlayTests
