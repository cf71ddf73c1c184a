// Interstitials and rewarded videos: readiness, showing with the music muted, the actions run
// after them, the next request, and the fallbacks when nothing is ready.
#include "support/AdFixture.h"

#include "engine/settings/SettingsStore.h"
#include "game/Common/PrefsKey.h"

namespace AdTests {
namespace {

// Tests drive the manager by hand: StartUp picks the network for each format (false means the
// direct one), Fire calls play the network's events, and the recorded calls and adverts show what
// was asked for. GlobalParams flags can move a format to the other network afterwards.
class AdFullScreen : public AdFixture {
protected:
    void SetSavedMute(bool mute) { runtime.GetSettings().SetInt(Common::PrefsKey::IsMute, mute ? 1 : 0); }
};

TEST_F(AdFullScreen, AMediationInterstitialMutesTheMusicAndItsEndRunsThePortalOnce) {
    StartUp();
    // With the saved choice on mute, music still muted after the close shows that the end restores
    // the setting instead of simply unmuting. The second showing, with the choice off, covers the
    // opposite case.
    SetSavedMute(true);
    int opened = 0;
    net.mediation.ready.insert(MaxInterstitial);
    ASSERT_TRUE(ads->CanShowInterstitial());
    ads->ShowRakutenInterstitial([&] { ++opened; });
    EXPECT_EQ(net.mediation.Count("ShowInterstitial"), 1);
    EXPECT_TRUE(IsMusicMuted());
    EXPECT_EQ(opened, 0);

    // Start-up has already asked for an interstitial, so the log is emptied to leave only the
    // request made by the close.
    net.mediation.calls.clear();
    net.mediation.FireInterstitialHidden(MaxInterstitial);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(IsMusicMuted());
    EXPECT_EQ(net.mediation.CallsOf("LoadInterstitial"), std::vector<std::string>{"LoadInterstitial " + MaxInterstitial});

    // The player's own choice comes back; the portal is not opened twice.
    SetSavedMute(false);
    net.mediation.ready.insert(MaxInterstitial);
    // Shown without an action of its own: opened staying at 1 proves the first action was let go
    // after its run.
    ads->ShowInterstitial();
    EXPECT_TRUE(IsMusicMuted());
    net.mediation.FireInterstitialHidden(MaxInterstitial);
    EXPECT_FALSE(IsMusicMuted());
    EXPECT_EQ(opened, 1);
}

// Nothing ready: nothing shown, the portal waits, the slot moves and asks the other network,
// with the next id of the list.
TEST_F(AdFullScreen, AnInterstitialNotReadyMovesTheSlotAndThePortalWaitsForTheNextOne) {
    StartUp({.interstitial = false});
    const auto first = Latest(Kind::Interstitial);
    ASSERT_TRUE(first);
    // Start-up requested a direct advert; flipping the flag now points the show at the mediation
    // network, where nothing is ready.
    GlobalParams::IsShowInterstitialMax = true;
    int opened = 0;
    ads->ShowRakutenInterstitial([&] { ++opened; });
    EXPECT_EQ(net.mediation.Count("ShowInterstitial"), 0);
    EXPECT_FALSE(GlobalParams::IsShowInterstitialMax);
    const auto second = Latest(Kind::Interstitial);
    ASSERT_NE(second, first);
    EXPECT_NE(second->slotId, first->slotId);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(IsMusicMuted());

    net.direct.FireLoad(*second);
    ASSERT_TRUE(ads->CanShowInterstitial());
    // This call passes no action, so the one run at the close is the action kept from the failed
    // show above.
    ads->ShowInterstitial();
    EXPECT_EQ(second->shows, 1);
    EXPECT_TRUE(IsMusicMuted());
    net.direct.FireClose(*second);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(IsMusicMuted());
    // The next one, and back to the first id of the two.
    EXPECT_EQ(Latest(Kind::Interstitial)->slotId, first->slotId);

    // On the direct network with nothing loaded: over to the mediation network.
    ads->ShowInterstitial();
    EXPECT_TRUE(GlobalParams::IsShowInterstitialMax);
    EXPECT_EQ(net.mediation.Count("LoadInterstitial"), 1);
}

TEST_F(AdFullScreen, TheCloseOfAnInterstitialOfEitherIdEndsIt) {
    StartUp({.interstitial = false});
    // Each close requests the next id of the two, so two passes close one advert of each id.
    for (int i = 0; i < 2; ++i) {
        const auto shown = Latest(Kind::Interstitial);
        SCOPED_TRACE(shown->slotId);
        net.direct.FireLoad(*shown);
        int opened = 0;
        ads->ShowRakutenInterstitial([&] { ++opened; });
        net.direct.FireClose(*shown);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(IsMusicMuted());
        EXPECT_NE(Latest(Kind::Interstitial), shown);
    }
    // One request from start-up plus one after each of the two closes.
    EXPECT_EQ(net.direct.CountOf(Kind::Interstitial), 3);
}

TEST_F(AdFullScreen, WithoutAMediationInterstitialUnitInterstitialsAreOff) {
    remote.values[FBConfigKey::MaxInterstitialId] = "";
    StartUp({.interstitial = false});
    // The direct advert is loaded, so the refusal below cannot come from a missing advert.
    net.direct.FireLoad(*Latest(Kind::Interstitial));
    EXPECT_FALSE(ads->CanShowInterstitial());
    GlobalParams::IsShowInterstitialMax = true;
    // Marking the configured id ready shows that readiness alone does not switch interstitials
    // back on.
    net.mediation.ready.insert("");
    EXPECT_FALSE(ads->CanShowInterstitial());
}

TEST_F(AdFullScreen, AMediationVideoPaysOnItsRewardAndLeavesTheMusicAlone) {
    StartUp();
    int rewards = 0;
    net.mediation.ready.insert(MaxMovie);
    ASSERT_TRUE(ads->IsLoadedVideoAd());
    ads->ShowRewardVideo([&] { ++rewards; });
    EXPECT_EQ(net.mediation.Count("ShowRewarded"), 1);
    EXPECT_FALSE(IsMusicMuted());
    // The reward event pays, not the close: the hide further down leaves the count at 1 and only
    // requests the next video.
    net.mediation.FireRewardReceived(MaxMovie);
    EXPECT_EQ(rewards, 1);
    net.mediation.calls.clear();
    net.mediation.FireRewardedHidden(MaxMovie);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(net.mediation.CallsOf("LoadRewarded"), std::vector<std::string>{"LoadRewarded " + MaxMovie});
}

TEST_F(AdFullScreen, ADirectVideoClosedEarlyPaysOnceAndTheNextIsRequested) {
    StartUp({.movie = false});
    const auto video = Latest(Kind::Rewarded);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->slotId, FiveMovie);
    EXPECT_FALSE(ads->IsLoadedVideoAd());
    net.direct.FireLoad(*video);
    ASSERT_TRUE(ads->IsLoadedVideoAd());
    int rewards = 0;
    ads->ShowRewardVideo([&] { ++rewards; });
    EXPECT_EQ(video->shows, 1);
    EXPECT_TRUE(IsMusicMuted());

