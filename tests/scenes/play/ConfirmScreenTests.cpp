// The confirm screen in the assembled game: its popups and sounds after a clear and a miss, the
// ways on (between-stage screen, a retry, the title), the count of confirm screens, and the
// advert popup's gate with the buttons it blocks.
#include "support/PlaySceneFixture.h"

#include "engine/render/Render.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/Consts.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Next/NextPresenter.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

namespace PlayTests {
namespace {

// Adds to the play fixture what these tests repeat: reaching the confirm screen by a real answer,
// setting the remote values and the clear count that decide on the advert popup, and closing that
// popup.
class ConfirmScreenTest : public PlaySceneTest {
protected:
    // A stage answered through the table, and the confirm screen it leads to, wired.
    void Answer(bool clear, std::uint32_t seed = 21) {
        Play(OddCardStage, seed);
        TapCard(clear ? select->GetCorrectCardIndex() : WrongShownSlot());
        Wait(0.5f);
        // A failed ASSERT here leaves only this helper, not the test that called it, so the test's
        // own checks still run afterwards.
        ASSERT_TRUE(confirm->GetGameObject().IsActiveSelf());
        runtime.Step(Frame);
    }

    // Remote values as a fetch would have activated them.
    void SetRemote(Sdk::RemoteConfig::FetchedValues values) {
        // The defaults go in before the activated values, so an empty set of values leaves the
        // game on its defaults.
        remote.SetDefaults(Common::Consts::FBConfigParameter);
        remote.Activate(std::move(values));
        game.services.Install({.remoteConfig = &remote});
    }

    void SetTotalClearCount(int count) { Settings().SetInt(Common::PrefsKey::TotalClearCount, count); }

    // Waits out the popup's delay and closes it with its button.
    void CloseAdvertPopup() {
        // Long enough for the popup's delay and its fade-in together. The wait after the tap
        // outlasts the fade-out, since the popup counts as showing until that has finished.
        Wait(0.8f);
        ASSERT_TRUE(IsShown(&confirm->popupImage->GetGameObject()));
        TapButton(*confirm->popupCloseButton);
        Wait(0.15f);
    }

    Sdk::RemoteConfig::DesktopRemoteConfig remote;
};

// Plays the stage step by step instead of through Answer, whose waits would run past the fade-in
// checked here.
TEST_F(ConfirmScreenTest, ClearShowsItsPopupWithSoundAndConfetti) {
    Play(OddCardStage, 21);
    TapCard(select->GetCorrectCardIndex());
    ASSERT_TRUE(confirm->GetGameObject().IsActiveSelf());
    EXPECT_LT(confirm->canvasGroup->alpha, 1.0f) << "fading in";
    Wait(0.1f);
    EXPECT_FLOAT_EQ(confirm->canvasGroup->alpha, 1.0f) << "faded in within 0.1 s";
    EXPECT_TRUE(IsShown(confirm->clearPopup));
    EXPECT_FALSE(IsShown(confirm->missPopup));
    EXPECT_FALSE(IsShown(confirm->retryPopup));
    EXPECT_TRUE(table->particle->IsPlaying()) << "confetti";
    EXPECT_EQ(PlayingEffects().count("se_correct"), 1u);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 1);
}

TEST_F(ConfirmScreenTest, MissShowsItsPopupAndItsSoundAQuarterSecondLater) {
    Play(OddCardStage, 22);
    TapCard(WrongShownSlot());
    Wait(0.5f);
    ASSERT_TRUE(IsShown(confirm->missPopup));
    EXPECT_FALSE(IsShown(confirm->clearPopup));
    EXPECT_FALSE(IsShown(confirm->retryPopup));
    // Brackets the delay of the sound: still silent 0.7 s after the tap on the card, playing at
    // 0.8 s.
    Wait(0.2f);
    EXPECT_EQ(PlayingEffects().count("se_miss"), 0u);
    Wait(0.1f);
    EXPECT_EQ(PlayingEffects().count("se_miss"), 1u);
    EXPECT_FALSE(table->particle->IsPlaying());

    TapButton(*confirm->missButton);
    EXPECT_FALSE(IsShown(confirm->missPopup));
    EXPECT_TRUE(IsShown(confirm->retryPopup));
    // Still 1: going from the miss popup to the retry popup is not another answer.
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 1);
}

