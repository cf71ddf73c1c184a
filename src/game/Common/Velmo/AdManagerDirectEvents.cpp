// The direct network's listener calls to AdManager: load and view errors with their retries or
// the move to the mediation network, and the end of a full-screen advert.
#include "game/Common/Velmo/AdManager.h"

#include "engine/log/Log.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"

namespace Common::Velmo {

namespace Direct = Sdk::Ads::Direct;

namespace {

struct DirectSlotTexts {
    std::string_view eventPrefix;
    std::string_view warningName;
};

constexpr std::array<DirectSlotTexts, 4> SlotTexts{{
    {"LAP_Banner_", "Banner"},
    {"LAP_Rectangle_", "Rectangle"},
    {"LAP_Reward_", "MovieAd"},
    {"LAP_Interstitial_", "Interstitial"},
}};

bool ValueContains(const std::string& key, const std::string& slotId) {
    return FBConfigUtility::GetValueString(key).find(slotId) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Slots of a call

bool* AdManager::SlotFlag(Slot slot) {
    switch (slot) {
    case Slot::Banner: return &GlobalParams::IsShowBannerMax;
    case Slot::Rectangle: return &GlobalParams::IsShowRectangleMax;
    case Slot::RewardedVideo: return &GlobalParams::IsShowMovieAdMax;
    case Slot::Interstitial: return &GlobalParams::IsShowInterstitialMax;
    }
    return nullptr;
}

// The configured value that holds the slot id anywhere in its text decides, in slot order.
std::optional<AdManager::Slot> AdManager::FindErrorSlot(const std::string& slotId, bool layoutOnly) const {
    if (ValueContains(FBConfigKey::FiveBannerAd, slotId)) {
        return Slot::Banner;
    }
    if (ValueContains(FBConfigKey::FiveRectangleAd, slotId)) {
        return Slot::Rectangle;
    }
    if (layoutOnly) {
        return std::nullopt;
    }
    if (ValueContains(FBConfigKey::FiveMovieAd, slotId)) {
        return Slot::RewardedVideo;
    }
    if (ValueContains(FBConfigKey::FiveInterstitialAd, slotId)) {
        return Slot::Interstitial;
    }
    return std::nullopt;
}

void AdManager::RequestDirectSlot(Slot slot) {
    switch (slot) {
    case Slot::Banner: RequestBanner(); break;
    case Slot::Rectangle: RequestRectangle(); break;
    case Slot::RewardedVideo: requestRewardVideo.OnNext(); break;
    case Slot::Interstitial: requestInterstitial.OnNext(); break;
    }
}

void AdManager::HandleDirectSlotError(Slot slot, Direct::ErrorCode errorCode) {
    Engine::Log::Warning("OnFiveAdError: " + std::string(SlotTexts[static_cast<std::size_t>(slot)].warningName) +
                         "  errorCode = " + GetFiveErrorCodeName(errorCode));
    if (errorCode == Direct::ErrorCode::NetworkError) {
        // Same network again, later; the slot stays where it is.
        ScheduleRetry(slot, Source::Direct, [slot](AdManager& ads) { ads.RequestDirectSlot(slot); });
        return;
    }
    bool* flag = SlotFlag(slot);
    if (*flag) {
        return;
    }
    TakeSlotOffScreen(slot);
    *flag = true;
    RequestDirectSlot(slot);
    if (slot == Slot::Rectangle) {
        RequestMaxPopupRectangle();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Listener calls

void AdManager::OnFiveAdError(Direct::Ad& f, Direct::ErrorCode errorCode, bool isViewError) {
    // Copied first: a request below may replace (and retire) this very advert.
    const std::string slotId = f.GetSlotId();
    const std::string text = GetFiveErrorMessage(errorCode);
    std::string name = text;
    // A slot id of no configured slot, and full-screen adverts failing on screen, are only
    // counted, under the bare text.
    if (const std::optional<Slot> slot = FindErrorSlot(slotId, isViewError)) {
        name = std::string(SlotTexts[static_cast<std::size_t>(*slot)].eventPrefix) + text;
        if (*slot == Slot::Interstitial) {
            isInterstitialAdStockError = errorCode == Direct::ErrorCode::NoAd;
        }
        HandleDirectSlotError(*slot, errorCode);
    }
    SendLogEvent(name);
}

void AdManager::OnFiveAdLoadError(Direct::Ad& f, Direct::ErrorCode errorCode) { OnFiveAdError(f, errorCode, false); }

void AdManager::OnFiveAdViewError(Direct::Ad& f, Direct::ErrorCode errorCode) { OnFiveAdError(f, errorCode, true); }

void AdManager::OnFiveAdClose(Direct::Ad& f) {
    const std::string slotId = f.GetSlotId();
    if (slotId == FBConfigUtility::GetValueString(FBConfigKey::FiveMovieAd)) {
        requestRewardVideo.OnNext();
        // Closed early or not, the video pays.
        shownRewardVideo.OnNext();
        muteBgm.OnNext();
    } else if (ValueContains(FBConfigKey::FiveInterstitialAd, slotId)) {
        RunOpenRakutenPortal();
        requestInterstitial.OnNext();
        muteBgm.OnNext();
    }
}

// A finished load is found by the next show's state test; the rest is the network's own.
void AdManager::OnFiveAdLoad(Direct::Ad&) {}
void AdManager::OnFiveAdClick(Direct::Ad&) {}
void AdManager::OnFiveAdStart(Direct::Ad&) {}
void AdManager::OnFiveAdPause(Direct::Ad&) {}
void AdManager::OnFiveAdResume(Direct::Ad&) {}
void AdManager::OnFiveAdViewThrough(Direct::Ad&) {}
void AdManager::OnFiveAdReplay(Direct::Ad&) {}
void AdManager::OnFiveAdImpression(Direct::Ad&) {}

} // namespace Common::Velmo
