/*
 * Exercises the advert pacing as plain counters first, then the between-stage screen that uses
 * them. On the screen, an arrival counts the clear, saves the next stage and offers either the
 * plain next button or the video button; a tap then leads to play, to the result or to a dialog.
 * Tests set remote values, settings and the static stage number before Arrive, because the arrival
 * works from them. The interstitial counters live with the presenter and carry over from one
 * arrival to the next, while the video count is a saved setting.
 */
#include "support/FlowTestSupport.h"

#include "engine/device/Device.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Next/AdPacing.h"
#include "game/Next/NextPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Select/SelectPresenter.h"

#include <gtest/gtest.h>

namespace FlowTests {
namespace {

using Common::FBConfigKey;
using Common::PrefsKey;
using Next::AdPacing;
using Next::InterstitialAvailability;

// [SECTION] The pacing rules, visit by visit

struct Visit {
    InterstitialAvailability ads;
    bool expectShown;
    // Both expected counters are the values after the visit.
    std::int32_t expectCount;
    std::int32_t expectErrors;
};

// One visit as the screen makes it, with no camouflage.
bool MakeVisit(AdPacing& pacing, std::int64_t interstitialNum, InterstitialAvailability ads) {
    // The order matters: CountVisit raises the counter and says whether an advert is due, and the
    // short circuit keeps a visit that is not due from recording an error.
    return pacing.CountVisit(interstitialNum) && pacing.OnInterstitialDue(ads);
}

TEST(AdPacing, InterstitialOnEveryNthVisitAndErrorsCountedUntilOneIsShown) {
    constexpr InterstitialAvailability Ready{.canShow = true};
    // Neither ready nor out of stock, which the pacing counts as an error.
    constexpr InterstitialAvailability Failed{};
    constexpr InterstitialAvailability NoStock{.isStockError = true};
    struct Case {
        const char* name;
        std::int64_t interstitialNum;
        std::vector<Visit> visits;
    };
    // Due means the count has reached the number, not that it is a multiple of it. With 2 and
    // failing adverts, visit 2 is due and gives error 1, and visit 3 is still due at count 3 and
    // gives error 2. A shown advert on visit 4 then sets both counters to 0. No stock leaves the
    // errors as they are: it neither adds one nor clears the one from visit 3.
    const Case cases[] = {
        {"every second visit, adverts ready",
         2,
         {{Ready, false, 1, 0}, {Ready, true, 0, 0}, {Ready, false, 1, 0}, {Ready, true, 0, 0}}},
        {"every third visit",
         3,
         {{Ready, false, 1, 0}, {Ready, false, 2, 0}, {Ready, true, 0, 0}}},
        {"a due advert that fails is tried again on the next visit, and counted",
         2,
         {{Failed, false, 1, 0}, {Failed, false, 2, 1}, {Failed, false, 3, 2}, {Ready, true, 0, 0}}},
        {"no stock to serve is not counted",
         2,
         {{NoStock, false, 1, 0}, {NoStock, false, 2, 0}, {Failed, false, 3, 1}, {NoStock, false, 4, 1}}},
        {"a shown advert clears the errors",
         1,
         {{Failed, false, 1, 1}, {Failed, false, 2, 2}, {Failed, false, 3, 3}, {Failed, false, 4, 4},
          {Ready, true, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One pacing object lasts for all visits of a case, so each row builds on the counters
        // left by the row before.
        AdPacing pacing;
        for (std::size_t i = 0; i < c.visits.size(); ++i) {
            SCOPED_TRACE("visit " + std::to_string(i + 1));
            const Visit& visit = c.visits[i];
            EXPECT_EQ(MakeVisit(pacing, c.interstitialNum, visit.ads), visit.expectShown);
            EXPECT_EQ(pacing.interstitialCount, visit.expectCount);
            EXPECT_EQ(pacing.interstitialErrorCount, visit.expectErrors);
        }
    }
}

TEST(AdPacing, VideoDemandedAfterMovieAdNumVisitsOrThreeErrors) {
    struct Case {
        std::int64_t movieAdCount;
        std::int64_t movieAdNum;
        std::int32_t errors;
        bool expectRequired;
    };
    // Either condition is enough. A count of 3 of 3 demands the video and 2 of 3 does not; with a
    // count of 0, three errors demand it and two do not.
    const Case cases[] = {
        {2, 3, 0, false}, {3, 3, 0, true}, {7, 3, 0, true}, {0, 3, 2, false}, {0, 3, 3, true}, {0, 1, 0, false},
        {1, 1, 0, true},
    };
    for (const Case& c : cases) {
        AdPacing pacing;
        // Set directly, so the error rule is tested without playing the visits that lead to it.
        pacing.interstitialErrorCount = c.errors;
        EXPECT_EQ(pacing.IsMovieAdRequired(c.movieAdCount, c.movieAdNum), c.expectRequired)
            << "count " << c.movieAdCount << " of " << c.movieAdNum << ", errors " << c.errors;
    }
}

TEST(AdPacing, WatchedVideoClearsTheCountersOnlyWhenTheErrorsForcedIt) {
    // Two errors are below the limit of three, so the video was owed to the visit count and the
    // interstitial counters keep their values.
    AdPacing belowErrors{.interstitialCount = 1, .interstitialErrorCount = 2};
    belowErrors.OnMovieAdWatched();
    EXPECT_EQ(belowErrors.interstitialCount, 1);
    EXPECT_EQ(belowErrors.interstitialErrorCount, 2);

    // At three errors the video stands in for the missed interstitials, and both counters start
    // again from 0.
    AdPacing forced{.interstitialCount = 5, .interstitialErrorCount = 3};
    forced.OnMovieAdWatched();
    EXPECT_EQ(forced.interstitialCount, 0);
    EXPECT_EQ(forced.interstitialErrorCount, 0);
}

// [SECTION] The screen

class NextScreen : public ::testing::Test {
protected:
    // Runs after the game member is built, so it replaces the stage that start-up loaded.
    void SetUp() override { Common::GlobalParams::StageNumber = 4; }

    Next::NextPresenter& Next() { return *game.refs.nextPresenter; }
    // Shown as the confirm screen hands over after a clear, and one frame on.
    void Arrive() {
        Next().Show();
        game.Frames(1);
    }
    // Each helper checks both buttons. If both or neither were shown, the two helpers would both
    // be false, which is why the tests below compare both where it matters.
    bool IsVideoDemanded() { return IsShown(Next().nextMovieAdButton) && !IsShown(Next().nextButton); }
    bool IsPlainNext() { return IsShown(Next().nextButton) && !IsShown(Next().nextMovieAdButton); }

    // GoogleTest makes a new fixture for each test, so the pacing counters start afresh there, but
    // repeated arrivals within a test share them.
    FlowGame game;
};

TEST_F(NextScreen, ArrivalCountsTheClearAndSavesTheNextStage) {
    game.Settings().SetInt(PrefsKey::TotalClearCount, 10);
    Arrive();
    EXPECT_TRUE(IsShown(&Next()));
    // Stage 4 was cleared, so 5 comes next; no total is configured here, and the built-in 200 is
    // used.
    EXPECT_EQ(Next().titleText->text, "NEXT 5/200");
    EXPECT_FALSE(Next().IsResult());
    // Already saved on arrival, so a game built again from these settings would go on at stage 5
    // even if the player never taps next.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 5);
    // The run itself moves on only when the player does.
    EXPECT_EQ(Common::GlobalParams::StageNumber, 4);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalClearCount), 11);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::MovieAdCount), 1);
    EXPECT_EQ(Next().rankingText->text, "");
    EXPECT_TRUE(IsPlainNext());
}

TEST_F(NextScreen, AfterTheLastStageTheTitleLeadsToTheResult) {
    game.remote.values[FBConfigKey::TotalStage] = "10";
    Common::GlobalParams::StageNumber = 10;
    Arrive();
    EXPECT_TRUE(Next().IsResult());
    EXPECT_EQ(Next().titleText->text, "あなたの脳年齢は...");
    // One past the last stage: the saved number is not held at the total of 10.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 11);
}

TEST_F(NextScreen, VideoButtonByTheSavedVisitCountAndCamouflage) {
    struct Case {
        const char* name;
        int savedMovieAdCount;
        bool camouflage;
        bool expectVideo;
    };
    // The arrival adds itself before it compares: 2 saved becomes 3 and demands the video, 1
    // becomes 2 and does not. Under camouflage 9 still becomes 10, but the plain button stays.
    const Case cases[] = {
        {"third visit since the last video", 2, false, true},
        {"second visit", 1, false, false},
        {"long overdue", 9, false, true},
        {"camouflage never demands it", 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.remote.values[FBConfigKey::Camouflage] = c.camouflage ? "true" : "false";
        game.Settings().SetInt(PrefsKey::MovieAdCount, c.savedMovieAdCount);
        Arrive();
        EXPECT_EQ(IsVideoDemanded(), c.expectVideo);
        EXPECT_EQ(IsPlainNext(), !c.expectVideo);
        EXPECT_EQ(game.Settings().GetInt(PrefsKey::MovieAdCount), c.savedMovieAdCount + 1);
    }
}

TEST_F(NextScreen, InterstitialsThatCannotBeShownForceTheVideoOnTheThirdMiss) {
    // No advert is ever ready here: every due interstitial is a miss.
    game.remote.values[FBConfigKey::InterstitialNum] = "2";
    // Far above the five visits made here, so only the errors can bring up the video button.
    game.remote.values[FBConfigKey::MovieAdNum] = "100";
    // Visit 1 is not due. Visits 2 to 5 each miss, giving errors 1 to 4, so the video is first
    // demanded on visit 4.
    const std::int32_t expectedErrors[] = {0, 1, 2, 3, 4};
    for (std::size_t visit = 0; visit < std::size(expectedErrors); ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit + 1));
        Arrive();
        // Nothing was shown, so the count is never set back and equals the number of visits.
        EXPECT_EQ(Next().GetAdPacing().interstitialCount, static_cast<std::int32_t>(visit + 1));
        EXPECT_EQ(Next().GetAdPacing().interstitialErrorCount, expectedErrors[visit]);
        EXPECT_EQ(IsVideoDemanded(), expectedErrors[visit] >= 3);
    }
}

