/*
 * Exercises the end of a run: recorded answers and the run's length give a rate, which is shown
 * rounded, added to the ranking as a whole number and looked up in the answer table for a brain
 * age. The first tests call the static calculations directly; the ResultScreen fixture stores
 * answers with PlayRun and then shows the screen with Arrive. Showing the result also ends the run
 * and empties the stored answers, so a test that arrives again must first store answers again if
 * it needs a rate. Two derived fixtures replace the answer table, which has to be written before
 * the game is built.
 */
#include "support/FlowTestSupport.h"

#include "engine/log/Log.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Data/AnswerData.h"
#include "game/Result/ResultPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/history/RunHistory.h"

#include <gtest/gtest.h>

namespace FlowTests {
namespace {

using Common::FBConfigKey;
using Common::PrefsKey;
using Common::Velmo::PrefsUtility;
using Result::ResultPresenter;

// The right answers come first. That order matters, because only as many answers as the run has
// stages are counted: Answers(3, 147) over 5 stages keeps three right and two wrong. Neither
// number may be negative, as the cast would turn it into a huge size.
std::vector<bool> Answers(int correct, int wrong) {
    std::vector<bool> answers(static_cast<std::size_t>(correct), true);
    answers.insert(answers.end(), static_cast<std::size_t>(wrong), false);
    return answers;
}

// The run's own answers followed by answers past its length (given before the operator
// shortened the runs).
std::vector<bool> RunThenExtra(std::vector<bool> own, const std::vector<bool>& extra) {
    // Taken by value, so it can grow here without changing the caller's list.
    own.insert(own.end(), extra.begin(), extra.end());
    return own;
}

// [SECTION] Rate and ranking

TEST(ResultRate, RoundsToAWholePercentWithHalvesUp) {
    struct Case {
        float rate;
        const char* expected;
    };
    // 0.5 and 2.5 tell rounding halves up from rounding halves to even, which would give 0 and 2.
    // 38.49 and 99.4999 lie just below a half and must go down.
    const Case cases[] = {
        {38.5f, "39%"},  {0.5f, "1%"},     {2.5f, "3%"},   {0.0f, "0%"},   {100.0f, "100%"},
        {38.49f, "38%"}, {99.4999f, "99%"}, {99.5f, "100%"}, {66.66667f, "67%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultPresenter::FormatCorrectRate(c.rate), c.expected) << c.rate;
    }
}

TEST(ResultRate, TotalStagesThatAreNoRunGiveZeroAndAnError) {
    Engine::Runtime runtime(GameOptions());
    Engine::Log::Capture log;
    // The total is the divisor of the rate, so 0 and negative values need an answer of their own.
    for (const std::int64_t total : {0, -5}) {
        EXPECT_EQ(ResultPresenter::CalculateCorrectRate(Answers(3, 0), total), 0.0f) << total;
    }
    // One entry for each of the two calls.
    EXPECT_EQ(log.Entries().size(), 2u);
}

// Only the run's own stages count: answers past its length are left out, so a rate is never
// above 100 % (150 answers kept for a run cut to 5 stages once read "3000%").
TEST(ResultRate, OnlyTheAnswersOfTheRunsStagesCount) {
    struct Case {
        std::vector<bool> answers;
        std::int64_t total;
        float expected;
    };
    // Stages without an answer count as not right: two right answers over 5 stages give 40. In the
    // last row two of the first five are right, so it is 40 again, although five right answers
    // were recorded in all.
    const Case cases[] = {
        {Answers(150, 0), 5, 100.0f},
        {Answers(3, 147), 5, 60.0f},
        {Answers(0, 0), 5, 0.0f},
        {Answers(5, 0), 5, 100.0f},
        {Answers(2, 0), 5, 40.0f},
        {Answers(1, 0), 200, 0.5f},
        // The run's own stages wrong, the answers past them right: still 0 %.
        {Answers(0, 5), 5, 0.0f},
        {RunThenExtra(Answers(0, 5), Answers(10, 0)), 5, 0.0f},
        {RunThenExtra(Answers(2, 3), Answers(3, 0)), 5, 40.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ResultPresenter::CalculateCorrectRate(c.answers, c.total), c.expected)
            << c.answers.size() << " answers, " << c.total << " stages";
    }
}

TEST(ResultRate, SavedRatesNoRunCanHaveLeaveTheRanking) {
    Engine::Log::Capture log;
    // 3000, -1 and 101 lie outside 0 to 100 and are dropped, while 100 itself is kept. The three
    // together make a single log entry.
    EXPECT_EQ(ResultPresenter::AddToRanking({3000, 90, -1, 101, 100}, 60.0f), (std::vector<std::int32_t>{100, 90, 60}));
    EXPECT_EQ(log.Entries().size(), 1u);
    // The new rate is treated differently from a saved one: it is limited to 100 instead of being
    // left out.
    EXPECT_EQ(ResultPresenter::AddToRanking({}, 3000.0f), (std::vector<std::int32_t>{100}));
}

TEST(ResultRate, RankingRunsBestFirstAndDropsTheFraction) {
    EXPECT_EQ(ResultPresenter::AddToRanking({40, 90, 75}, 60.0f), (std::vector<std::int32_t>{90, 75, 60, 40}));
    // The ranking cuts the fraction off where the label rounds it, so 38.5 is stored as 38 but
    // displayed as 39%.
    EXPECT_EQ(ResultPresenter::AddToRanking({}, 38.5f), (std::vector<std::int32_t>{38}));
    // Equal results are all kept, each as an entry of its own.
    EXPECT_EQ(ResultPresenter::AddToRanking({50, 50}, 50.9f), (std::vector<std::int32_t>{50, 50, 50}));
}

// [SECTION] The screen

class ResultScreen : public ::testing::Test {
protected:
    // The path has to come in through the constructor, because the game member is built there and
    // a derived fixture could not change it afterwards.
    explicit ResultScreen(const std::string& assets = "") : game(assets) {}

    ResultPresenter& Result() { return *game.refs.resultPresenter; }
    // The between-stage screen hands over after its cover fade.
    void Arrive() {
        Result().Show();
        game.Frames(1);
    }
    // Replaces the whole stored list, so nothing of an earlier run is mixed in.
    void PlayRun(int correct, int wrong) {
        PrefsUtility::SetList(PrefsKey::CorrectCount, Answers(correct, wrong));
    }

    FlowGame game;
};

TEST_F(ResultScreen, RateOfTheRunAndItsRankingEntry) {
    struct Case {
        int correct;
        int total;
        const char* expectedRate;
        std::int32_t expectedEntry;
    };
    // 77 of 200 is 38.5, shown as 39% and ranked as 38. The loop adds wrong answers only up to
    // half the run: 77 right get 23 wrong, making 100 recorded answers, and dividing by those
    // would show 77%. When the right answers already fill half the run, none are added.
    const Case cases[] = {
        {77, 200, "39%", 38}, {1, 200, "1%", 0}, {0, 200, "0%", 0}, {200, 200, "100%", 100}, {7, 10, "70%", 70},
        // A run of no stages is refused when read: the built-in 200 answer (a run of every answer
        // right once showed "0%" here).
        {1, 0, "1%", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.correct) + " of " + std::to_string(c.total));
        game.remote.values[FBConfigKey::TotalStage] = std::to_string(c.total);
        // Entries of earlier cases would otherwise stay in the list, and it is expected to hold
        // this run alone.
        game.Settings().DeleteKey(PrefsKey::CorrectRanking);
        // The denominator is the run's length, not the number of answers recorded.
        PlayRun(c.correct, c.total / 2 - std::min(c.correct, c.total / 2));
        Arrive();
        EXPECT_EQ(Result().correctRateText->text, c.expectedRate);
        EXPECT_EQ(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking),
                  (std::vector<std::int32_t>{c.expectedEntry}));
        EXPECT_EQ(Result().firstRateText->text, std::to_string(c.expectedEntry) + "%");
    }
}

// The rate and the run record count the same answers: a record never has more first answers
// right than stages.
TEST_F(ResultScreen, ARunCutShortByTheOperatorShowsAndKeepsNoRateAbove100) {
    struct Case {
        std::vector<bool> answers;
        const char* expectedRate;
        int expectedRight;
        std::vector<std::int32_t> expectedRanking;
    };
    // With five stages, 150 right answers count as five and give 100. In the second case only the
    // first answer of the run's own five is right, so it is 20 however many right ones follow. The
    // saved 3000 leaves the ranking both times and 80 stays.
    const Case cases[] = {
        {Answers(150, 0), "100%", 5, {100, 80}},
        {RunThenExtra(Answers(1, 4), Answers(10, 0)), "20%", 1, {80, 20}},
    };
    game.remote.values[FBConfigKey::TotalStage] = "5";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedRate);
        // A new record for each case, so exactly one run is expected in it. It is declared before
        // the services that receive its address and is therefore destroyed after them.
        Sdk::History::MemoryRunHistory record;
        Common::InstalledServices services({.history = &record});
        PrefsUtility::SetList(PrefsKey::CorrectRanking, std::vector<std::int32_t>{3000, 80});
        PrefsUtility::SetList(PrefsKey::CorrectCount, c.answers);
        Arrive();
        EXPECT_EQ(Result().correctRateText->text, c.expectedRate);
        ASSERT_EQ(record.LoadAll().size(), 1u);
        // The record keeps the configured length, not the number of answers stored.
        EXPECT_EQ(record.LoadAll()[0].stages, 5);
        EXPECT_EQ(record.LoadAll()[0].firstAnswersRight, c.expectedRight);
        EXPECT_EQ(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking), c.expectedRanking);
        EXPECT_EQ(Result().firstRateText->text, std::to_string(c.expectedRanking[0]) + "%");
    }
}

