// The launch: network check with its retry dialog, the settle wait, the fetch, the draw of the
// ad networks, the ad manager's start-up, the cover and the hand-over to the title.
#include "support/FlowTestSupport.h"

#include "engine/core/Scene.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Splash/SplashPresenter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace SplashTests {
namespace {

using Common::GlobalParams;
constexpr float Frame = FlowTests::FlowGame::FrameSeconds;

// A fetch that fails while the device is offline and succeeds once it is back, as a real one
// does; it counts the fetches asked for.
class CountingRemoteConfig final : public Sdk::RemoteConfig::RemoteConfigService {
public:
    TestSupport::ScriptedRemoteConfig values;
    Engine::Device* device = nullptr;
    int fetches = 0;

    void Fetch(std::chrono::seconds, Sdk::RemoteConfig::FetchCompletion done) override {
        ++fetches;
        const bool online = device && device->GetReachability() != Engine::Reachability::NotReachable;
        done(online ? Sdk::RemoteConfig::FetchOutcome::Completed : Sdk::RemoteConfig::FetchOutcome::Faulted);
    }
    void SetDefaults(const Sdk::RemoteConfig::Defaults&) override {}
    void Activate(Sdk::RemoteConfig::FetchedValues fetched) override { values.Activate(std::move(fetched)); }
    std::optional<std::string> GetString(std::string_view key) const override { return values.GetString(key); }
    std::optional<std::int64_t> GetLong(std::string_view key) const override { return values.GetLong(key); }
    std::optional<bool> GetBool(std::string_view key) const override { return values.GetBool(key); }
};

class Launch : public ::testing::Test {
protected:
    Launch() {
        remote.device = &game.runtime.GetDevice();
        // No launch advert: the ad manager's start-up is its own waits alone.
        remote.values.values[Common::FBConfigKey::MaxAppOpen] = "";
        game.services.Install({.remoteConfig = &remote});
    }
    ~Launch() override { Common::Velmo::FBConfigUtility::IsFetchError = false; }

    void Build() {
        game.BuildScene();
        splash = game.refs.splashPresenter;
        ASSERT_NE(splash, nullptr);
    }

    // Steps until `done` holds; the game time it took. Fails past `limit` seconds.
    template <typename Done>
    double StepUntil(Done done, double limit = 20.0) {
        const double start = Time();
        while (!done()) {
            if (Time() - start > limit) {
                ADD_FAILURE() << "not reached within " << limit << " s";
                return limit;
            }
            game.runtime.Step(Frame);
        }
        return Time() - start;
    }

    double Time() { return game.runtime.GetTime().GetTime(); }
    bool TitleShown() const { return game.refs.titlePresenter->GetGameObject().IsActiveInHierarchy(); }
    bool SplashGone() { return Engine::GetScene().FindObject("SplashPresenter") == nullptr; }
    bool RetryDialogShown() const {
        const Dialog::DialogPresenter* dialog = game.refs.dialogPresenter;
        return dialog->GetGameObject().IsActiveInHierarchy() && dialog->errorDialog->IsActiveInHierarchy() &&
               dialog->retryButton->GetGameObject().IsActiveInHierarchy();
    }
    void SetOnline(bool online) {
        game.runtime.GetDevice().SetReachability(online ? Engine::Reachability::ViaLocalArea
                                                        : Engine::Reachability::NotReachable);
    }