TEST_F(NextScreen, CamouflageLeavesTheInterstitialCountersAlone) {
    game.remote.values[FBConfigKey::Camouflage] = "true";
    // Every visit would be due with 1, so counters left at 0 show that camouflage skips the
    // counting itself.
    game.remote.values[FBConfigKey::InterstitialNum] = "1";
    for (int visit = 0; visit < 4; ++visit) {
        Arrive();
    }
    EXPECT_EQ(Next().GetAdPacing().interstitialCount, 0);
    EXPECT_EQ(Next().GetAdPacing().interstitialErrorCount, 0);
    EXPECT_TRUE(IsPlainNext());
    // The saved video count goes on rising under camouflage, once for each of the four arrivals.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::MovieAdCount), 4);
}

TEST_F(NextScreen, RankingLineOnlyWhereThereIsARankingBoard) {
    game.Settings().SetInt(PrefsKey::GameCenterRank, 12);
    Arrive();
    EXPECT_EQ(Next().rankingText->text, "");

    // The same saved rank of 12 now appears, so the platform decides whether there is a line at
    // all.
    game.runtime.GetDevice().SetPlatform(Engine::Platform::IOS);
    Arrive();
    EXPECT_EQ(Next().rankingText->text, "RANK 12");
    // A rank of 0 means there is none to show, even on a platform with a board.
    game.Settings().SetInt(PrefsKey::GameCenterRank, 0);
    Arrive();
    EXPECT_EQ(Next().rankingText->text, "");
}

