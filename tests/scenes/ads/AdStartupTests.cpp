// Start-up of both networks: the waits, the launch advert, one run of the start-up step at a
// time, and a step that failed running again.
#include "support/AdFixture.h"

#include "game/Common/Consts.h"

#include <stdexcept>

namespace AdTests {
namespace {

using Engine::LogLevel;

class AdStartup : public AdFixture {};

TEST_F(AdStartup, InitStartsTheDirectNetworkOnceWithItsConfiguration) {
    remote.values[FBConfigKey::TestAd] = "true";
    EXPECT_FALSE(ads->NowInitialize());
    ads->Init();
    ads->Init();
    EXPECT_TRUE(ads->NowInitialize());
    runtime.Advance(1.0f);
    ads->Init();
    runtime.Advance(1.0f);

    ASSERT_EQ(net.direct.initializeCalls.size(), 1u);
    const auto& call = net.direct.initializeCalls[0];
    EXPECT_EQ(call.config.appId, "12345678");
    EXPECT_EQ(call.config.formats, std::set<Sdk::Ads::Direct::Format>{Sdk::Ads::Direct::Format::CustomLayout});
    EXPECT_TRUE(call.config.isTest);
    EXPECT_EQ(call.ownerName, "AdManager");
    EXPECT_EQ(net.mediation.CallsOf("SetSdkKey"), std::vector<std::string>{"SetSdkKey " + std::string(Common::Consts::MaxSdkKey)});
    EXPECT_EQ(net.mediation.Count("Initialize"), 1);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    EXPECT_TRUE(ads->CompletedInitialTracking());
}

// Without a launch advert: 50 ms, then the start-up step's 200 + 200 ms, and 200 ms more when
// the direct network serves the rectangles (whose first request waits a further 100 ms).
class AdStartupTimeline : public AdFixture {
protected:
    void ExpectTimeline(bool rectangleOnMediation, float endSeconds) {
        SetFlags({.rectangle = rectangleOnMediation});
        ads->Init();
        runtime.Step(0.04f);
        EXPECT_EQ(net.mediation.Count("SetSdkKey"), 0);
        runtime.Step(0.01f);
        EXPECT_EQ(net.mediation.Count("SetSdkKey"), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "OpenAdのIDがないため、起動時広告をスキップ"));
        EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
        EXPECT_EQ(net.direct.CountOf(Kind::Layout), 1);
        EXPECT_EQ(net.mediation.Count("CreateRectangle"), rectangleOnMediation ? 2 : 0);
        EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 0);

        runtime.Step(0.19f);
        EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 0);
        runtime.Step(0.01f);
        EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
        runtime.Step(0.2f);
        EXPECT_EQ(net.mediation.Count("LoadRewarded"), 1);

        runtime.Step(endSeconds - 0.45f - 0.01f);
        EXPECT_EQ(ads->IsInitializeEnd(), rectangleOnMediation);
        runtime.Step(0.01f);
        EXPECT_TRUE(ads->IsInitializeEnd());
        EXPECT_EQ(net.direct.CountOf(Kind::Layout), 1);
        // The first direct rectangle follows 100 ms after start-up.
        runtime.Step(0.1f);
        EXPECT_EQ(net.direct.CountOf(Kind::Layout), rectangleOnMediation ? 1 : 2);
    }
};

TEST_F(AdStartupTimeline, RectanglesOnTheMediationNetworkEndAfter450Ms) { ExpectTimeline(true, 0.45f); }

TEST_F(AdStartupTimeline, RectanglesOnTheDirectNetworkEndAfter650Ms) { ExpectTimeline(false, 0.65f); }

class AdLaunchAdvert : public AdFixture {
protected:
    AdLaunchAdvert() { remote.values[FBConfigKey::MaxAppOpen] = MaxAppOpen; }

    // Init and the 50 ms to the mediation network's start.
    void BeginLaunch() {
        SetFlags({});
        ads->Init();
        runtime.Advance(0.1f);
        ASSERT_EQ(net.mediation.Count("Initialize"), 1);
    }
};

