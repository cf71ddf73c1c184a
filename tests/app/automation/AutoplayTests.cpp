#include "support/AutomationFixture.h"

#include "app/ads/HouseAdView.h"
#include "game/Common/InstalledServices.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/ads/house/HouseAdNetwork.h"
#include "sdk/analytics/DesktopAnalytics.h"

#include "engine/settings/SettingsStore.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Next/NextPresenter.h"
#include "game/Title/TitlePresenter.h"

#include <algorithm>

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
    // Long enough to be continued: a run of ten stages or fewer always starts over.
    ConfigureShortRun(12);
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
    // Stages 3 to 12 of the saved run (11 of its 12 first answers right), then a whole run.
    EXPECT_EQ(bot.GetStats().stages, 22);
    EXPECT_EQ(bot.GetStats().wrongFirstAnswers, 0);
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<int>(Common::PrefsKey::CorrectRanking), (std::vector<int>{100, 91}));
    EXPECT_TRUE(IsTitleShowing());
}

// The game as the program runs it: the house network serving both advert networks, drawn by
// its view, and the analytics logger.
class AdvertAutoplayTest : public AutoplayTest {
protected:
    // The fixture steps the launch through to the title, so the profile is set before it.
    virtual Sdk::Ads::House::HouseAdProfile Profile() const { return {}; }

    void SetUp() override {
        house.SetProfile(Profile());
        services.Install({.mediation = &house, .direct = &house, .analytics = analytics.get()});
        AutoplayTest::SetUp();
        App::BuildHouseAdView(house);
    }

    void TearDown() override {
        AutoplayTest::TearDown();
        services.Remove();
    }

    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& event : analytics->GetEvents()) {
            names.push_back(event.name);
        }
        return names;
    }

    Sdk::Ads::House::HouseAdNetwork house{{}, 7};
    std::unique_ptr<Sdk::Analytics::DesktopAnalytics> analytics = Sdk::Analytics::DesktopAnalytics::Open("");
    Common::InstalledServices services;
};

TEST_F(AdvertAutoplayTest, ClosesTheAdvertsAndWatchesTheVideosTheDefaultPacingShows) {
    // The built-in pacing: an interstitial every second between-stage screen, a rewarded video
    // demanded from the third on.
    remote.Activate({{Common::FBConfigKey::TotalStage, "8"}});
    App::Automation::Autoplay bot({}, input);
    Play(bot);

    ASSERT_TRUE(bot.IsFinished());
    EXPECT_FALSE(bot.HasFailed()) << bot.GetFailure();
    EXPECT_EQ(bot.GetStats().stages, 8);
    EXPECT_GT(bot.GetStats().videosWatched, 0);
    EXPECT_GT(bot.GetStats().advertsClosed, bot.GetStats().videosWatched);
    EXPECT_TRUE(IsTitleShowing());
    // Nothing failed, so nothing was reported.
    EXPECT_TRUE(EventNames().empty()) << EventNames().front();
}

class NoVideoAutoplayTest : public AdvertAutoplayTest {
protected:
    Sdk::Ads::House::HouseAdProfile Profile() const override {
        Sdk::Ads::House::HouseAdProfile profile;
        profile.Of(Sdk::Ads::House::AdFormat::Rewarded).fillRate = 0.0;
        return profile;
    }
};

TEST_F(NoVideoAutoplayTest, StopsWhereTheGameDemandsAVideoThatNeverFills) {
    App::Automation::Autoplay bot({}, input);
    Play(bot);

    ASSERT_TRUE(bot.HasFailed());
    EXPECT_NE(bot.GetFailure().find("offers only the rewarded-video button (nextMovieAdButton) and no video has shown"),
              std::string::npos)
        << bot.GetFailure();
    EXPECT_EQ(bot.GetStats().stages, 3);
    EXPECT_EQ(bot.GetStats().videosWatched, 0);
    EXPECT_TRUE(refs.nextPresenter->GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(bot.Summary(0.0)["autoplay"], "failed");
    // The failed loads were reported.
    const std::vector<std::string> names = EventNames();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.find("_Reward_") != std::string::npos;
    })) << (names.empty() ? "no events" : names.front());
}

TEST_F(AutoplayTest, StopsWhereTheGameDemandsAnAdvertWithNoNetworkToServeIt) {
    // No network installed: nothing ever loads.
    App::Automation::Autoplay bot({}, input);
    Play(bot);

    ASSERT_TRUE(bot.HasFailed());
    EXPECT_NE(bot.GetFailure().find("offers only the rewarded-video button (nextMovieAdButton)"), std::string::npos)
        << bot.GetFailure();
    EXPECT_EQ(bot.GetStats().stages, 3);
    EXPECT_TRUE(refs.nextPresenter->GetGameObject().IsActiveInHierarchy());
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