TEST_F(NextScreen, NextStartsTheFollowingStageAndGivesTheSoundBack) {
    struct Case {
        bool savedMute;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.savedMute ? "player muted the game" : "sound on");
        // The tap at the end of the first pass moved the run to stage 5, so it is put back for the
        // second.
        Common::GlobalParams::StageNumber = 4;
        Common::Velmo::PrefsUtility::SetBool(PrefsKey::IsMute, c.savedMute);
        Arrive();
        // As a full-screen advert on arrival leaves it.
        Common::Velmo::SoundManager::Instance()->volume.mute = true;
        game.Tap(*Next().nextButton);
        EXPECT_EQ(Common::GlobalParams::StageNumber, 5);
        EXPECT_FALSE(IsShown(&Next()));
        EXPECT_TRUE(IsShown(game.refs.selectPresenter));
        // The saved choice is restored, not simply sound on: a player who had muted the game stays
        // muted.
        EXPECT_EQ(Common::Velmo::SoundManager::Instance()->volume.mute, c.savedMute);
    }
}

TEST_F(NextScreen, NextAfterTheLastStageFadesToTheResult) {
    game.remote.values[FBConfigKey::TotalStage] = "10";
    Common::GlobalParams::StageNumber = 10;
    Arrive();
    game.Tap(*Next().nextButton);
    // Input is cut off as soon as the tap is handled, while the screen itself stays up until the
    // cover fade is over.
    EXPECT_FALSE(Next().canvasGroup->blocksRaycasts);
    EXPECT_TRUE(IsShown(&Next()));
    EXPECT_FALSE(IsShown(game.refs.resultPresenter));
    game.runtime.Advance(0.5f);
    EXPECT_FALSE(IsShown(&Next()));
    EXPECT_TRUE(IsShown(game.refs.resultPresenter));
}