    // No reward event comes first; on the direct network the close itself pays.
    net.direct.FireClose(*video);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(IsMusicMuted());
    EXPECT_NE(Latest(Kind::Rewarded), video);
    // Time passes so that a delayed second payment would be caught.
    runtime.Advance(1.0f);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdFullScreen, NoDirectVideoDropsTheActionAndAsksTheMediationNetwork) {
    StartUp({.movie = false});
    int rewards = 0;
    ads->ShowRewardVideo([&] { ++rewards; });
    EXPECT_TRUE(GlobalParams::IsShowMovieAdMax);
    EXPECT_EQ(net.mediation.Count("LoadRewarded"), 1);
    EXPECT_EQ(net.mediation.Count("ShowRewarded"), 0);
    EXPECT_FALSE(IsMusicMuted());
    // Unlike an interstitial's action, which waits for the next showing, a video's action is
    // dropped when nothing is ready, so a later reward finds nothing to run.
    net.mediation.FireRewardReceived(MaxMovie);
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdFullScreen, TheCloseOfABannerOrRectangleDoesNothing) {
    StartUp({false, false, false, false});
    const std::size_t created = net.direct.ads.size();
    // Loops over a copy, because an advert created during the events would grow the list and
    // invalidate its iterators.
    for (const auto& layout : std::vector(net.direct.ads)) {
        if (layout->kind != Kind::Layout) {
            continue;
        }
        net.direct.FireLoad(*layout);
        net.direct.FireClose(*layout);
    }
    // Long enough for a delayed replacement to appear: a failed banner load is retried within 5.1
    // s in the position tests.
    runtime.Advance(6.0f);
    EXPECT_EQ(net.direct.ads.size(), created);
    EXPECT_TRUE(net.analytics.events.empty());
}

// A video that is replaced while it is on screen still ends properly: its close is heard.
TEST_F(AdFullScreen, AVideoReplacedWhileOnScreenStillPays) {
    StartUp({.movie = false});
    const auto video = Latest(Kind::Rewarded);
    net.direct.FireLoad(*video);
    int rewards = 0;
    ads->ShowRewardVideo([&] { ++rewards; });
    // Something asks for the next video meanwhile (here a stray end of a mediation video).
    net.mediation.FireRewardedHidden(MaxMovie);
    runtime.Advance(1.0f);
    ASSERT_NE(Latest(Kind::Rewarded), video);
    // The replaced video must outlive its replacement, or its close would reach nobody and the
    // reward would be lost.
    ASSERT_TRUE(video->IsLive());
    net.direct.FireClose(*video);
    EXPECT_EQ(rewards, 1);
    // The old video is let go only after its close, so a short step is allowed before checking
    // that it is gone.
    runtime.Advance(0.1f);
    EXPECT_TRUE(video->destroyed);
}

} // namespace
} // namespace AdTests
