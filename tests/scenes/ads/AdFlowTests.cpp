// The screens with adverts that really come and go: the house network behind both network
// interfaces, the real ad manager between it and the screens, launched through the startup
// screen. Each case runs once with every slot on the mediation network and once on the direct
// one, since the two take different paths through the ad manager.
#include "support/FlowTestSupport.h"

#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Next/NextPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/ads/house/HouseAdNetwork.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace AdFlowTests {
namespace {

using Common::FBConfigKey;
using Common::PrefsKey;
using FlowTests::IsShown;
using Sdk::Ads::House::AdFormat;
using Sdk::Ads::House::HouseAdNetwork;
using Sdk::Ads::House::HouseAdProfile;
using Sdk::Ads::House::ShownAd;

constexpr float Frame = FlowTests::FlowGame::FrameSeconds;

enum class Network { Mediation, Direct };

std::string NameOf(const ::testing::TestParamInfo<Network>& info) {
    return info.param == Network::Mediation ? "Mediation" : "Direct";
}

HouseAdProfile QuickProfile() {
    HouseAdProfile profile;
    profile.latencySeconds = 0.1f;
    profile.rewardCountdownSeconds = 3.0f;
    return profile;
}

class AdFlow : public ::testing::TestWithParam<Network> {
protected:
    AdFlow() : house(QuickProfile(), 5) {
        const std::string rate = GetParam() == Network::Mediation ? "100" : "0";
        for (const std::string* key : {&FBConfigKey::MaxBannerRate, &FBConfigKey::MaxRectangleRate,
                                       &FBConfigKey::MaxMovieAdRate, &FBConfigKey::MaxInterstitialRate}) {
            game.remote.values[*key] = rate;
        }
        // No launch advert: these cases start at the title.
        game.remote.values[FBConfigKey::MaxAppOpen] = "";
        services.Install({.mediation = &house, .direct = &house});
    }

    void Launch() {
        game.Build();
        // Time for the first requests to load.
        game.runtime.Advance(1.0f);
    }

    Common::Velmo::AdManager& Ads() { return *game.refs.adManager; }
    Next::NextPresenter& Next() { return *game.refs.nextPresenter; }
    bool Muted() { return Common::Velmo::SoundManager::Instance()->volume.mute; }

    std::optional<ShownAd> FullScreen(AdFormat format) {
        for (const ShownAd& ad : house.GetShown()) {
            if (ad.format == format) {
                return ad;
            }
        }
        return std::nullopt;
    }

    // A visit of the between-stage screen, as the confirm screen hands over after a clear.
    void Visit() {
        Common::GlobalParams::StageNumber = 4;
        Next().Show();
        game.Frames(1);
    }
    void CloseAndSettle(const ShownAd& ad) {
        ASSERT_TRUE(house.Close(ad.id)) << "the advert would not close";
        game.runtime.Advance(0.5f);
    }

    FlowTests::FlowGame game{"", false};
    HouseAdNetwork house;
    Common::InstalledServices services;
};

TEST_P(AdFlow, FillingAdvertsShowAnInterstitialEveryNthVisitWithTheMusicMuted) {
    game.remote.values[FBConfigKey::InterstitialNum] = "3";
    game.remote.values[FBConfigKey::MovieAdNum] = "100";
    Launch();
    ASSERT_TRUE(Ads().IsInitializeEnd());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        Visit();
        Visit();
        EXPECT_FALSE(FullScreen(AdFormat::Interstitial)) << "not due before the third visit";
        ASSERT_TRUE(Ads().CanShowInterstitial());
        Visit();
        const std::optional<ShownAd> shown = FullScreen(AdFormat::Interstitial);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(Muted());
        EXPECT_EQ(Next().GetAdPacing().interstitialCount, 0);
        CloseAndSettle(*shown);
        EXPECT_FALSE(Muted()) << "the player's own choice (sound on) comes back";
        // The next one is asked for as this one closes.
        EXPECT_TRUE(Ads().CanShowInterstitial());
    }
}