TEST_F(AdLaunchAdvert, ShownWhenLoadedDuringStartUpWhichGoesOnOnceItIsDismissed) {
    BeginLaunch();
    EXPECT_EQ(net.mediation.Count("LoadAppOpen"), 0);
    net.mediation.FireSdkInitialized();
    EXPECT_EQ(net.mediation.CallsOf("LoadAppOpen"), std::vector<std::string>{"LoadAppOpen " + MaxAppOpen});

    // Loaded but not ready yet: asked for again.
    net.mediation.FireAppOpenLoaded(MaxAppOpen);
    EXPECT_EQ(net.mediation.Count("LoadAppOpen"), 2);
    EXPECT_EQ(net.mediation.Count("ShowAppOpen"), 0);
    net.mediation.ready.insert(MaxAppOpen);
    net.mediation.FireAppOpenLoaded(MaxAppOpen);
    EXPECT_EQ(net.mediation.Count("ShowAppOpen"), 1);
    // The launch advert keeps the music as it is.
    EXPECT_FALSE(IsMusicMuted());

    runtime.Advance(3.0f);
    EXPECT_FALSE(ads->IsInitializeEnd());
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 0);
    net.mediation.FireAppOpenHidden(MaxAppOpen);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    runtime.Advance(0.5f);
    EXPECT_TRUE(ads->IsInitializeEnd());

    // Too late now: a launch advert loaded after start-up is not shown.
    net.mediation.ready.insert(MaxAppOpen);
    net.mediation.FireAppOpenLoaded(MaxAppOpen);
    EXPECT_EQ(net.mediation.Count("ShowAppOpen"), 1);
    EXPECT_EQ(net.mediation.Count("IsAppOpenReady"), 2);
    // The 10 s timer finds start-up done.
    runtime.Advance(10.0f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
}

TEST_F(AdLaunchAdvert, ALoadFailureIsReportedAndStartUpGoesOnAtOnce) {
    BeginLaunch();
    net.mediation.FireAppOpenLoadFailed(MaxAppOpen, {204, "m"});
    EXPECT_EQ(Warnings(), std::vector<std::string>{"MaxAppOpen: OnAdLoadFailedEvent NoFill"});
    EXPECT_EQ(net.analytics.events, std::vector<std::string>{"MAX_AppOpen_NoFill"});
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    runtime.Advance(0.5f);
    EXPECT_TRUE(ads->IsInitializeEnd());
}

TEST_F(AdLaunchAdvert, ADisplayFailureIsReportedAndStartUpGoesOnAtOnce) {
    BeginLaunch();
    net.mediation.FireAppOpenDisplayFailed(MaxAppOpen, {-23, "m"});
    EXPECT_EQ(Warnings(), std::vector<std::string>{"MaxAppOpen: OnAdDisplayFailedEvent FullscreenAdAlreadyShowing"});
    EXPECT_EQ(net.analytics.events, std::vector<std::string>{"MAX_AppOpen_FullscreenAdAlreadyShowing"});
    runtime.Advance(0.5f);
    EXPECT_TRUE(ads->IsInitializeEnd());
}

