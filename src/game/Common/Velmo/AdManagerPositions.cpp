// The banner, rectangle and popup rectangle positions of AdManager: requests, shows and hides
// on both networks, the direct rectangle's renewal and the direct adverts' placement.
#include "game/Common/Velmo/AdManager.h"

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/Util.h"
#include "sdk/ads/AdNetworks.h"

namespace Common::Velmo {

namespace Mediation = Sdk::Ads::Mediation;
namespace Direct = Sdk::Ads::Direct;

namespace {

std::string Value(const std::string& key) { return FBConfigUtility::GetValueString(key); }

// Both rectangle positions of one screen: the same width, so one advert object fits both.
struct RectangleLayout {
    float x;
    float width;
    float height;
    // Top edges in pixels from the top of the screen, one for each position.
    float rectangleY;
    float popupY;
};

Engine::PixelArea PlayArea() { return Engine::GetRuntime().GetDevice().GetPlayArea(); }

// Measured on the play area as on a phone's screen, then moved to where the play area lies in
// the window.
RectangleLayout GetRectangleLayout() {
    const Engine::PixelArea area = PlayArea();
    const auto screenWidth = static_cast<float>(area.size.x);
    const auto screenHeight = static_cast<float>(area.size.y);
    const glm::vec2 offset(area.offset);
    const float ratio = screenWidth / screenHeight;
    const auto layout = [&](float widthShare, float xShare, auto rectangleY, auto popupY) {
        const float width = widthShare * screenWidth;
        const float height = 0.5625f * width;
        return RectangleLayout{offset.x + xShare * screenWidth, width, height, offset.y + rectangleY(height),
                               offset.y + popupY(height)};
    };
    if (Util::IsAndroid()) {
        if (ratio <= 0.5625f) {
            return layout(
                0.9f, 0.05f, [&](float h) { return screenHeight - 1.7f * h; },
                [&](float h) { return screenHeight / 2.0f - h / 1.5f; });
        }
        return layout(
            0.7f, 0.15f, [&](float h) { return screenHeight - 1.75f * h; },
            [&](float h) { return screenHeight / 2.0f - h / 1.25f; });
    }
    // Notched phones: clear of the home indicator.
    if (Util::IsIphoneX()) {
        return layout(
            0.9f, 0.05f, [&](float h) { return screenHeight - 1.75f * h - 68.0f; },
            [&](float h) { return screenHeight / 2.0f - h / 2.0f - 68.0f; });
    }
    if (Util::IsIPad()) {
        return layout(
            0.6f, 0.2f, [&](float h) { return screenHeight - 1.5f * h; },
            [&](float h) { return screenHeight / 3.0f - h; });
    }
    return layout(
        0.9f, 0.05f, [&](float h) { return screenHeight - 1.75f * h; },
        [&](float h) { return screenHeight / 2.0f - h; });
}

// The width too: the screen may have changed size since the advert was made.
void PlaceAt(Direct::LayoutAd& ad, const AdPlacement& placement) {
    ad.MoveTo(static_cast<int>(placement.x), static_cast<int>(placement.y), static_cast<int>(placement.width));
    ad.AddAt(static_cast<int>(placement.x), static_cast<int>(placement.y));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Geometry

AdPlacement AdManager::GetFiveBannerRect() {
    const Engine::PixelArea area = PlayArea();
    const auto width = static_cast<float>(area.size.x);
    const auto height = static_cast<float>(area.size.y);
    const glm::vec2 offset(area.offset);
    return {offset.x, offset.y + height - 0.1f * height, width, 0.1f * height};
}

AdPlacement AdManager::GetFiveRectangleRect() {
    const RectangleLayout layout = GetRectangleLayout();
    return {layout.x, layout.rectangleY, layout.width, layout.height};
}

AdPlacement AdManager::GetFivePopupRectangleRect() {
    const RectangleLayout layout = GetRectangleLayout();
    return {layout.x, layout.popupY, layout.width, layout.height};
}

AdPlacement AdManager::RectangleRectOf(RectanglePlace place) {
    return place == RectanglePlace::Popup ? GetFivePopupRectangleRect() : GetFiveRectangleRect();
}

// A window resized, maximised or made fullscreen: what the direct network shows moves to its
// place and width in the new play area (the mediation network places its own by position).
// Adverts off the screen take the new width for their next show.
void AdManager::FollowPlayArea() {
    const Engine::PixelArea area = PlayArea();
    if (placedInArea == area) {
        return;
    }
    placedInArea = area;
    const auto moveTo = [](Direct::LayoutAd& ad, const AdPlacement& placement) {
        ad.MoveTo(static_cast<int>(placement.x), static_cast<int>(placement.y), static_cast<int>(placement.width));
    };
    if (fiveBannerAd) {
        moveTo(*fiveBannerAd, GetFiveBannerRect());
    }
    if (fiveRectangleAd) {
        moveTo(*fiveRectangleAd, RectangleRectOf(fiveRectanglePlace));
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Banner

void AdManager::RequestBanner() {
    // Both networks, whichever serves the slot, so that a move finds a banner waiting.
    Sdk::Ads::GetMediation().CreateBanner(Value(FBConfigKey::MaxBannerId), Mediation::BannerPosition::BottomCenter);

    // The banner that is replaced may be on screen; left there it could never be hidden again,
    // and its late answers would start retries of their own.
    RetireLayoutAd(fiveBannerAd);
    // The width is set here once, so a later show can move the banner but not resize it.
    fiveBannerAd = Sdk::Ads::GetDirect().CreateLayoutAd(Value(FBConfigKey::FiveBannerAd),
                                                        static_cast<int>(GetFiveBannerRect().width));
    if (fiveBannerAd) {
        fiveBannerAd->SetLoadListener(this);
        fiveBannerAd->SetViewEventListener(this);
        fiveBannerAd->LoadAdAsync();
    }
}

void AdManager::ShowBanner() {
    // Both calls are needed for mediation, which has a separate unit for each position. For the
    // direct network they take the same advert off twice, and the second call changes nothing.
    HideRectangle();
    HidePopupRectangle();
    if (GlobalParams::IsShowBannerMax) {
        Sdk::Ads::GetMediation().ShowBanner(Value(FBConfigKey::MaxBannerId));
    } else if (IsLayoutLoaded(fiveBannerAd.get())) {
        // A banner that is still loading is skipped, and the wish to show it is not remembered:
        // OnFiveAdLoad does nothing, so it takes another ShowBanner to bring it up.
        PlaceAt(*fiveBannerAd, GetFiveBannerRect());
    }
}

void AdManager::HideBanner() {
    // Only the serving network is told. A direct banner still on screen when its failure moves the
    // slot is covered by RequestBanner, which retires it.
    if (GlobalParams::IsShowBannerMax) {
        Sdk::Ads::GetMediation().HideBanner(Value(FBConfigKey::MaxBannerId));
    } else if (fiveBannerAd) {
        fiveBannerAd->Remove();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rectangle requests

void AdManager::RequestRectangle() {
    if (GlobalParams::IsShowRectangleMax) {
        RequestMaxRectangle();
    } else {
        RequestFiveRectangle();
    }
}

void AdManager::RequestMaxRectangle() {
    Sdk::Ads::GetMediation().CreateRectangle(Value(FBConfigKey::MaxRectangleId),
                                             Mediation::RectanglePosition::BottomCenter);
}

void AdManager::RequestMaxPopupRectangle() {
    if (GlobalParams::IsShowRectangleMax) {
        // The popup has a unit of its own on this network, so a move to mediation has to request
        // it besides the rectangle. The direct network needs no such request, as its single advert
        // serves both positions.
        Sdk::Ads::GetMediation().CreateRectangle(Value(FBConfigKey::MaxPopupRectangleId),
                                                 Mediation::RectanglePosition::Centered);
    }
}

// Returns before anything is replaced: the old advert and its status stay in use until the
// sequence has waited.
void AdManager::RequestFiveRectangle() { StartOwnCoroutine(RequestFiveRectangleSequence()); }

Engine::Task AdManager::RequestFiveRectangleSequence() {
    co_await Engine::Seconds{0.1f};
    // From here the refresh step leaves the rectangle alone until a show or a hide changes the
    // status. A finished load does not change it.
    fiveRectangleStatus = FiveRectangleStatus::NoLoad;
    RetireLayoutAd(fiveRectangleAd);
    const std::string slotId = TakeNextId(Value(FBConfigKey::FiveRectangleAd), currentFiveRectangleIdIndex);
    fiveRectangleAd =
        Sdk::Ads::GetDirect().CreateLayoutAd(slotId, static_cast<int>(GetFiveRectangleRect().width));
    // If no advert was created the status stays NoLoad, and shows and hides do nothing until
    // another request succeeds.
    if (fiveRectangleAd) {
        fiveRectangleAd->SetLoadListener(this);
        fiveRectangleAd->SetViewEventListener(this);
        fiveRectangleAd->LoadAdAsync();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Rectangle display

void AdManager::ShowRectangle() {
    HideBanner();
    if (GlobalParams::IsShowRectangleMax) {
        ShowMaxRectangle();
    } else {
        ShowFiveRectangleAt(RectanglePlace::Lower);
    }
}

void AdManager::ShowMaxRectangle() {
    Sdk::Ads::GetMediation().ShowRectangle(Value(FBConfigKey::MaxRectangleId));
    // The flag is true on this path, so this hides the mediation popup unit and leaves the
    // rectangle just shown alone.
    HidePopupRectangle();
}

void AdManager::ShowFiveRectangleAt(RectanglePlace place) {
    if (!fiveRectangleAd) {
        return;
    }
    // Off its other position first; it stays off (Hide) if it has not loaded.
    HideFiveRectangle();
    if (IsLayoutLoaded(fiveRectangleAd.get())) {
        fiveRectangleStatus = FiveRectangleStatus::Show;
        fiveRectanglePlace = place;
        PlaceAt(*fiveRectangleAd, RectangleRectOf(place));
    }
}

void AdManager::HideRectangle() {
    if (GlobalParams::IsShowRectangleMax) {
        Sdk::Ads::GetMediation().HideRectangle(Value(FBConfigKey::MaxRectangleId));
    } else {
        HideFiveRectangle();
    }
}

void AdManager::HideFiveRectangle() {
    if (fiveRectangleAd) {
        fiveRectangleAd->Remove();
        // Set for an advert that is still loading as well, so Hide does not prove it was ever
        // seen. The refresh timer is what tells how long it was up.
        fiveRectangleStatus = FiveRectangleStatus::Hide;
    }
}

void AdManager::ShowPopupRectangle() {
    HideBanner();
    if (GlobalParams::IsShowRectangleMax) {
        ShowMaxPopupRectangle();
    } else {
        ShowFiveRectangleAt(RectanglePlace::Popup);
    }
}

void AdManager::ShowMaxPopupRectangle() {
    Sdk::Ads::GetMediation().ShowRectangle(Value(FBConfigKey::MaxPopupRectangleId));
    HideRectangle();
}

void AdManager::HidePopupRectangle() {
    if (GlobalParams::IsShowRectangleMax) {
        Sdk::Ads::GetMediation().HideRectangle(Value(FBConfigKey::MaxPopupRectangleId));
    } else {
        // The same advert as in HideRectangle, so on the direct network either call clears both
        // positions.
        HideFiveRectangle();
    }
}

// Once the slot's flag has changed, every hide goes to the other network: what this one shows
// must come off first, at both rectangle positions.
void AdManager::TakeSlotOffScreen(Slot slot) {
    if (slot == Slot::Banner) {
        HideBanner();
    } else if (slot == Slot::Rectangle) {
        HideRectangle();
        if (GlobalParams::IsShowRectangleMax) {
            HidePopupRectangle();
        }
    }
}

// A direct rectangle is never replaced while on screen: once it has been shown for the
// configured time in all, it is renewed on the first frame after it was taken off.
void AdManager::RefreshFiveRectangle() {
    if (!isInitializeEnd || GlobalParams::IsShowRectangleMax) {
        return;
    }
    switch (fiveRectangleStatus) {
    case FiveRectangleStatus::Show: fiveRectangleRefreshTimer += Engine::GetTime().GetDeltaTime(); break;
    case FiveRectangleStatus::Hide:
        if (static_cast<double>(fiveRectangleRefreshTimer) >=
            static_cast<double>(FBConfigUtility::GetValueLong(FBConfigKey::FiveRectangleRefreshTime))) {
            fiveRectangleRefreshTimer = 0.0f;
            // Until the renewal acts (100 ms on), a refresh time of 0 or less would pass this
            // test on every frame and ask for a new advert each time.
            fiveRectangleStatus = FiveRectangleStatus::NoLoad;
            RequestFiveRectangle();
        }
        break;
    case FiveRectangleStatus::NoLoad: break;
    }
}

} // namespace Common::Velmo