TEST_F(ResultScreen, BestThreeOfAllTimeWithEmptyPlaces) {
    game.remote.values[FBConfigKey::TotalStage] = "10";
    struct Case {
        const char* name;
        std::vector<std::int32_t> savedRanking;
        int correct;
        std::vector<std::string> expectedLabels;
        std::vector<std::int32_t> expectedSaved;
    };
    // Three labels are shown but the saved list keeps more: 60 joining 40, 90 and 75 pushes 40 off
    // the screen, yet 40 stays saved. Places without a result show dashes.
    const Case cases[] = {
        {"first result ever", {}, 6, {"60%", "----", "----"}, {60}},
        {"second result", {80}, 6, {"80%", "60%", "----"}, {80, 60}},
        {"a run at 60 among 40, 90, 75", {40, 90, 75}, 6, {"90%", "75%", "60%"}, {90, 75, 60, 40}},
        {"a new best", {50, 30, 20}, 10, {"100%", "50%", "30%"}, {100, 50, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefsUtility::SetList(PrefsKey::CorrectRanking, c.savedRanking);
        PlayRun(c.correct, 10 - c.correct);
        Arrive();
        // Comparing the labels as one list prints all three when any of them is wrong.
        EXPECT_EQ((std::vector<std::string>{Result().firstRateText->text, Result().secondRateText->text,
                                            Result().thirdRateText->text}),
                  c.expectedLabels);
        EXPECT_EQ(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking), c.expectedSaved);
    }
}

TEST_F(ResultScreen, ShowingTheResultEndsTheRunAndKeepsTheRest) {
    game.remote.values[FBConfigKey::TotalStage] = "10";
    // Out of order on purpose: the list is expected back sorted, best first.
    PrefsUtility::SetList(PrefsKey::CorrectRanking, std::vector<std::int32_t>{40, 90, 75});
    PlayRun(6, 4);
    game.Settings().SetInt(PrefsKey::StageNumber, 11);
    game.Settings().SetInt(PrefsKey::TotalPlayStage, 13);
    game.Settings().SetFloat(PrefsKey::AnswerTime, 31.0f);
    game.Settings().SetInt(PrefsKey::TotalClearCount, 57);
    game.Settings().SetInt(PrefsKey::MovieAdCount, 2);
    Common::GlobalParams::StageNumber = 10;

    Arrive();

    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 1);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalPlayStage), 0);
    EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty());
    EXPECT_EQ(game.Settings().GetFloat(PrefsKey::AnswerTime, -1.0f), 0.0f);
    EXPECT_EQ(Common::GlobalParams::StageNumber, 1);
    // The 60 comes from six right answers of ten, so the rate must be worked out before the
    // answers are emptied. In the other order a 0 would be ranked.
    EXPECT_EQ(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking),
              (std::vector<std::int32_t>{90, 75, 60, 40}));
    // Lifetime counters are not part of the run and must survive it.
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::TotalClearCount), 57);
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::MovieAdCount), 2);
}