TEST_P(AdFlow, InterstitialsThatNeverLoadForceTheVideoOnTheThirdMiss) {
    HouseAdProfile failing = QuickProfile();
    // A network error on both networks: the slot stays where it is and the failures count.
    failing.Of(AdFormat::Interstitial).mediationError = -1000;
    failing.Of(AdFormat::Interstitial).directError = 1;
    house.SetProfile(failing);
    game.remote.values[FBConfigKey::InterstitialNum] = "1";
    game.remote.values[FBConfigKey::MovieAdNum] = "100";
    Launch();
    for (int visit = 1; visit <= 3; ++visit) {
        Visit();
    }
    EXPECT_FALSE(FullScreen(AdFormat::Interstitial));
    EXPECT_EQ(Next().GetAdPacing().interstitialErrorCount, 3);
    EXPECT_TRUE(IsShown(Next().nextMovieAdButton));
    EXPECT_FALSE(IsShown(Next().nextButton));
}

TEST_P(AdFlow, TheRewardedVideoLetsThePlayerOnOnlyOnceItHasPlayed) {
    game.remote.values[FBConfigKey::InterstitialNum] = "100";
    game.remote.values[FBConfigKey::MovieAdNum] = "3";
    Launch();
    game.Settings().SetInt(PrefsKey::MovieAdCount, 5);
    Visit();
    ASSERT_TRUE(IsShown(Next().nextMovieAdButton));
    ASSERT_TRUE(Ads().IsLoadedVideoAd());

    game.Tap(*Next().nextMovieAdButton);
    const std::optional<ShownAd> video = FullScreen(AdFormat::Rewarded);
    ASSERT_TRUE(video);
    EXPECT_FALSE(house.Close(video->id)) << "no close before the countdown has run";
    game.runtime.Advance(QuickProfile().rewardCountdownSeconds + 0.1f);
    CloseAndSettle(*video);

    EXPECT_EQ(game.Settings().GetInt(PrefsKey::MovieAdCount), 0);
    EXPECT_TRUE(IsShown(Next().nextButton));
    EXPECT_FALSE(IsShown(Next().nextMovieAdButton));
    EXPECT_FALSE(Muted());
    // The next video is on its way for the next demand.
    EXPECT_TRUE(Ads().IsLoadedVideoAd());
}

TEST_P(AdFlow, ThePointsPortalOpensOnlyAfterTheInterstitialHasClosed) {
    Launch();
    Title::TitlePresenter& title = *game.refs.titlePresenter;
    ASSERT_TRUE(IsShown(title.rakutenButton));
    ASSERT_TRUE(Ads().CanShowInterstitial());
    game.Tap(*title.rakutenButton);
    const std::optional<ShownAd> shown = FullScreen(AdFormat::Interstitial);
    ASSERT_TRUE(shown);
    EXPECT_EQ(game.reward.portalOpens, 0);
    CloseAndSettle(*shown);
    EXPECT_EQ(game.reward.portalOpens, 1);
}

TEST_P(AdFlow, WithNoInterstitialReadyThePortalOpensAtOnce) {
    HouseAdProfile empty = QuickProfile();
    empty.Of(AdFormat::Interstitial).fillRate = 0.0;
    house.SetProfile(empty);
    Launch();
    Title::TitlePresenter& title = *game.refs.titlePresenter;
    ASSERT_FALSE(Ads().CanShowInterstitial());
    game.Tap(*title.rakutenButton);
    EXPECT_FALSE(FullScreen(AdFormat::Interstitial));
    EXPECT_EQ(game.reward.portalOpens, 1);
}

INSTANTIATE_TEST_SUITE_P(BothNetworks, AdFlow, ::testing::Values(Network::Mediation, Network::Direct), NameOf);

} // namespace
} // namespace AdFlowTests
