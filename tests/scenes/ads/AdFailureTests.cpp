// Failures of either network: the texts, the events, the slot moves and the retries.
#include "support/AdFixture.h"

#include <functional>
#include <map>

namespace AdTests {
namespace {

TEST(AdTexts, IdListsSplitAtEveryCommaKeepingBlanksAndEmptyEntries) {
    // A list with n commas gives n + 1 entries, so the empty text still gives one empty entry and
    // "," gives two. The blank in " 200002" stays part of the id, so a caller comparing ids sees
    // it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"200001", {"200001"}},
        {"", {""}},
        {"200001,200002", {"200001", "200002"}},
        {"200001,,200002", {"200001", "", "200002"}},
        {"200001, 200002", {"200001", " 200002"}},
        {",", {"", ""}},
        {"200001,", {"200001", ""}},
    };
    for (const auto& [value, ids] : cases) {
        // The quotes in the failure message make an empty value or a blank in it visible.
        EXPECT_EQ(AdManager::GetAdIds(value), ids) << '"' << value << '"';
    }
}

TEST(AdTexts, ErrorCodesGiveTheirReportTexts) {
    // The last three codes show the fallback: -5601, 0 and 200 have no text of their own here and
    // all give "OtherError".
    const std::vector<std::pair<int, std::string>> mediation = {
        {204, "NoFill"},          {-1, "Unspecified"},     {-23, "FullscreenAdAlreadyShowing"},
        {-24, "FullscreenAdNotReady"}, {-1000, "NetworkError"}, {-1001, "NetworkTimeout"},
        {-1009, "NoNetwork"},     {-4205, "AdDisplayFailed"}, {-5001, "AdLoadFailed"},
        {-5601, "OtherError"},    {0, "OtherError"},       {200, "OtherError"},
    };
    for (const auto& [code, text] : mediation) {
        EXPECT_EQ(AdManager::GetMaxErrorMessage(code), text) << code;
    }
    // Text for the reports, and the network's own name for the warnings.
    const std::vector<std::tuple<int, std::string, std::string>> direct = {
        {1, "NetworkError", "NetworkError"},   {2, "NoAd", "NoAd"},
        {3, "OtherError", "NoFill"},           {4, "BadAppId", "BadAppId"},
        {5, "StorageError", "StorageError"},   {6, "InternalError", "InternalError"},
        {7, "OtherError", "UnsupportedOsVersion"}, {8, "InvalidState", "InvalidState"},
        {9, "BadSlotId", "BadSlotId"},         {10, "Suppressed", "Suppressed"},
        {11, "OtherError", "11"},              {12, "PlayerError", "PlayerError"},
        {13, "OtherError", "13"},              {0, "OtherError", "0"},
    };
    // The two texts differ for 3, 7, 11, 13 and 0. The report text falls back to "OtherError",
    // while the name keeps "NoFill" or "UnsupportedOsVersion", or becomes the number itself, as
    // "11" for 11. The casts allow values such as 0 that need not be enumerators.
    for (const auto& [code, text, name] : direct) {
        EXPECT_EQ(AdManager::GetFiveErrorMessage(static_cast<DirectCode>(code)), text) << code;
        EXPECT_EQ(AdManager::GetFiveErrorCodeName(static_cast<DirectCode>(code)), name) << code;
    }
}

// ---------------------------------------------------------------------------------------------
// Mediation failures

struct MediationFailure {
    const char* name;
    // Raises the load failure for one slot. The error is taken by value, so each case can hand
    // over a temporary and the lambda can move it on.
    std::function<void(TestSupport::ScriptedMediation&, AdError)> fire;
    // Points at the slot's global flag: true while the mediation network serves the slot, false
    // once the direct one does.
    bool* flag;
    int code;
    std::string warning;
    // The shape depends on the slot. Banner events end with the error's message ("lost" here),
    // rectangle events end with a blank and no message, and full-screen events stop after the
    // error text.
    std::string event;
    // Counts the retry: the request made on the network that then serves the slot.
    std::function<int(const TestSupport::ScriptedMediation&, const TestSupport::ScriptedDirect&)> requests;
    // The hides made before the slot moves, when it moves.
    std::vector<std::string> hides;
};

class AdMediationFailures : public AdFixture {};

// One started manager serves all the cases, so each case resets the flags and logs and compares
// request counts with the count taken just before its failure. The clock then runs 5.2 s, which
// lets the case's own retry fire before the next case begins.
TEST_F(AdMediationFailures, NetworkErrorsStayAndRetryOtherCodesMoveToTheDirectNetwork) {
    using Mediation = TestSupport::ScriptedMediation;
    using Direct = TestSupport::ScriptedDirect;
    const auto banner = [](Mediation& m, AdError e) { m.FireBannerLoadFailed(MaxBanner, std::move(e)); };
    // The failure comes from the popup unit, while maxRectangles counts requests for the other
    // unit: a failure of either one has to lead to a new request for the pair.
    const auto rectangle = [](Mediation& m, AdError e) { m.FireRectangleLoadFailed(MaxPopup, std::move(e)); };
    const auto interstitial = [](Mediation& m, AdError e) { m.FireInterstitialLoadFailed(MaxInterstitial, std::move(e)); };
    const auto rewarded = [](Mediation& m, AdError e) { m.FireRewardedLoadFailed(MaxMovie, std::move(e)); };
    // Banners are always asked of both networks.
    const auto banners = [](const Mediation& m, const Direct&) { return m.Count("CreateBanner"); };
    // Matches the whole call text, unit and position included. Counting by "CreateRectangle" alone
    // would take in the popup unit's request as well and give 2 for one retry.
    const auto maxRectangles = [](const Mediation& m, const Direct&) {
        return static_cast<int>(std::count(m.calls.begin(), m.calls.end(), "CreateRectangle " + MaxRectangle + " BottomCenter"));
    };
    // Counts layout adverts of every slot, the direct banner included, so only the difference from
    // the earlier count says anything about the rectangle.
    const auto fiveLayouts = [](const Mediation&, const Direct& d) { return d.CountOf(Kind::Layout); };
    const auto maxInterstitials = [](const Mediation& m, const Direct&) { return m.Count("LoadInterstitial"); };
    const auto fiveInterstitials = [](const Mediation&, const Direct& d) { return d.CountOf(Kind::Interstitial); };
    const auto maxMovies = [](const Mediation& m, const Direct&) { return m.Count("LoadRewarded"); };
    const auto fiveMovies = [](const Mediation&, const Direct& d) { return d.CountOf(Kind::Rewarded); };

    // The counter in each row belongs to the network expected to serve the slot afterwards:
    // mediation for -1000, direct for the other codes. Banner rows use the same counter either
    // way. The hides are compared only in rows that move.
    const std::vector<MediationFailure> cases = {
        {"banner network", banner, &GlobalParams::IsShowBannerMax, -1000, "MaxBanner: OnAdLoadFailedEvent NetworkError",
         "MAX_Banner_NetworkError lost", banners, {}},
        {"banner no fill", banner, &GlobalParams::IsShowBannerMax, 204, "MaxBanner: OnAdLoadFailedEvent NoFill",
         "MAX_Banner_NoFill lost", banners, {"HideBanner " + MaxBanner}},
        {"rectangle network", rectangle, &GlobalParams::IsShowRectangleMax, -1000,
         "MaxRectangle: OnAdLoadFailedEvent NetworkError", "MAX_Rectangle_NetworkError ", maxRectangles, {}},
        {"rectangle timeout", rectangle, &GlobalParams::IsShowRectangleMax, -1001,
         "MaxRectangle: OnAdLoadFailedEvent NetworkTimeout", "MAX_Rectangle_NetworkTimeout ", fiveLayouts,
         {"HideRectangle " + MaxRectangle, "HideRectangle " + MaxPopup}},
        {"interstitial network", interstitial, &GlobalParams::IsShowInterstitialMax, -1000,
         "MaxInterstitial: OnAdLoadFailedEvent NetworkError", "MAX_Interstitial_NetworkError", maxInterstitials, {}},
        {"interstitial no fill", interstitial, &GlobalParams::IsShowInterstitialMax, 204,
         "MaxInterstitial: OnAdLoadFailedEvent NoFill", "MAX_Interstitial_NoFill", fiveInterstitials, {}},
        {"rewarded network", rewarded, &GlobalParams::IsShowMovieAdMax, -1000,
         "MaxReward: OnAdLoadFailedEvent NetworkError", "MAX_Reward_NetworkError", maxMovies, {}},
        {"rewarded load failed", rewarded, &GlobalParams::IsShowMovieAdMax, -5001,
         "MaxReward: OnAdLoadFailedEvent AdLoadFailed", "MAX_Reward_AdLoadFailed", fiveMovies, {}},
    };
    StartUp();
    for (const MediationFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case, because a case that moves its slot leaves that flag false for the
        // next one.
        SetFlags({});
        log.Clear();
        net.analytics.events.clear();
        net.mediation.calls.clear();
        // Has to be taken after the clearing, since maxRectangles reads the cleared call list. The
        // direct network's counts are not reset between cases, which is why a difference is
        // checked rather than a total.
        const int before = c.requests(net.mediation, net.direct);

        c.fire(net.mediation, {c.code, "lost"});
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
        EXPECT_EQ(net.analytics.events, std::vector<std::string>{c.event});
        // Of the codes used here only -1000 keeps the slot where it is. The timeout, -1001, moves
        // it just as 204 and -5001 do.
        const bool moves = c.code != -1000;
        EXPECT_EQ(*c.flag, !moves);
        if (moves) {
            // The whole call list is compared, before any time passes. So the hides come at once,
            // both rectangle units are hidden whichever of them failed, and no new request reaches
            // the mediation network yet. For full-screen slots the list has to be empty.
            EXPECT_EQ(net.mediation.calls, c.hides);
        }

        // The retry is due 5 s after the failure. At 4.9 s nothing may have been asked; at 5.2 s
        // exactly one request must have been, which also leaves room for the direct rectangle's
        // own delay (5 + 0.1 = 5.1 s).
        runtime.Advance(4.9f);
        EXPECT_EQ(c.requests(net.mediation, net.direct), before);
        // A rectangle request on the direct network waits 100 ms of its own.
        runtime.Advance(0.3f);
        EXPECT_EQ(c.requests(net.mediation, net.direct), before + 1);
    }
}

// The answer reflects the latest interstitial failure from either network, so each step below
// overturns or confirms the one before: 204 sets it, -1000 clears it, NoAd sets it and NoFill
// clears it again.
TEST_F(AdMediationFailures, StockErrorFollowsTheLastInterstitialFailure) {
    StartUp();
    EXPECT_FALSE(ads->IsInterstitialAdStockError());
    net.mediation.FireInterstitialLoadFailed(MaxInterstitial, {204, ""});
    EXPECT_TRUE(ads->IsInterstitialAdStockError());
    net.mediation.FireInterstitialLoadFailed(MaxInterstitial, {-1000, ""});
    EXPECT_FALSE(ads->IsInterstitialAdStockError());

    // On the direct network: no ad is the shortage, any other code is not.
    GlobalParams::IsShowInterstitialMax = false;
    ads->RequestInterstitial();
    net.direct.FireLoadError(*Latest(Kind::Interstitial), DirectCode::NoAd);
    EXPECT_TRUE(ads->IsInterstitialAdStockError());
    // NoAd has just moved the slot to the mediation network. Without setting the flag back, the
    // next request would go there and the latest direct interstitial would still be the one that
    // failed.
    GlobalParams::IsShowInterstitialMax = false;
    ads->RequestInterstitial();
    // The direct network's NoFill does not count as a shortage, although the mediation code with
    // the same text, 204, does.
    net.direct.FireLoadError(*Latest(Kind::Interstitial), DirectCode::NoFill);
    EXPECT_FALSE(ads->IsInterstitialAdStockError());
    // Loads and shows leave it alone.
    net.direct.FireLoad(*Latest(Kind::Interstitial));
    ads->ShowInterstitial();
    EXPECT_FALSE(ads->IsInterstitialAdStockError());
}

// Mediation failures come at 0, 1 and 2 s and the direct ones at 3 s. The first failure of each
// network starts a 5 s wait and later ones neither add another nor restart it, so the requests
// come at 5 s and 8 s and no more follow.
TEST_F(AdMediationFailures, AtMostOneRetryWaitsPerSlotAndNetwork) {
    StartUp();
    for (int i = 0; i < 3; ++i) {
        net.mediation.FireBannerLoadFailed(MaxBanner, {-1000, "m"});
        runtime.Advance(1.0f);
    }
    // And one from the direct network's own failure of the same slot.
    net.direct.FireLoadError(*Latest(Kind::Layout), DirectCode::NetworkError);
    // A load error and a view error of the same banner share one waiting retry.
    net.direct.FireViewError(*Latest(Kind::Layout), DirectCode::NetworkError);
    // Three mediation and two direct failures: each one is reported, even when it starts no retry.
    EXPECT_EQ(net.analytics.events.size(), 5u);
    const int before = net.mediation.Count("CreateBanner");
    // The clock goes from 3.0 to 5.1 s, just past the retry of the first mediation failure. Had
    // the later failures restarted the wait, it would be due at 7 s and this count would not have
    // changed.
    runtime.Advance(2.1f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), before + 1);
    // Now at 8.1 s, past the direct network's retry due at 8 s. The 10 s after it would bring out
    // any retry still queued.
    runtime.Advance(3.0f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), before + 2);
    runtime.Advance(10.0f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), before + 2);

    // Once a retry has fired, the next failure waits for one of its own.
    net.mediation.FireBannerLoadFailed(MaxBanner, {-1000, "m"});
    runtime.Advance(5.1f);
    EXPECT_EQ(net.mediation.Count("CreateBanner"), before + 3);
}

