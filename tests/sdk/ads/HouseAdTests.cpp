#include "engine/core/Runtime.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Sdk::Ads;
using House::AdFormat;

TEST(HouseAdProfile, BadProfilesAreRefusedWithTheirReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"{", "not JSON"},
        {"[]", "must be a JSON object"},
        {R"({"latency": -1})", "latency must be"},
        {R"({"banner": {"fillRate": 1.5}})", "banner.fillRate must be"},
        {R"({"rewarded": {"directError": "x"}})", "rewarded.directError must be"},
        {R"({"popup": {}})", "unknown member popup"},
    };
    for (const Case& item : cases) {
        const auto parsed = House::ParseHouseAdProfile(item.text);
        EXPECT_FALSE(parsed.IsOk()) << item.text;
        EXPECT_NE(parsed.Error().find(item.reason), std::string::npos) << item.text << ": " << parsed.Error();
    }
    const auto loaded = House::LoadHouseAdProfile("/nonexistent/ads.json");
    EXPECT_FALSE(loaded.IsOk());
    EXPECT_NE(loaded.Error().find("/nonexistent/ads.json"), std::string::npos);

    const auto parsed = House::ParseHouseAdProfile(R"({"latency": 2, "interstitial": {"mediationError": -1000}})");
    ASSERT_TRUE(parsed.IsOk());
    const auto& profile = parsed.Value();
    EXPECT_FLOAT_EQ(profile.latencySeconds, 2.0f);
    EXPECT_EQ(profile.Of(AdFormat::Interstitial).mediationError, -1000);
    EXPECT_DOUBLE_EQ(profile.Of(AdFormat::Banner).fillRate, 1.0);
}

class HouseNetwork : public ::testing::Test {
protected:
    Engine::Runtime runtime;
};

TEST_F(HouseNetwork, MediationLoadsAfterTheLatencyAndFailsWithTheForcedCode) {
    House::HouseAdProfile profile;
    profile.latencySeconds = 1.0f;
    profile.Of(AdFormat::Banner).mediationError = 204;
    House::HouseAdNetwork network(profile, 1);
    std::vector<int> bannerCodes;
    network.Events().BannerLoadFailed.Subscribe(
        [&](std::string, Mediation::AdError error) { bannerCodes.push_back(error.code); });
    network.CreateBanner("banner", Mediation::BannerPosition::BottomCenter);
    network.LoadInterstitial("inter");
    runtime.Advance(0.5f);
    EXPECT_FALSE(network.IsInterstitialReady("inter"));
    EXPECT_TRUE(bannerCodes.empty());
    runtime.Advance(0.6f);
    EXPECT_TRUE(network.IsInterstitialReady("inter"));
    EXPECT_EQ(bannerCodes, std::vector<int>{204});

    int hidden = 0;
    network.Events().InterstitialHidden.Subscribe([&](std::string) { ++hidden; });
    network.ShowInterstitial("inter");
    EXPECT_FALSE(network.IsInterstitialReady("inter"));
    const auto shown = network.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(network.Close(shown[0].id));
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(network.GetShown().empty());
}

TEST_F(HouseNetwork, ARewardedVideoClosesWithItsRewardOnlyAfterItsCountdown) {
    House::HouseAdProfile profile;
    profile.latencySeconds = 0.1f;
    profile.rewardCountdownSeconds = 3.0f;
    House::HouseAdNetwork network(profile, 1);
    std::vector<std::string> events;
    network.Events().RewardReceived.Subscribe([&](std::string) { events.push_back("reward"); });
    network.Events().RewardedHidden.Subscribe([&](std::string) { events.push_back("hidden"); });
    network.LoadRewarded("video");
    runtime.Advance(0.2f);
    network.ShowRewarded("video");
    const std::uint64_t id = network.GetShown().at(0).id;
    runtime.Advance(1.0f);
    EXPECT_FALSE(network.GetShown().at(0).isClosable);
    EXPECT_FALSE(network.Close(id));
    EXPECT_TRUE(events.empty());
    runtime.Advance(2.1f);
    EXPECT_TRUE(network.Close(id));
    EXPECT_EQ(events, (std::vector<std::string>{"reward", "hidden"}));
}

struct RecordingListener final : Direct::LoadListener, Direct::ViewEventListener {
    std::vector<std::string> calls;
    void OnFiveAdLoad(Direct::Ad&) override { calls.push_back("load"); }
    void OnFiveAdLoadError(Direct::Ad&, Direct::ErrorCode code) override {
        calls.push_back("loadError " + std::to_string(static_cast<int>(code)));
    }
    void OnFiveAdViewError(Direct::Ad&, Direct::ErrorCode) override { calls.push_back("viewError"); }
    void OnFiveAdClick(Direct::Ad&) override { calls.push_back("click"); }
    void OnFiveAdClose(Direct::Ad&) override { calls.push_back("close"); }
    void OnFiveAdStart(Direct::Ad&) override { calls.push_back("start"); }
    void OnFiveAdPause(Direct::Ad&) override { calls.push_back("pause"); }
    void OnFiveAdResume(Direct::Ad&) override { calls.push_back("resume"); }
    void OnFiveAdViewThrough(Direct::Ad&) override { calls.push_back("viewThrough"); }
    void OnFiveAdReplay(Direct::Ad&) override { calls.push_back("replay"); }
    void OnFiveAdImpression(Direct::Ad&) override { calls.push_back("impression"); }
};

TEST_F(HouseNetwork, DirectAdvertsAnswerTheirListenersAndADestroyedOneNever) {
    House::HouseAdProfile profile;
    profile.latencySeconds = 0.2f;
    profile.Of(AdFormat::Interstitial).directError = static_cast<int>(Direct::ErrorCode::NoAd);
    House::HouseAdNetwork network(profile, 1);
    RecordingListener listener;

    auto banner = network.CreateLayoutAd("100001", 320);
    banner->SetLoadListener(&listener);
    banner->SetViewEventListener(&listener);
    banner->LoadAdAsync();
    auto inter = network.CreateInterstitial("100002");
    inter->SetLoadListener(&listener);
    inter->LoadAdAsync();
    auto gone = network.CreateRewarded("100003");
    gone->SetLoadListener(&listener);
    gone->LoadAdAsync();
    gone.reset();
    runtime.Advance(0.3f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"load", "loadError 2"}));
    EXPECT_EQ(banner->GetState(), Direct::AdState::Loaded);

    banner->AddAt(10, 20);
    const auto shown = network.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, 10);
    EXPECT_EQ(shown[0].y, 20);
    EXPECT_EQ(shown[0].width, 320);
    banner->Remove();
    EXPECT_TRUE(network.GetShown().empty());
}

} // namespace