TEST_F(ConfirmScreenTest, TopButtonFadesToTheTitleAndKeepsTheRun) {
    Play(7, 23);
    TapCard(WrongShownSlot());
    Wait(0.6f);
    TapButton(*confirm->missButton);
    TapButton(*confirm->topButton);

    EXPECT_FALSE(IsShown(confirm->retryPopup));
    EXPECT_FALSE(confirm->canvasGroup->blocksRaycasts) << "no input while the cover comes down";
    // The swap happens under the cover: at 0.4 s the confirm screen is still the active one, and
    // by 0.55 s the title has taken its place.
    Wait(0.4f);
    EXPECT_TRUE(confirm->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(refs.titlePresenter->GetGameObject().IsActiveSelf());
    Wait(0.15f);
    EXPECT_FALSE(confirm->GetGameObject().IsActiveSelf());
    EXPECT_TRUE(refs.titlePresenter->GetGameObject().IsActiveSelf());
    EXPECT_EQ(Common::GlobalParams::StageNumber, 7) << "the run goes on from the title";
    EXPECT_EQ(CorrectCount().size(), 7u);
}

TEST_F(ConfirmScreenTest, ClearButtonGoesOnOnlyWithANetwork) {
    Answer(true);
    runtime.GetDevice().SetReachability(Engine::Reachability::NotReachable);
    TapButton(*confirm->clearButton);
    EXPECT_TRUE(IsShown(refs.dialogPresenter->errorDialog)) << "the network error dialog";
    EXPECT_TRUE(IsShown(confirm->clearPopup)) << "the screen stays";
    EXPECT_FALSE(refs.nextPresenter->GetGameObject().IsActiveSelf());

    runtime.GetDevice().SetReachability(Engine::Reachability::ViaLocalArea);
    // The dialog is put away directly, without its own button, so that the second tap on the clear
    // button is what moves the game on.
    refs.dialogPresenter->GetGameObject().SetActive(false);
    TapButton(*confirm->clearButton);
    EXPECT_TRUE(refs.nextPresenter->GetGameObject().IsActiveSelf());
    EXPECT_FALSE(confirm->GetGameObject().IsActiveSelf());
}

// The popup needs more than 60 clears, and then comes on every n-th confirm screen. With "3" the
// count reaches three on the third screen, closing the popup sets it back to 0, and the sixth
// screen is the next. The order of the cases matters: the last close of the second case leaves the
// count at 0 for the third.
TEST_F(ConfirmScreenTest, AdvertPopupGateCountsConfirmScreens) {
    struct Case {
        int totalClearCount;
        const char* popupEvery;  // null: the default (1)
        std::vector<bool> popups;  // per confirm screen
    };
    const Case cases[] = {
        {60, nullptr, {false, false, false}},
        {61, nullptr, {true, true, true}},
        {61, "3", {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SetRemote(c.popupEvery ? Sdk::RemoteConfig::FetchedValues{{Common::FBConfigKey::PopupRectangleNum, c.popupEvery}}
                               : Sdk::RemoteConfig::FetchedValues{});
        SetTotalClearCount(c.totalClearCount);
        for (std::size_t n = 0; n < c.popups.size(); ++n) {
            // Clears and misses alternate, to show that both kinds of answer count towards the
            // popup.
            Answer(n % 2 == 0, static_cast<std::uint32_t>(30 + n));
            EXPECT_EQ(confirm->IsShowPopup(), c.popups[n])
                << "clear count " << c.totalClearCount << " screen " << n + 1;
            if (confirm->IsShowPopup()) {
                CloseAdvertPopup();
                EXPECT_FALSE(confirm->IsShowPopup());
                EXPECT_EQ(confirm->GetPopupRectangleCount(), 0);
            }
            // Hidden again so that the check in Answer proves the next answer opened the screen
            // anew, not that it was left open.
            confirm->GetGameObject().SetActive(false);
        }
    }
}

TEST_F(ConfirmScreenTest, NavigationWaitsForTheAdvertPopupToClose) {
    SetTotalClearCount(61);
    Answer(false);
    // True from before the popup can be seen until its fade-out ends. The buttons follow this
    // state and not what is visible.
    ASSERT_TRUE(confirm->IsShowPopup());
    // Pending: the popup's delay (at least 0.25 s) has not run out yet.
    ASSERT_FALSE(IsShown(&confirm->popupImage->GetGameObject()));
    TapButton(*confirm->missButton);
    EXPECT_TRUE(IsShown(confirm->missPopup));
    EXPECT_FALSE(IsShown(confirm->retryPopup));

    Wait(0.8f);
    ASSERT_TRUE(IsShown(&confirm->popupImage->GetGameObject()));
    EXPECT_FLOAT_EQ(confirm->popupCanvasGroup->alpha, 1.0f);
    TapButton(*confirm->missButton);
    EXPECT_FALSE(IsShown(confirm->retryPopup)) << "open: still nothing";

    TapButton(*confirm->popupCloseButton);
    // Checked on both sides of the end of the fade-out: still showing 0.05 s after the tap, gone
    // at 0.15 s.
    Wait(0.05f);
    EXPECT_TRUE(confirm->IsShowPopup()) << "until the fade-out has finished";
    Wait(0.1f);
    EXPECT_FALSE(confirm->IsShowPopup());
    EXPECT_FALSE(IsShown(&confirm->popupImage->GetGameObject()));
    TapButton(*confirm->missButton);
    EXPECT_TRUE(IsShown(confirm->retryPopup));
    TapButton(*confirm->retryButton);
    EXPECT_TRUE(select->IsGameStart()) << "the retry";
}

// The close button is live from the popup's first frame: a press during its fade-in closes it,
// released in the same frame or held over a few, and the buttons under it work again once it
// has faded out.
TEST_F(ConfirmScreenTest, ThePopupClosesOnAPressDuringItsFadeIn) {
    // Both are counted in frames: how long after the popup first appears the press comes, and how
    // long it is held. {0, 0} presses and releases on the first visible frame, {1, 1} presses one
    // frame later and holds for one.
    struct Case {
        int framesIn;
        int framesHeld;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.framesIn << " frames into the fade-in, held " << c.framesHeld);
        SetTotalClearCount(61);
        Answer(false);
        ASSERT_TRUE(confirm->IsShowPopup());
        // Stepped frame by frame to stop on the very first frame of the popup, which a fixed wait
        // could overshoot. The loop has no limit of its own, so the ASSERT above must first
        // establish that a popup is pending.
        while (!IsShown(&confirm->popupImage->GetGameObject())) {
            runtime.Step(Frame);
        }
        Wait(Frame * static_cast<float>(c.framesIn));
        // Guards the case itself: at full alpha the press would no longer fall within the fade-in,
        // and the test would prove nothing about it.
        ASSERT_LT(confirm->popupCanvasGroup->alpha, 1.0f);
        // The pointer is driven by hand so that the number of frames between press and release can
        // be chosen.
        Engine::Input& input = runtime.GetInput();
        input.SetPointerPosition(CentreOf(confirm->popupCloseButton->GetGameObject()));
        input.PressPointer();
        Wait(Frame * static_cast<float>(c.framesHeld));
        input.ReleasePointer();
        Wait(0.3f);
        EXPECT_FALSE(confirm->IsShowPopup());
        EXPECT_FALSE(IsShown(&confirm->popupImage->GetGameObject()));
        TapButton(*confirm->missButton);
        EXPECT_TRUE(IsShown(confirm->retryPopup));
        // Starts the retry, so the next case leaves this confirm screen the way a player would.
        TapButton(*confirm->retryButton);
        Wait(0.1f);
    }
}

} // namespace
} // namespace PlayTests