// ---------------------------------------------------------------------------------------------
// Direct-network failures

struct DirectFailure {
    const char* name;
    Kind kind;
    // True raises an error of the advert's view, false an error of its load. Both can move a
    // banner or rectangle, but for full-screen adverts a view error changes neither flag nor
    // requests.
    bool view;
    DirectCode code;
    // Also tells the banner rows from the rectangle rows, which share Kind::Layout: the test
    // compares this address to choose how to get the advert.
    bool* flag;
    // Written just before the failure, after the advert has been obtained, so a row can have a
    // direct advert fail while the mediation network serves the slot.
    bool flagBefore;
    // Empty means that no warning may be logged at all.
    std::string warning;
    std::string event;
    bool flagAfter;
    // Requests made at once and 5 s later (counted by `requests`).
    int now;
    // Counts only what is added after the immediate requests. In the rows below at most one of the
    // two is non-zero: a slot that moves asks its new network at once, and one that stays asks
    // again after 5 s.
    int later;
    std::function<int(const TestSupport::ScriptedMediation&, const TestSupport::ScriptedDirect&)> requests;
};

class AdDirectFailures : public AdFixture {};

// Unlike a mediation failure, which waits 5 s even when the slot moves, a direct failure that
// moves the slot asks the mediation network immediately. A banner already served by mediation has
// nowhere to move: NoAd then leads to no request, while NetworkError still leads to a retry.
TEST_F(AdDirectFailures, EachSlotRetriesNetworkErrorsAndMovesOnOtherCodes) {
    using Mediation = TestSupport::ScriptedMediation;
    using Direct = TestSupport::ScriptedDirect;
    // The direct banner is the first layout advert; later ones are rectangles.
    const auto banners = [](const Mediation& m, const Direct&) { return m.Count("CreateBanner"); };
    // Adds up both networks, so a request is counted wherever it goes. A move to mediation counts
    // 2, one for each of its rectangle units.
    const auto rectangles = [](const Mediation& m, const Direct& d) {
        return m.Count("CreateRectangle") + static_cast<int>(d.SlotIdsOf(Kind::Layout).size());
    };
    const auto movies = [](const Mediation& m, const Direct& d) { return m.Count("LoadRewarded") + d.CountOf(Kind::Rewarded); };
    const auto interstitials = [](const Mediation& m, const Direct& d) {
        return m.Count("LoadInterstitial") + d.CountOf(Kind::Interstitial);
    };
    // References, not copies: the table stores their addresses, and the manager's changes to the
    // global flags are read through them.
    bool& banner = GlobalParams::IsShowBannerMax;
    bool& rectangle = GlobalParams::IsShowRectangleMax;
    bool& movie = GlobalParams::IsShowMovieAdMax;
    bool& interstitial = GlobalParams::IsShowInterstitialMax;
    const std::string bannerWarning = "OnFiveAdError: Banner  errorCode = ";
    const std::string rectangleWarning = "OnFiveAdError: Rectangle  errorCode = ";

    // NoFill shows the two texts side by side: the warning carries the network's own name,
    // "NoFill", while the event carries the report text, "OtherError".
    const std::vector<DirectFailure> cases = {
        {"banner network", Kind::Layout, false, DirectCode::NetworkError, &banner, false,
         bannerWarning + "NetworkError", "LAP_Banner_NetworkError", false, 0, 1, banners},
        // The banner is asked of the direct network even while the mediation one serves it.
        {"banner network on mediation", Kind::Layout, false, DirectCode::NetworkError, &banner, true,
         bannerWarning + "NetworkError", "LAP_Banner_NetworkError", true, 0, 1, banners},
        {"banner no ad", Kind::Layout, false, DirectCode::NoAd, &banner, false, bannerWarning + "NoAd",
         "LAP_Banner_NoAd", true, 1, 0, banners},
        {"banner no ad on mediation", Kind::Layout, false, DirectCode::NoAd, &banner, true, bannerWarning + "NoAd",
         "LAP_Banner_NoAd", true, 0, 0, banners},
        {"banner view network", Kind::Layout, true, DirectCode::NetworkError, &banner, false,
         bannerWarning + "NetworkError", "LAP_Banner_NetworkError", false, 0, 1, banners},
        {"banner view player", Kind::Layout, true, DirectCode::PlayerError, &banner, false,
         bannerWarning + "PlayerError", "LAP_Banner_PlayerError", true, 1, 0, banners},
        // Both mediation rectangles at once.
        {"rectangle no fill", Kind::Layout, false, DirectCode::NoFill, &rectangle, false, rectangleWarning + "NoFill",
         "LAP_Rectangle_OtherError", true, 2, 0, rectangles},
        {"rectangle network", Kind::Layout, false, DirectCode::NetworkError, &rectangle, false,
         rectangleWarning + "NetworkError", "LAP_Rectangle_NetworkError", false, 0, 1, rectangles},
        {"rectangle view storage", Kind::Layout, true, DirectCode::StorageError, &rectangle, false,
         rectangleWarning + "StorageError", "LAP_Rectangle_StorageError", true, 2, 0, rectangles},
        {"movie network", Kind::Rewarded, false, DirectCode::NetworkError, &movie, false,
         "OnFiveAdError: MovieAd  errorCode = NetworkError", "LAP_Reward_NetworkError", false, 0, 1, movies},
        {"movie bad slot", Kind::Rewarded, false, DirectCode::BadSlotId, &movie, false,
         "OnFiveAdError: MovieAd  errorCode = BadSlotId", "LAP_Reward_BadSlotId", true, 1, 0, movies},
        {"interstitial network", Kind::Interstitial, false, DirectCode::NetworkError, &interstitial, false,
         "OnFiveAdError: Interstitial  errorCode = NetworkError", "LAP_Interstitial_NetworkError", false, 0, 1,
         interstitials},
        {"interstitial no ad", Kind::Interstitial, false, DirectCode::NoAd, &interstitial, false,
         "OnFiveAdError: Interstitial  errorCode = NoAd", "LAP_Interstitial_NoAd", true, 1, 0, interstitials},
        // Full-screen adverts failing on screen are only counted, under the bare text.
        {"interstitial view", Kind::Interstitial, true, DirectCode::NoAd, &interstitial, false, "", "NoAd", false, 0,
         0, interstitials},
        {"movie view", Kind::Rewarded, true, DirectCode::NetworkError, &movie, false, "", "NetworkError", false, 0, 0,
         movies},
    };
    StartUp({false, false, false, false});
    for (const DirectFailure& c : cases) {
        SCOPED_TRACE(c.name);
        SetFlags({false, false, false, false});
        // Earlier cases' retries are over first.
        runtime.Advance(6.0f);
        // A live advert of the slot: the current banner, or a fresh one of the others.
        std::shared_ptr<TestSupport::ScriptedDirect::AdRecord> ad;
        // Looked up by slot id, because after a rectangle case the latest layout advert is no
        // longer the banner.
        if (c.flag == &banner) {
            ad = net.direct.Latest(Kind::Layout, FiveBanner);
        } else if (c.kind == Kind::Layout) {
            ads->RequestRectangle();
            // Gets past the 100 ms that a direct rectangle request waits; before that, the latest
            // layout advert would be an older one.
            runtime.Advance(0.2f);
            ad = Latest(Kind::Layout);
        } else if (c.kind == Kind::Rewarded) {
            // A mediation video's end asks for the next one, from the direct network here.
            net.mediation.FireRewardedHidden(MaxMovie);
            ad = Latest(Kind::Rewarded);
        } else {
            ads->RequestInterstitial();
            ad = Latest(Kind::Interstitial);
        }
        ASSERT_TRUE(ad && ad->IsLive());
        *c.flag = c.flagBefore;
        // Cleared after the advert has been obtained, so that only what the failure itself causes
        // is compared.
        log.Clear();
        net.analytics.events.clear();
        const int before = c.requests(net.mediation, net.direct);

        if (c.view) {
            net.direct.FireViewError(*ad, c.code);
        } else {
            net.direct.FireLoadError(*ad, c.code);
        }
        EXPECT_EQ(Warnings(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        EXPECT_EQ(net.analytics.events, std::vector<std::string>{c.event});
        EXPECT_EQ(*c.flag, c.flagAfter);
        EXPECT_EQ(c.requests(net.mediation, net.direct), before + c.now);
        // Steps to just before and just after the 5 s retry, at 4.9 s and 5.2 s. The first check
        // also catches a retry that comes too early.
        runtime.Advance(4.9f);
        EXPECT_EQ(c.requests(net.mediation, net.direct), before + c.now);
        runtime.Advance(0.3f);
        EXPECT_EQ(c.requests(net.mediation, net.direct), before + c.now + c.later);
    }
}

// The slot of a failed advert is found by comparing its id with the configured ones at the time of
// the failure. With no match there is an event but no warning, move, retry or shortage.
TEST_F(AdDirectFailures, AnAdvertOfNoConfiguredSlotIsOnlyCountedUnderTheBareText) {
    StartUp({false, false, false, false});
    // A video requested under a slot id that is no longer configured.
    remote.values[FBConfigKey::FiveMovieAd] = "999999";
    // The end of a video asks for the next one under the id configured at this moment. The real id
    // is put back right after, so the advert made here matches no slot when it fails.
    net.mediation.FireRewardedHidden(MaxMovie);
    remote.values[FBConfigKey::FiveMovieAd] = FiveMovie;
    auto stray = net.direct.Latest(Kind::Rewarded, "999999");
    ASSERT_TRUE(stray);
    const std::size_t calls = net.mediation.calls.size();
    const int created = static_cast<int>(net.direct.ads.size());

    net.direct.FireLoadError(*stray, DirectCode::NoAd);
    // Longer than the 5 s retry delay, so a retry would show up in the counts below.
    runtime.Advance(6.0f);
    EXPECT_EQ(net.analytics.events, std::vector<std::string>{"NoAd"});
    EXPECT_TRUE(Warnings().empty());
    EXPECT_FALSE(GlobalParams::IsShowMovieAdMax);
    // NoAd is the code that marks a shortage for the interstitial slot; from an unknown slot it
    // must not.
    EXPECT_FALSE(ads->IsInterstitialAdStockError());
    EXPECT_EQ(net.mediation.calls.size(), calls);
    EXPECT_EQ(static_cast<int>(net.direct.ads.size()), created);
}

// Before a slot changes network, what it shows there is taken off the screen: every later hide
// goes to the other network and could never reach it.
TEST_F(AdDirectFailures, AnAdvertOnScreenLeavesItBeforeItsSlotMovesNetwork) {
    // The mediation units whose last show or hide was a show.
    const auto mediationShown = [&] {
        // Replays the recorded calls in order, so the last show or hide of each unit decides.
        // Units that were neither shown nor hidden do not appear.
        std::map<std::string, bool> shown;
        for (const std::string& call : net.mediation.calls) {
            // A call is recorded as the operation, a blank and the unit. For one without a blank,
            // find gives npos, the operation is the whole text, and npos + 1 wraps to 0, which
            // keeps the second substr in range.
            const std::size_t blank = call.find(' ');
            const std::string operation = call.substr(0, blank);
            const std::string unit = call.substr(blank + 1);
            if (operation == "ShowRectangle" || operation == "ShowBanner") {
                shown[unit] = true;
            } else if (operation == "HideRectangle" || operation == "HideBanner") {
                shown[unit] = false;
            }
        }
        std::vector<std::string> units;
        for (const auto& [unit, isShown] : shown) {
            if (isShown) {
                units.push_back(unit);
            }
        }
        return units;
    };
    struct Case {
        const char* name;
        bool onMediation;
        bool popup;
        // Direct network only: the rectangle fails while on screen, or its load fails.
        bool view;
    };
    // The last case lets the load error arrive after the advert has loaded and been shown, so the
    // manager cannot take a load error to mean that nothing is on screen.
    const Case cases[] = {
        {"mediation rectangle", true, false, false},
        {"mediation popup rectangle", true, true, false},
        {"direct rectangle, view error", false, false, true},
        {"direct popup rectangle, view error", false, true, true},
        {"direct popup rectangle, late load error", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartUp({.rectangle = c.onMediation});
        if (c.onMediation) {
            c.popup ? ads->ShowPopupRectangle() : ads->ShowRectangle();
            ASSERT_EQ(mediationShown().size(), 1u);
            // Fails the same unit that is on screen; 204 is a code that moves the slot.
            net.mediation.FireRectangleLoadFailed(c.popup ? MaxPopup : MaxRectangle, {204, "gone"});
            ASSERT_FALSE(GlobalParams::IsShowRectangleMax);
            EXPECT_TRUE(mediationShown().empty());
        } else {
            // With the rectangle on the direct network, the banner is the first layout advert and
            // the rectangle comes after it, so the latest one is the rectangle.
            const auto rectangle = Latest(Kind::Layout);
            net.direct.FireLoad(*rectangle);
            c.popup ? ads->ShowPopupRectangle() : ads->ShowRectangle();
            // Stops the test if the rectangle never got on screen, since the check after the
            // failure would then pass without proving anything.
            ASSERT_TRUE(rectangle->onScreen);
            c.view ? net.direct.FireViewError(*rectangle, DirectCode::PlayerError)
                   : net.direct.FireLoadError(*rectangle, DirectCode::NoAd);
            ASSERT_TRUE(GlobalParams::IsShowRectangleMax);
            EXPECT_FALSE(rectangle->onScreen);
        }
        // The banner takes the screen back, as the other positions' hides now go elsewhere.
        ads->ShowBanner();
        // None or one passes. Together with the loop below, this rules out a rectangle left on
        // screen next to the banner or in its place.
        EXPECT_TRUE(net.direct.OnScreen(Kind::Layout).size() <= 1u);
        for (const auto& shown : net.direct.OnScreen(Kind::Layout)) {
            EXPECT_EQ(shown->slotId, FiveBanner);
        }
        // Each case calls StartUp again and so needs a manager without state from the last one.
        // The step of 0 s runs the runtime without moving its clock, and `ads` must then be
        // pointed at the new component, as the old one is gone.
        ads->GetGameObject().Destroy();
        runtime.Step(0.0f);
        ads = &runtime.GetScene().CreateObject("AdManager").AddComponent<AdManager>();
        // mediationShown replays the whole list, so units left over from this case would count in
        // the next.
        net.mediation.calls.clear();
    }
}

// The rectangle spends its 20 s on screen and is then hidden, which makes it due for renewal. The
// failure comes before the clock moves again, so the renewal has to notice that the slot has
// changed network.
TEST_F(AdDirectFailures, ARectangleMovedToTheMediationNetworkIsNoLongerRenewed) {
    StartUp({.rectangle = false});
    auto first = Latest(Kind::Layout);
    net.direct.FireLoad(*first);
    ads->ShowRectangle();
    runtime.Advance(20.0f);
    // Taken off after its time: the next frame would renew it, but the slot moves first.
    ads->ShowBanner();
    // NoFill is not a network error, so this moves the slot to mediation at once.
    net.direct.FireLoadError(*first, DirectCode::NoFill);
    ASSERT_TRUE(GlobalParams::IsShowRectangleMax);
    const int layouts = net.direct.CountOf(Kind::Layout);
    // Gives a leftover renewal time to run, including the 100 ms that a direct rectangle request
    // waits before its advert is created.
    runtime.Advance(1.0f);
    EXPECT_EQ(net.direct.CountOf(Kind::Layout), layouts);
}

} // namespace
} // namespace AdTests