TEST_F(ResultScreen, PointsForTheRunUnlessInCamouflage) {
    game.remote.values[FBConfigKey::RakutenActionCode] = "ABCDEFGH12345678";
    PlayRun(1, 0);
    Arrive();
    EXPECT_EQ(game.reward.reported, (std::vector<std::string>{"ABCDEFGH12345678"}));

    game.remote.values[FBConfigKey::Camouflage] = "true";
    // The first arrival emptied the answers. Without storing one again the rate below would be 0%,
    // not the 1% that one right answer in 200 rounds up to.
    PlayRun(1, 0);
    Arrive();
    // Still the one report from the first arrival.
    EXPECT_EQ(game.reward.reported.size(), 1u);
    // Everything else of the result is the same.
    EXPECT_EQ(Result().correctRateText->text, "1%");
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 1);
}

TEST_F(ResultScreen, StoreReviewAskedOnTheFirstResultOnly) {
    Arrive();
    // Leaves a few frames for the review request to go through before its results are checked.
    game.Frames(3);
    EXPECT_TRUE(PrefsUtility::GetBool(PrefsKey::IsShowReviewDialog));
    // The store did not ask the player; the request still counts as made.
    EXPECT_EQ(game.review.clients, 1);
    Arrive();
    game.Frames(3);
    // The saved flag from the first result holds back a second request.
    EXPECT_EQ(game.review.clients, 1);
}

