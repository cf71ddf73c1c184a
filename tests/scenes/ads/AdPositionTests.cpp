// Banner, rectangle and popup rectangle: one on screen at a time, the direct adverts' placement,
// the direct rectangle's renewal and the rotation of slot ids.
#include "support/AdFixture.h"

#include "engine/device/Device.h"

#include <array>

namespace AdTests {
namespace {

using Record = TestSupport::ScriptedDirect::AdRecord;

class AdPositions : public AdFixture {
protected:
    void SetScreen(Engine::Platform platform, glm::ivec2 size) {
        runtime.GetDevice().SetPlatform(platform);
        runtime.GetDevice().SetScreenSize(size);
    }
    std::shared_ptr<Record> Banner() const { return net.direct.Latest(Kind::Layout, FiveBanner); }
    // The newest layout advert that is not the banner.
    std::shared_ptr<Record> Rectangle() const {
        for (auto it = net.direct.ads.rbegin(); it != net.direct.ads.rend(); ++it) {
            if ((*it)->kind == Kind::Layout && (*it)->slotId != FiveBanner) {
                return *it;
            }
        }
        return nullptr;
    }
    using Spot = std::optional<std::pair<int, int>>;
    static Spot At(int x, int y) { return std::make_pair(x, y); }
};

TEST_F(AdPositions, OnTheMediationNetworkShowingOnePositionHidesTheOtherTwo) {
    StartUp();
    const std::vector<std::pair<std::function<void()>, std::vector<std::string>>> cases = {
        {[&] { ads->ShowBanner(); },
         {"HideRectangle " + MaxRectangle, "HideRectangle " + MaxPopup, "ShowBanner " + MaxBanner}},
        {[&] { ads->ShowRectangle(); },
         {"HideBanner " + MaxBanner, "ShowRectangle " + MaxRectangle, "HideRectangle " + MaxPopup}},
        {[&] { ads->ShowPopupRectangle(); },
         {"HideBanner " + MaxBanner, "ShowRectangle " + MaxPopup, "HideRectangle " + MaxRectangle}},
    };
    for (const auto& [show, calls] : cases) {
        net.mediation.calls.clear();
        show();
        EXPECT_EQ(net.mediation.calls, calls);
    }
}

// A 9:16 phone: the rectangle 972 px wide at (54, 990.525), the popup at (54, 595.5).
TEST_F(AdPositions, OnTheDirectNetworkTheAdvertsMoveBetweenTheirPlacesOnAnAndroidPhone) {
    SetScreen(Engine::Platform::Android, {1080, 1920});
    StartUp({false, false, false, false});
    const auto banner = Banner();
    const auto rectangle = Rectangle();
    ASSERT_TRUE(banner && rectangle);
    EXPECT_EQ(banner->width, 1080);
    EXPECT_EQ(rectangle->width, 972);
    EXPECT_EQ(rectangle->slotId.substr(0, 4), "2000");
    net.direct.FireLoad(*banner);
    net.direct.FireLoad(*rectangle);

    ads->ShowBanner();
    EXPECT_EQ(banner->onScreen, At(0, 1728));
    EXPECT_EQ(rectangle->onScreen, std::nullopt);
    ads->ShowRectangle();
    EXPECT_EQ(banner->onScreen, std::nullopt);
    EXPECT_EQ(rectangle->onScreen, At(54, 990));
    ads->ShowPopupRectangle();
    EXPECT_EQ(rectangle->onScreen, At(54, 595));
    EXPECT_EQ(banner->onScreen, std::nullopt);
    ads->ShowRectangle();
    EXPECT_EQ(rectangle->onScreen, At(54, 990));
    ads->ShowBanner();
    EXPECT_EQ(rectangle->onScreen, std::nullopt);
    EXPECT_EQ(banner->onScreen, At(0, 1728));
}

TEST_F(AdPositions, AnAndroidTabletGetsTheNarrowerRectangle) {
    SetScreen(Engine::Platform::Android, {1200, 1920});
    StartUp({false, false, false, false});
    const auto rectangle = Rectangle();
    ASSERT_TRUE(rectangle);
    EXPECT_EQ(rectangle->width, 840);
    net.direct.FireLoad(*rectangle);
    ads->ShowRectangle();
    EXPECT_EQ(rectangle->onScreen, At(180, 1093));
    ads->ShowPopupRectangle();
    EXPECT_EQ(rectangle->onScreen, At(180, 582));
}

// A landscape or square window is measured as the 3:4 play area in its middle: the tablet's
// geometry, moved by the play area's left edge.
TEST_F(AdPositions, PlacementRectanglesPerPlatformAndScreenShape) {
    struct Case {
        const char* name;
        Engine::Platform platform;
        glm::ivec2 screen;
        AdPlacement rectangle;
        float popupY;
        // Left edge, top edge and width.
        glm::vec3 banner;
    };
    const std::vector<Case> cases = {
        {"android phone", Engine::Platform::Android, {1080, 1920}, {54.0f, 990.525f, 972.0f, 546.75f}, 595.5f,
         {0.0f, 1728.0f, 1080.0f}},
        {"android tablet", Engine::Platform::Android, {1200, 1920}, {180.0f, 1093.125f, 840.0f, 472.5f}, 582.0f,
         {0.0f, 1728.0f, 1200.0f}},
        {"tall phone", Engine::Platform::IOS, {900, 1950}, {45.0f, 1084.65625f, 810.0f, 455.625f}, 679.1875f,
         {0.0f, 1755.0f, 900.0f}},
        {"tablet", Engine::Platform::IOS, {1536, 2048}, {307.2f, 1270.4f, 921.6f, 518.4f}, 164.2667f,
         {0.0f, 1843.2f, 1536.0f}},
        {"desktop 9:16", Engine::Platform::Desktop, {1080, 1920}, {54.0f, 963.1875f, 972.0f, 546.75f}, 413.25f,
         {0.0f, 1728.0f, 1080.0f}},
        {"desktop 16:9", Engine::Platform::Desktop, {1920, 1080}, {717.0f, 669.9375f, 486.0f, 273.375f}, 86.625f,
         {555.0f, 972.0f, 810.0f}},
        {"desktop square", Engine::Platform::Desktop, {1920, 1920}, {528.0f, 1191.0f, 864.0f, 486.0f}, 154.0f,
         {240.0f, 1728.0f, 1440.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScreen(c.platform, c.screen);
        const AdPlacement rectangle = AdManager::GetFiveRectangleRect();
        const AdPlacement popup = AdManager::GetFivePopupRectangleRect();
        EXPECT_NEAR(rectangle.x, c.rectangle.x, 1e-3);
        EXPECT_NEAR(rectangle.y, c.rectangle.y, 1e-3);
        EXPECT_NEAR(rectangle.width, c.rectangle.width, 1e-3);
        EXPECT_NEAR(rectangle.height, c.rectangle.height, 1e-3);
        EXPECT_NEAR(popup.x, c.rectangle.x, 1e-3);
        EXPECT_NEAR(popup.y, c.popupY, 1e-3);
        EXPECT_NEAR(popup.width, c.rectangle.width, 1e-3);
        EXPECT_NEAR(popup.height, c.rectangle.height, 1e-3);
        const AdPlacement banner = AdManager::GetFiveBannerRect();
        EXPECT_NEAR(banner.x, c.banner.x, 1e-3);
        EXPECT_NEAR(banner.y, c.banner.y, 1e-3);
        EXPECT_NEAR(banner.width, c.banner.z, 1e-3);
        EXPECT_NEAR(banner.height, 0.1f * static_cast<float>(c.screen.y), 1e-3);
    }
}

// The window dragged, maximised or made fullscreen while the adverts show: on the next frame the
// one on screen lies where the new play area puts it, as wide as it says, with no new
// impression; the one off the screen comes up at its new width when it is shown next.
TEST_F(AdPositions, TheDirectAdvertsFollowTheWindowWhenItsSizeChanges) {
    struct Case {
        const char* name;
        glm::ivec2 screen;
        // Left, top, width.
        std::array<int, 3> banner;
        std::array<int, 3> popup;
    };
    const std::vector<Case> cases = {
        {"landscape", {1280, 720}, {370, 648, 540}, {478, 57, 324}},
        {"small phone", {360, 640}, {0, 576, 360}, {18, 137, 324}},
        {"square", {1920, 1920}, {240, 1728, 1440}, {528, 153, 864}},
        {"back to the default", {540, 960}, {0, 864, 540}, {27, 206, 486}},
    };
    SetScreen(Engine::Platform::Desktop, {540, 960});
    StartUp({false, false, false, false});
    const auto banner = Banner();
    const auto rectangle = Rectangle();
    ASSERT_TRUE(banner && rectangle);
    net.direct.FireLoad(*banner);
    net.direct.FireLoad(*rectangle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads->ShowBanner();
        runtime.GetDevice().SetScreenSize(c.screen);
        runtime.Advance(0.05f);
        EXPECT_EQ(banner->onScreen, At(c.banner[0], c.banner[1]));
        EXPECT_EQ(banner->width, c.banner[2]);
        EXPECT_EQ(rectangle->width, c.popup[2]);
        ads->ShowPopupRectangle();
        EXPECT_EQ(rectangle->onScreen, At(c.popup[0], c.popup[1]));
        EXPECT_EQ(rectangle->width, c.popup[2]);
    }
    // A change while the popup shows moves it on the spot, at the popup's place.
    runtime.GetDevice().SetScreenSize({1280, 720});
    const std::size_t placements = rectangle->placements.size();
    runtime.Advance(0.05f);
    EXPECT_EQ(rectangle->onScreen, At(478, 57));
    EXPECT_EQ(rectangle->placements.size(), placements);
}

TEST_F(AdPositions, AnAdvertNotLoadedIsNotPlacedNorShownWhenItLoadsLater) {
    StartUp({false, false, false, false});
    const auto banner = Banner();
    ads->ShowBanner();
    EXPECT_TRUE(banner->placements.empty());
    net.direct.FireLoad(*banner);
    runtime.Advance(1.0f);
    EXPECT_TRUE(banner->placements.empty());
    ads->ShowBanner();
    EXPECT_EQ(banner->placements.size(), 1u);
}

// Shown 10 s, hidden, shown 6 s, hidden: renewed on the first frame after the second hide, with
// the next id of the list, never while on screen.
TEST_F(AdPositions, TheDirectRectangleIsRenewedAfterItsTimeOnScreenWithTheNextId) {
    StartUp({.rectangle = false});
    const auto first = Rectangle();
    ASSERT_TRUE(first);
    const std::vector<std::string> ids = AdManager::GetAdIds(FiveRectangles);
    const auto at = std::find(ids.begin(), ids.end(), first->slotId);
    ASSERT_NE(at, ids.end());
    const std::string next = ids[static_cast<std::size_t>((at - ids.begin() + 1) % 3)];
    net.direct.FireLoad(*first);

    ads->ShowRectangle();
    runtime.Advance(10.0f);
    ads->ShowBanner();
    runtime.Advance(1.0f);
    ads->ShowRectangle();
    runtime.Advance(6.0f);
    EXPECT_EQ(Rectangle(), first);
    ads->ShowBanner();
    runtime.Step(1.0f / 30.0f);
    EXPECT_EQ(Rectangle(), first);
    runtime.Advance(0.15f);
    const auto renewed = Rectangle();
    ASSERT_NE(renewed, first);
    EXPECT_EQ(renewed->slotId, next);
    EXPECT_TRUE(first->disposed);
    EXPECT_EQ(renewed->loads, 1);
    EXPECT_EQ(renewed->loadListener, ads);

    // A long showing is never cut short.
    net.direct.FireLoad(*renewed);
    ads->ShowRectangle();
    runtime.Advance(30.0f);
    EXPECT_EQ(Rectangle(), renewed);
}

// A refresh time of 0 or less renews on every hide, but one hide renews once: the refresh step
// does not ask again on each frame of the renewal's own 100 ms wait.
TEST_F(AdPositions, OneHideRenewsTheDirectRectangleAtMostOnce) {
    for (const char* refresh : {"0", "-5", "1"}) {
        SCOPED_TRACE(refresh);
        remote.values[FBConfigKey::FiveRectangleRefreshTime] = refresh;
        StartUp({.rectangle = false});
        const int before = net.direct.CountOf(Kind::Layout);
        // The renewed one, shown and taken off again, is renewed once more.
        for (int hides = 1; hides <= 2; ++hides) {
            net.direct.FireLoad(*Rectangle());
            ads->ShowRectangle();
            runtime.Advance(1.5f);
            ads->ShowBanner();
            runtime.Advance(0.5f, 1.0f / 60.0f);
            EXPECT_EQ(net.direct.CountOf(Kind::Layout), before + hides);
        }
    }
}

// The list shrank to one id after the start index was drawn: the index comes back in range and
// every renewal asks for that one slot.
TEST_F(AdPositions, OneRectangleIdIsUsedForEveryRenewal) {
    StartUp({.rectangle = false});
    remote.values[FBConfigKey::FiveRectangleAd] = "200009";
    for (int i = 0; i < 3; ++i) {
        ads->RequestRectangle();
        runtime.Advance(0.2f);
        EXPECT_EQ(Rectangle()->slotId, "200009");
    }
}

TEST_F(AdPositions, APopupRectangleIsRequestedOnlyFromTheMediationNetwork) {
    StartUp({.rectangle = false});
    ads->RequestMaxPopupRectangle();
    EXPECT_EQ(net.mediation.Count("CreateRectangle"), 0);
    GlobalParams::IsShowRectangleMax = true;
    ads->RequestMaxPopupRectangle();
    EXPECT_EQ(net.mediation.CallsOf("CreateRectangle"), std::vector<std::string>{"CreateRectangle " + MaxPopup + " Centered"});
}

// The banner object a new request replaces is taken off the screen and let go, so no stale
// banner stays up where no hide can reach it.
TEST_F(AdPositions, AReplacedDirectBannerLeavesTheScreen) {
    StartUp({false, false, false, false});
    const auto old = Banner();
    net.direct.FireLoad(*old);
    ads->ShowBanner();
    ASSERT_TRUE(old->onScreen);
    net.mediation.FireBannerLoadFailed(MaxBanner, {-1000, "m"});
    runtime.Advance(5.1f);
    const auto replacement = Banner();
    ASSERT_NE(replacement, old);
    EXPECT_FALSE(old->onScreen);
    EXPECT_TRUE(old->disposed);
    EXPECT_TRUE(old->destroyed);
    net.direct.FireLoad(*replacement);
    ads->ShowBanner();
    EXPECT_TRUE(replacement->onScreen);
}

// The direct interstitial ids in turn from the drawn start: B, C, A, B for a start of 1.
TEST_F(AdPositions, InterstitialIdsAreUsedInTurnFromTheDrawnStart) {
    remote.values[FBConfigKey::FiveInterstitialAd] = "400001,400002,400003";
    // Start-up draws the rectangle index, then the interstitial index, each over three ids.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        Engine::Random probe(seed);
        probe.Range(0, 3);
        if (probe.Range(0, 3) == 1) {
            break;
        }
    }
    runtime.GetRandom().Seed(seed);
    StartUp({false, false, false, false});
    for (int i = 0; i < 3; ++i) {
        ads->RequestInterstitial();
    }
    EXPECT_EQ(net.direct.SlotIdsOf(Kind::Interstitial),
              (std::vector<std::string>{"400002", "400003", "400001", "400002"}));
}

} // namespace
} // namespace AdTests
