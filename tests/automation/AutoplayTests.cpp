#include "AutomationFixture.h"

#include "engine/settings/SettingsStore.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Next/NextPresenter.h"
#include "game/Title/TitlePresenter.h"

namespace AutomationTests {
namespace {

class AutoplayTest : public GameTest {
protected:
    // A short run whose between-stage screen never asks for an advert, so a whole run can be
    // played without one.
    void ConfigureShortRun(int stages) {
        remote.Activate({{Common::FBConfigKey::TotalStage, std::to_string(stages)},
                         {Common::FBConfigKey::MovieAdNum, "1000"},
                         {Common::FBConfigKey::InterstitialNum, "1000"}});
    }

    bool IsTitleShowing() const { return refs.titlePresenter->GetGameObject().IsActiveInHierarchy(); }
};

TEST_F(AutoplayTest, PlaysAWholeRunToTheTitleWithItsShareOfWrongFirstAnswers) {
    ConfigureShortRun(5);
    App::Automation::AutoplayOptions options;
    options.missRate = 0.4;
    App::Automation::Autoplay bot(options, input);
    Play(bot);

    ASSERT_TRUE(bot.IsFinished());
    EXPECT_FALSE(bot.HasFailed()) << bot.GetFailure();
    const App::Automation::AutoplayStats& stats = bot.GetStats();
    EXPECT_EQ(stats.runs, 1);
    EXPECT_EQ(stats.stages, 5);
    // 0.4 of five first answers, spread: the third and the fifth; each retried and cleared.
    EXPECT_EQ(stats.wrongFirstAnswers, 2);
    EXPECT_EQ(stats.rightFirstAnswers, 3);
    EXPECT_EQ(stats.retries, 2);
    // The game's own account of the run agrees.
    EXPECT_EQ(stats.lastResultRate, "60%");
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<int>(Common::PrefsKey::CorrectRanking), (std::vector<int>{60}));
    EXPECT_TRUE(IsTitleShowing());
    EXPECT_EQ(runtime.GetSettings().GetInt(Common::PrefsKey::StageNumber), 1);

    const nlohmann::ordered_json summary = bot.Summary(1.5);
    EXPECT_EQ(summary["autoplay"], "finished");
    EXPECT_EQ(summary["ok"], true);
    EXPECT_EQ(summary["stages"], 5);
    EXPECT_EQ(summary["firstAnswerRate"], 60.0);
    EXPECT_EQ(summary["wall"], 1.5);
}

TEST_F(AutoplayTest, PlaysAsManyRunsAsAskedAndContinuesASavedRun) {
    ConfigureShortRun(4);
    // A run left at stage 3 last time: the title asks whether to continue it.
    Common::GlobalParams::StageNumber = 3;
    Common::Velmo::PrefsUtility::SetList<bool>(Common::PrefsKey::CorrectCount, {true, false});
    App::Automation::AutoplayOptions options;
    options.runs = 2;
    App::Automation::Autoplay bot(options, input);
    Play(bot);

    ASSERT_TRUE(bot.IsFinished());
    EXPECT_FALSE(bot.HasFailed()) << bot.GetFailure();
    EXPECT_EQ(bot.GetStats().runs, 2);
    // Stages 3 and 4 of the saved run, then a whole run of four.
    EXPECT_EQ(bot.GetStats().stages, 6);
    EXPECT_EQ(bot.GetStats().wrongFirstAnswers, 0);
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<int>(Common::PrefsKey::CorrectRanking), (std::vector<int>{100, 75}));
    EXPECT_TRUE(IsTitleShowing());
}

TEST_F(AutoplayTest, StopsWhereTheGameDemandsAnAdvertThatNeverLoads) {
    // The built-in pacing: a rewarded video is demanded from the third between-stage screen on.
    App::Automation::Autoplay bot({}, input);
    Play(bot);

    ASSERT_TRUE(bot.HasFailed());
    EXPECT_NE(bot.GetFailure().find("offers only the rewarded-video button (nextMovieAdButton)"), std::string::npos)
        << bot.GetFailure();
    EXPECT_EQ(bot.GetStats().stages, 3);
    EXPECT_TRUE(refs.nextPresenter->GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(bot.Summary(0.0)["autoplay"], "failed");
}

TEST_F(AutoplayTest, GivesUpWhenNothingOnTheScreenCanBePlayed) {
    refs.titlePresenter->GetGameObject().SetActive(false);
    App::Automation::AutoplayOptions options;
    options.stuckSeconds = 2.0f;
    App::Automation::Autoplay bot(options, input);
    Play(bot);

    ASSERT_TRUE(bot.HasFailed());
    EXPECT_NE(bot.GetFailure().find("no stage was answered for 2 s; on screen: no screen"), std::string::npos)
        << bot.GetFailure();
}

} // namespace
} // namespace AutomationTests