TEST_F(NextScreen, NoNetworkForTheResultKeepsTheScreenWithADialog) {
    game.remote.values[FBConfigKey::TotalStage] = "10";
    Common::GlobalParams::StageNumber = 10;
    Arrive();
    game.runtime.GetDevice().SetReachability(Engine::Reachability::NotReachable);
    game.Tap(*Next().nextButton);
    // Twice the time the hand-over takes when there is a network, so a late change of screen would
    // be caught.
    game.runtime.Advance(1.0f);
    EXPECT_TRUE(IsShown(&Next()));
    // The screen must keep taking input, or the player could not try again after closing the
    // dialog.
    EXPECT_TRUE(Next().canvasGroup->blocksRaycasts);
    EXPECT_FALSE(IsShown(game.refs.resultPresenter));
    ASSERT_NE(game.refs.dialogPresenter, nullptr);
    EXPECT_TRUE(IsShown(game.refs.dialogPresenter));
    EXPECT_EQ(game.refs.dialogPresenter->GetShowType(), Dialog::Enums::DialogType::NetWorkErrorOk);

    // Back online, next goes on as usual.
    game.runtime.GetDevice().SetReachability(Engine::Reachability::ViaLocalArea);
    // The dialog is hidden directly. There is no new arrival before the next tap, so the screen
    // has to recover from the failed attempt by itself.
    game.refs.dialogPresenter->GetGameObject().SetActive(false);
    game.Tap(*Next().nextButton);
    game.runtime.Advance(0.5f);
    EXPECT_TRUE(IsShown(game.refs.resultPresenter));
}

TEST_F(NextScreen, VideoButtonWithNoVideoReadyLocksForFiveSeconds) {
    // The arrival makes this 6, enough to demand the video.
    game.Settings().SetInt(PrefsKey::MovieAdCount, 5);
    Arrive();
    ASSERT_TRUE(IsVideoDemanded());
    Engine::UI::Button& video = *Next().nextMovieAdButton;
    game.Tap(video);
    ASSERT_NE(game.refs.dialogPresenter, nullptr);
    EXPECT_TRUE(IsShown(game.refs.dialogPresenter));
    EXPECT_EQ(game.refs.dialogPresenter->GetShowType(), Dialog::Enums::DialogType::NetWorkErrorOk);
    EXPECT_FALSE(video.interactable);
    // The tap's release frame is already past the press.
    game.runtime.Advance(4.8f);
    EXPECT_FALSE(video.interactable);
    // 4.8 + 0.3 = 5.1 seconds, just past the lock of five.
    game.runtime.Advance(0.3f);
    EXPECT_TRUE(video.interactable);
    // Still the only way on.
    EXPECT_TRUE(IsVideoDemanded());
    // A video that could not be played does not let the player through to the next stage.
    EXPECT_EQ(Common::GlobalParams::StageNumber, 4);
}

} // namespace
} // namespace FlowTests
