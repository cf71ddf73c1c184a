// Adverts that fail often, over run after run: every failed load schedules its retry, so a retry
// that is scheduled twice, or never given up when the slot closes, piles up timers run over run.
// The whole game plays here in one process with the house network failing most loads; the
// timers, coroutines and tweens still waiting at the end of each run must not grow. (The long
// soak with memory sampled over 50 whole runs is bench/soak.sh; this is its short variant, and
// under the sanitized build it is also the leak check of a long session.)
#include "app/ads/HouseAdView.h"
#include "support/AutomationFixture.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/tween/Tween.h"
#include "game/Common/InstalledServices.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Sdk::Ads::House::AdFormat;

// Most loads fail, some with the networks' own error codes, so both the retry after a failure
// and the move to the other network are taken again and again.
Sdk::Ads::House::HouseAdProfile FailingProfile() {
    Sdk::Ads::House::HouseAdProfile profile;
    profile.latencySeconds = 0.5f;
    profile.rewardCountdownSeconds = 2.0f;
    profile.Of(AdFormat::Banner).fillRate = 0.3;
    profile.Of(AdFormat::Banner).directError = 3;
    profile.Of(AdFormat::Rectangle).fillRate = 0.2;
    profile.Of(AdFormat::Rectangle).mediationError = 204;
    profile.Of(AdFormat::Interstitial).fillRate = 0.3;
    profile.Of(AdFormat::Interstitial).directError = 5;
    // The between-stage screen insists on a video; the bot gives up after a few empty presses.
    profile.Of(AdFormat::Rewarded).fillRate = 0.8;
    profile.Of(AdFormat::AppOpen).fillRate = 0.2;
    return profile;
}

class AdSoak : public AutomationTests::GameTest {
protected:
    void SetUp() override {
        services.Install({.mediation = &network, .direct = &network});
        GameTest::SetUp();
        App::BuildHouseAdView(network);
    }
    void TearDown() override {
        GameTest::TearDown();
        services.Remove();
    }

    Sdk::Ads::House::HouseAdNetwork network{FailingProfile(), 99};
    Common::InstalledServices services;
};

struct Waiting {
    std::size_t timers;
    std::size_t coroutines;
    std::size_t tweens;
};

TEST_F(AdSoak, RunAfterRunWithFailingAdvertsLeavesNoPileOfRetries) {
    // Short runs, the advert pacing as shipped: interstitials and the rewarded-video demand
    // come up every few stages.
    remote.Activate({{"AndroidTotalStage", "24"}});
    constexpr int Runs = 6;
    App::Automation::AutoplayOptions options;
    options.missRate = 0.2;
    options.runs = Runs;
    App::Automation::Autoplay bot(options, input);
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);

    std::vector<Waiting> atRunEnd;
    for (int frame = 0; frame < MaxFrames * 40 && !bot.IsFinished(); ++frame) {
        StepFrame(nullptr, &bot);
        if (bot.GetStats().runs > static_cast<int>(atRunEnd.size())) {
            atRunEnd.push_back({runtime.GetScheduler().PendingTimerCount(), runtime.GetScheduler().RunningCoroutineCount(),
                                runtime.GetTweens().ActiveCount()});
        }
    }
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Info);
    ASSERT_FALSE(bot.HasFailed()) << bot.GetFailure();
    ASSERT_EQ(atRunEnd.size(), static_cast<std::size_t>(Runs));

    // What the first two runs leave waiting is what a session needs; later runs may differ by a
    // retry or two in flight, never by a run's worth.
    const auto most = [&](auto field) {
        return std::max(atRunEnd[0].*field, atRunEnd[1].*field);
    };
    for (std::size_t run = 2; run < atRunEnd.size(); ++run) {
        SCOPED_TRACE("after run " + std::to_string(run + 1));
        EXPECT_LE(atRunEnd[run].timers, most(&Waiting::timers) + 3);
        EXPECT_LE(atRunEnd[run].coroutines, most(&Waiting::coroutines) + 2);
        EXPECT_LE(atRunEnd[run].tweens, most(&Waiting::tweens) + 4);
    }
}

} // namespace