TEST_F(AdLaunchAdvert, TheTenSecondTimerEndsStartUpBehindAnAdvertStillOnScreen) {
    BeginLaunch();
    net.mediation.FireSdkInitialized();
    net.mediation.ready.insert(MaxAppOpen);
    net.mediation.FireAppOpenLoaded(MaxAppOpen);
    ASSERT_EQ(net.mediation.Count("ShowAppOpen"), 1);

    // The timer started 50 ms after Init.
    runtime.Advance(9.9f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 0);
    runtime.Advance(0.1f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    runtime.Advance(0.5f);
    EXPECT_TRUE(ads->IsInitializeEnd());

    net.mediation.FireAppOpenHidden(MaxAppOpen);
    runtime.Advance(1.0f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
}

// The advert dismissed just before the 10 s timer: the timer finds the step under way and
// leaves it alone, so the streams are connected once and a reward is paid once.
TEST_F(AdLaunchAdvert, TheTimerDuringARunningStartUpStepDoesNotStartASecondOne) {
    BeginLaunch();
    runtime.Advance(9.85f);
    net.mediation.FireAppOpenHidden(MaxAppOpen);
    runtime.Advance(1.0f);
    ASSERT_TRUE(ads->IsInitializeEnd());
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
    EXPECT_EQ(net.mediation.Count("LoadRewarded"), 1);

    int rewards = 0;
    net.mediation.ready.insert(MaxMovie);
    ads->ShowRewardVideo([&] { ++rewards; });
    net.mediation.FireRewardReceived(MaxMovie);
    EXPECT_EQ(rewards, 1);
    net.mediation.FireBannerLoadFailed(MaxBanner, {-1000, "m"});
    EXPECT_EQ(net.analytics.events.size(), 1u);
}

// A direct network that fails its first advert of one kind, the way a broken SDK call would.
class FailingOnceDirect final : public Sdk::Ads::Direct::DirectNetwork {
public:
    FailingOnceDirect(TestSupport::ScriptedDirect& inner, Kind failing) : direct(inner), kind(failing) {}
    void Initialize(const Sdk::Ads::Direct::DirectConfig& config, Engine::GameObject& owner) override {
        direct.Initialize(config, owner);
    }
    std::unique_ptr<Sdk::Ads::Direct::LayoutAd> CreateLayoutAd(const std::string& slotId, int width) override {
        FailOnce(Kind::Layout);
        return direct.CreateLayoutAd(slotId, width);
    }
    std::unique_ptr<Sdk::Ads::Direct::InterstitialAd> CreateInterstitial(const std::string& slotId) override {
        FailOnce(Kind::Interstitial);
        return direct.CreateInterstitial(slotId);
    }
    std::unique_ptr<Sdk::Ads::Direct::RewardedAd> CreateRewarded(const std::string& slotId) override {
        FailOnce(Kind::Rewarded);
        return direct.CreateRewarded(slotId);
    }

private:
    void FailOnce(Kind asked) {
        if (asked == kind && !failed) {
            failed = true;
            throw std::runtime_error("no advert today");
        }
    }

    TestSupport::ScriptedDirect& direct;
    Kind kind;
    bool failed = false;
};

TEST_F(AdLaunchAdvert, AStartUpStepThatFailedRunsAgainOnTheNextTriggerWithHandlersOnce) {
    FailingOnceDirect failing(net.direct, Kind::Layout);
    Sdk::Ads::SetNetworks(&net.mediation, &failing);
    BeginLaunch();
    net.mediation.FireAppOpenLoadFailed(MaxAppOpen, {204, "m"});
    runtime.Advance(1.0f);
    EXPECT_FALSE(ads->IsInitializeEnd());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no advert today"));

    runtime.Advance(9.5f);
    ASSERT_TRUE(ads->IsInitializeEnd());
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 2);
    net.analytics.events.clear();
    net.mediation.FireBannerLoadFailed(MaxBanner, {-1000, "m"});
    EXPECT_EQ(net.analytics.events, std::vector<std::string>{"MAX_Banner_NetworkError m"});
    Sdk::Ads::SetNetworks(&net.mediation, &net.direct);
}

// The launch advert fails while the run its dismissal started is still waiting, and that run
// then faults: the trigger it had kept starts a new run at once, without the 10 s timer.
TEST_F(AdLaunchAdvert, ATriggerDuringARunThatFailsStartsANewRunNeverTwoAtOnce) {
    FailingOnceDirect failing(net.direct, Kind::Interstitial);
    Sdk::Ads::SetNetworks(&net.mediation, &failing);
    SetFlags({.interstitial = false});
    ads->Init();
    runtime.Advance(0.1f);
    net.mediation.FireAppOpenHidden(MaxAppOpen);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1);
    runtime.Advance(0.1f);
    net.mediation.FireAppOpenLoadFailed(MaxAppOpen, {204, "m"});
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 1) << "never two runs at once";
    // The first run asks for its interstitial 200 ms in and faults.
    runtime.Advance(0.15f);
    ASSERT_TRUE(log.Contains(LogLevel::Error, "no advert today"));
    runtime.Advance(1.0f);
    EXPECT_TRUE(ads->IsInitializeEnd());
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 2);
    EXPECT_EQ(net.direct.CountOf(Kind::Interstitial), 1);

    // The streams are connected once: a reward is paid once.
    int rewards = 0;
    net.mediation.ready.insert(MaxMovie);
    ads->ShowRewardVideo([&] { ++rewards; });
    net.mediation.FireRewardReceived(MaxMovie);
    EXPECT_EQ(rewards, 1);
    runtime.Advance(10.0f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), 2);
    Sdk::Ads::SetNetworks(&net.mediation, &net.direct);
}

// Emissions before the streams are connected reach nobody: an interstitial hidden while the
// start-up step waits asks for no interstitial.
TEST_F(AdStartup, AnEmissionBeforeTheStreamsAreConnectedIsLost) {
    SetFlags({});
    ads->Init();
    runtime.Step(0.05f);
    runtime.Step(0.05f);
    net.mediation.FireInterstitialHidden(MaxInterstitial);
    runtime.Step(0.14f);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 0);
    runtime.Step(0.01f);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
    runtime.Advance(1.0f);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
}

TEST_F(AdStartup, NothingReachesAnAdManagerThatIsGone) {
    StartUp({.banner = false});
    net.mediation.FireBannerLoadFailed(MaxBanner, {204, "m"});
    auto banner = Latest(Kind::Layout);
    net.direct.FireLoadError(*banner, DirectCode::NetworkError);
    const int banners = net.mediation.Count("CreateBanner");
    ads->GetGameObject().Destroy();
    runtime.Step(0.1f);

    runtime.Advance(6.0f);
    net.mediation.FireBannerLoadFailed(MaxBanner, {204, "m"});
    net.mediation.FireRewardReceived(MaxMovie);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), banners);
    EXPECT_EQ(net.analytics.events.size(), 2u);
    EXPECT_TRUE(banner->destroyed);
}

} // namespace
} // namespace AdTests