TEST_F(ResultScreen, HomeFadesBackToTheTitle) {
    Arrive();
    // Lets the cover image clear, so the fade started by the button begins from transparent.
    game.runtime.Advance(0.6f);
    ASSERT_EQ(game.refs.basePresenter->transitionImage->color.a, 0.0f);
    // The title is shown from start-up on. Unless it is hidden here, the last check would pass
    // even if the button did nothing.
    game.refs.titlePresenter->GetGameObject().SetActive(false);

    game.Tap(*Result().homeButton);
    EXPECT_FALSE(Result().canvasGroup->blocksRaycasts);
    game.runtime.Advance(0.5f);
    EXPECT_FALSE(IsShown(&Result()));
    EXPECT_TRUE(IsShown(game.refs.titlePresenter));
}

// [SECTION] Brain age from the answer table

class ResultWithAnswerTable : public ResultScreen {
protected:
    // The base class builds the game, so the path must be known before anything of this class
    // exists; that is why the assets are held in a static function and not in a member.
    ResultWithAnswerTable() : ResultScreen(Assets().Path()) {}

    // Written before the game reads it on its first frame.
    static AssetOverride& Assets() {
        // Created on first use and then shared by the suite set-up, which writes the table, and by
        // each fixture, which passes on its path.
        static AssetOverride assets;
        return assets;
    }
    static void SetUpTestSuite() {
        // Suite set-up runs before the first fixture is constructed, so the table is in place when
        // the game is built. Two rows share the threshold 50 with different ages, to settle which
        // of them wins.
        Assets().WriteAnswerTable(
            "totalPoint,imageNumber,comment1,comment2,comment3\n"
            "0,80,a,b,c\n"
            "50,40,d,e,f\n"
            "50,45,g,h,i\n"
            "100,20,j,k,l\n");
    }
};

TEST_F(ResultWithAnswerTable, AgeOfTheRowWithTheLargestThresholdNotAboveTheRate) {
    game.remote.values[FBConfigKey::TotalStage] = "200";
    struct Case {
        int correct;
        const char* expectedAge;
    };
    // The exact rate is looked up, not the rounded label. 99 of 200 is 49.5, which would show as
    // 50% but stays below the threshold of 50 and gives 80. 199 of 200 is 99.5, shown as 100%, and
    // still gives 40 rather than 20.
    const Case cases[] = {
        {0, "80<size=100>才</size>"},
        {99, "80<size=100>才</size>"},
        // Equal to a threshold, and the first of two rows with it.
        {100, "40<size=100>才</size>"},
        {199, "40<size=100>才</size>"},
        {200, "20<size=100>才</size>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.correct) + " of 200");
        PlayRun(c.correct, 0);
        Arrive();
        EXPECT_EQ(Result().ageText->text, c.expectedAge);
    }
}

class ResultWithBrokenAnswerTable : public ResultScreen {
protected:
    ResultWithBrokenAnswerTable() : ResultScreen(Assets().Path()) {}

    static AssetOverride& Assets() {
        // A separate object from the one in the other fixture, so each suite has its own table.
        static AssetOverride assets;
        return assets;
    }
    // A table that gives no brain age at all.
    static void SetUpTestSuite() { Assets().WriteAnswerTable("totalPoint,imageNumber,comment1,comment2,comment3\n"); }
};

TEST_F(ResultWithBrokenAnswerTable, SaysTheDataIsBrokenAndStillRecordsTheRun) {
    const Data::AnswerData* answers = Data::AnswerData::Instance();
    ASSERT_NE(answers, nullptr);
    // Complete means that reading has ended, not that it succeeded: here it goes together with a
    // load error.
    ASSERT_TRUE(answers->IsComplete());
    ASSERT_FALSE(answers->GetLoadError().empty());

    game.remote.values[FBConfigKey::TotalStage] = "10";
    PlayRun(5, 5);
    Arrive();
    // The error text takes the place of the age only. The rate of 5 in 10, the ranking entry and
    // the reset to stage 1 happen as usual.
    EXPECT_EQ(Result().ageText->text, answers->GetLoadError());
    EXPECT_EQ(Result().correctRateText->text, "50%");
    EXPECT_EQ(PrefsUtility::GetList<std::int32_t>(PrefsKey::CorrectRanking), (std::vector<std::int32_t>{50}));
    EXPECT_EQ(game.Settings().GetInt(PrefsKey::StageNumber), 1);
}

} // namespace
} // namespace FlowTests