    // Before the game: the scene asks it for values until the end.
    CountingRemoteConfig remote;
    FlowTests::FlowGame game{"", false};
    Splash::SplashPresenter* splash = nullptr;
};

TEST_F(Launch, OnlineItWalksEveryWaitAndHandsOverToTheTitleOnce) {
    SetOnline(true);
    Build();
    Common::Velmo::AdManager& ads = *game.refs.adManager;
    // Created with the screen: the game steps at 30 frames a second from here on.
    EXPECT_EQ(game.runtime.GetTime().GetTargetFrameRate(), Splash::SplashPresenter::TargetFrameRate);
    EXPECT_TRUE(splash->GetGameObject().IsActiveInHierarchy());
    EXPECT_FALSE(TitleShown());

    const double settled = StepUntil([&] { return splash->CanTransition(); });
    EXPECT_NEAR(settled, Splash::SplashPresenter::SettleSeconds, 2 * Frame);
    EXPECT_FALSE(ads.NowInitialize()) << "the ad manager starts only after the settle wait";

    StepUntil([&] { return ads.NowInitialize(); });
    const double adsStarted = Time();
    StepUntil([&] { return ads.IsInitializeEnd(); });
    // The ad manager's own waits: 50 ms, then 200 ms twice.
    EXPECT_GE(Time() - adsStarted, 0.45 - 1e-3);
    const double covering = Time();
    StepUntil([&] { return TitleShown(); });
    EXPECT_NEAR(Time() - covering, Splash::SplashPresenter::CoverSeconds, 3 * Frame);

    game.runtime.Step(Frame);
    EXPECT_TRUE(SplashGone());
    EXPECT_EQ(Base::BasePresenter::Instance()->GetSplashPresenter(), nullptr)
        << "the tracking dialog must not reach a destroyed screen";
    EXPECT_FALSE(game.refs.dialogPresenter->GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(remote.fetches, 1);
    EXPECT_FALSE(Common::Velmo::FBConfigUtility::IsFetchError);
}

TEST_F(Launch, OfflineItAsksForTheNetworkUntilItIsBackAndThenFetchesAgain) {
    SetOnline(false);
    Build();
    game.runtime.Step(Frame);
    EXPECT_TRUE(RetryDialogShown());
    EXPECT_TRUE(splash->IsShowConnectionErrorDialog());
    // The fetch at start-up failed for want of a network; that failure is kept.
    EXPECT_TRUE(Common::Velmo::FBConfigUtility::IsFetchError);

    for (int i = 0; i < 30; ++i) {
        game.runtime.Step(Frame);
    }
    EXPECT_TRUE(RetryDialogShown());
    EXPECT_FALSE(splash->CanTransition());
    EXPECT_FALSE(game.refs.adManager->NowInitialize());

    // Back online, nobody presses retry: the next check passes within 0.1 s and the launch
    // goes on under the dialog with a fresh fetch.
    SetOnline(true);
    const double resumed = StepUntil([&] { return GlobalParams::FetchFirebaseRemoteConfig.load() && remote.fetches == 2; });
    EXPECT_LE(resumed, Splash::SplashPresenter::NetworkRetrySeconds + 2 * Frame);
    StepUntil([&] { return TitleShown(); });
    EXPECT_EQ(remote.fetches, 2);
    EXPECT_TRUE(Common::Velmo::FBConfigUtility::IsFetchError) << "the offline fetch did fail";
}

TEST_F(Launch, TheNetworksAreDrawnOnceForTheLaunch) {
    // Every slot to the direct network: a second draw would put the marks below back.
    for (const std::string* key : {&Common::FBConfigKey::MaxBannerRate, &Common::FBConfigKey::MaxRectangleRate,
                                   &Common::FBConfigKey::MaxMovieAdRate, &Common::FBConfigKey::MaxInterstitialRate}) {
        remote.values.values[*key] = "0";
    }
    SetOnline(true);
    Build();
    StepUntil([&] { return game.refs.adManager->NowInitialize(); });
    EXPECT_FALSE(GlobalParams::IsShowBannerMax);
    GlobalParams::IsShowBannerMax = true;
    StepUntil([&] { return TitleShown(); });
    EXPECT_TRUE(GlobalParams::IsShowBannerMax);
}

struct DrawCase {
    std::array<int, 4> rates;
    std::array<bool, 4> mediation;
};

TEST(SplashDraw, EachSlotGoesToTheMediationNetworkByItsRate) {
    const std::array<DrawCase, 3> cases{{
        {{0, 0, 0, 0}, {false, false, false, false}},
        {{100, 100, 100, 100}, {true, true, true, true}},
        {{100, 0, 150, -5}, {true, false, true, false}},
    }};
    const std::array<const std::string*, 4> keys{&Common::FBConfigKey::MaxBannerRate, &Common::FBConfigKey::MaxRectangleRate,
                                                 &Common::FBConfigKey::MaxMovieAdRate,
                                                 &Common::FBConfigKey::MaxInterstitialRate};
    for (const DrawCase& row : cases) {
        Engine::Runtime runtime({.seed = 3});
        TestSupport::ScriptedRemoteConfig remote;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            remote.values[*keys[i]] = std::to_string(row.rates[i]);
        }
        Common::InstalledServices services({.remoteConfig = &remote});
        Splash::SplashPresenter::DrawAdNetworks();
        const std::array<bool, 4> drawn{GlobalParams::IsShowBannerMax, GlobalParams::IsShowRectangleMax,
                                        GlobalParams::IsShowMovieAdMax, GlobalParams::IsShowInterstitialMax};
        EXPECT_EQ(drawn, row.mediation) << row.rates[0] << "," << row.rates[1] << "," << row.rates[2] << ","
                                        << row.rates[3];
        GlobalParams::ResetForTests();
    }
}

TEST(SplashDraw, HalfTheLaunchesGiveTheMediationNetworkAtFifty) {
    Engine::Runtime runtime({.seed = 11});
    Common::Velmo::FBConfigUtility::SetService(nullptr);
    int mediation = 0;
    constexpr int Launches = 2000;
    for (int i = 0; i < Launches; ++i) {
        Splash::SplashPresenter::DrawAdNetworks();
        mediation += GlobalParams::IsShowBannerMax ? 1 : 0;
    }
    // The built-in rate is 50: well inside 45..55 % for 2000 draws.
    EXPECT_NEAR(mediation, Launches / 2, Launches / 20);
    GlobalParams::ResetForTests();
}

} // namespace
} // namespace SplashTests
