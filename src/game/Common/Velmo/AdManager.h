// The advertising controller: starts both advert networks once per process, decides which
// network serves each slot, requests, shows and hides adverts for the screens, answers the
// networks' failures with retries after AdFailedReloadTime or a move to the other network,
// mutes the music while a full-screen advert is up and reports every failure to analytics.
//
// Implements: start-up (Init: the direct network, the mediation network with the launch
// advert, the first request of every slot), the banner / rectangle / popup rectangle
// positions (at most one on screen) with the direct rectangle's renewal, interstitials and
// rewarded videos with their actions, the direct network's listener calls, and the failure
// texts and analytics event names.
// Does not: draw or fetch adverts (the networks do), pace adverts (the next screen does), or
// decide the first network of each slot (the startup screen draws the GlobalParams flags).
// Needs: the networks of sdk/ads/AdNetworks.h, the analytics logger, remote values through
// FBConfigUtility, the current runtime's scheduler, device and settings, and SoundManager.
//
// Main thread only. Timers and coroutines run on game time. A timer that outlives this
// component does nothing; adverts it owns never call it after it is gone.
#pragma once

#include "engine/device/Device.h"
#include "engine/events/Subject.h"
#include "engine/scheduler/Scheduler.h"
#include "game/Common/Velmo/SceneSingleton.h"
#include "sdk/ads/direct/DirectNetwork.h"
#include "sdk/ads/mediation/MediationNetwork.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Velmo {

enum class FiveRectangleStatus : int { NoLoad = 0, Show = 1, Hide = 2 };

// Screen pixels from the top-left corner: left and top edge, then size. Only x, y and the width
// reach the network, truncated to whole pixels.
struct AdPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class AdManager final : public SceneSingleton<AdManager>,
                        public Sdk::Ads::Direct::LoadListener,
                        public Sdk::Ads::Direct::ViewEventListener {
public:
    // Seconds before a failed advert is asked for again.
    static constexpr float AdFailedReloadTime = 5.0f;

    AdManager();
    ~AdManager() override;

    // [SECTION] Start-up
    // Once per component; a second call is ignored.
    void Init();
    // There is no tracking-permission step on this platform.
    bool CompletedInitialTracking() const { return true; }
    bool IsInitializeEnd() const { return isInitializeEnd; }
    bool NowInitialize() const { return nowInitialize; }

    // [SECTION] Banner and rectangles (showing one position takes the other two off)
    void ShowBanner();
    void RequestRectangle();
    // Only while the mediation network serves the rectangles.
    void RequestMaxPopupRectangle();
    void ShowRectangle();
    void ShowPopupRectangle();

    // [SECTION] Full-screen adverts
    void RequestInterstitial();
    bool CanShowInterstitial() const;
    // With nothing ready the slot moves to the other network and is requested there.
    void ShowInterstitial();
    // The action runs once the next interstitial has closed; not if none is shown.
    void ShowRakutenInterstitial(std::function<void()> action);
    // The last interstitial load failure was for lack of adverts to serve.
    bool IsInterstitialAdStockError() const { return isInterstitialAdStockError; }
    bool IsLoadedVideoAd() const;
    // The action runs when the video has earned its reward (a direct-network video: when it
    // closes, watched to the end or not). With no video the action is dropped.
    void ShowRewardVideo(std::function<void()> action);

    // [SECTION] Direct-network listener calls
    void OnFiveAdLoad(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdLoadError(Sdk::Ads::Direct::Ad& f, Sdk::Ads::Direct::ErrorCode errorCode) override;
    void OnFiveAdViewError(Sdk::Ads::Direct::Ad& f, Sdk::Ads::Direct::ErrorCode errorCode) override;
    void OnFiveAdClick(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdClose(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdStart(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdPause(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdResume(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdViewThrough(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdReplay(Sdk::Ads::Direct::Ad& f) override;
    void OnFiveAdImpression(Sdk::Ads::Direct::Ad& f) override;

    // [SECTION] Texts and geometry (pure; public for the debug tools and tests)
    // Split at every comma: no trimming, empty entries kept, "" is one empty id.
    static std::vector<std::string> GetAdIds(std::string_view adId);
    static std::string GetMaxErrorMessage(int errorCode);
    static std::string GetFiveErrorMessage(Sdk::Ads::Direct::ErrorCode errorCode);
    // The code's name as the direct network declares it, or its number.
    static std::string GetFiveErrorCodeName(Sdk::Ads::Direct::ErrorCode errorCode);
    // Of the current runtime's play area (Engine::Device::GetPlayArea) and platform, in the
    // screen's pixels.
    static AdPlacement GetFiveBannerRect();
    static AdPlacement GetFiveRectangleRect();
    static AdPlacement GetFivePopupRectangleRect();

    // The direct rectangle's refresh step; retired advert objects are let go here; the direct
    // adverts follow a change of the screen's size to their place in the new play area.
    void OnUpdate() override;
    void OnDestroy() override;

    // Shared with the running start-up step, which clears it however it ends.
    struct AdInitState {
        bool running = false;
        // A trigger arrived while a run was under way.
        bool triggeredMeanwhile = false;
    };

private:
    // Slots as the retries key them; the direct network's error order.
    enum class Slot : int { Banner = 0, Rectangle = 1, RewardedVideo = 2, Interstitial = 3 };
    enum class Source : int { Mediation = 0, Direct = 1 };
    static constexpr std::size_t SlotCount = 4;

    // [SECTION] Start-up steps
    Engine::Task InitSequence();
    void MaxAppOpenInit();
    void AdInit();
    Engine::Task AdInitSequence();
    void MaxInit();
    void FiveInit();
    void InitSubject();
    void AuthorizationRequestCheck() {}
    bool IsTrackingAuthorized() const { return true; }

    // [SECTION] Mediation events
    void OnMaxLoadFailed(Slot slot, const Sdk::Ads::Mediation::AdError& error);
    void OnMaxInterstitialHidden();
    void OnMaxRewardedHidden();
    void OnAppOpenLoaded();
    void OnAppOpenFailed(std::string_view warning, const Sdk::Ads::Mediation::AdError& error);

    // [SECTION] Banner and rectangles
    void RequestBanner();
    void HideBanner();
    void RequestMaxRectangle();
    void RequestFiveRectangle();
    Engine::Task RequestFiveRectangleSequence();
    void ShowMaxRectangle();
    enum class RectanglePlace : int { Lower, Popup };
    static AdPlacement RectangleRectOf(RectanglePlace place);
    // The one direct rectangle, at either position.
    void ShowFiveRectangleAt(RectanglePlace place);
    // Where the direct banner and rectangle belong in the play area of the moment.
    void FollowPlayArea();
    void HideRectangle();
    void HideFiveRectangle();
    void ShowMaxPopupRectangle();
    void HidePopupRectangle();
    void RefreshFiveRectangle();
    // Before the slot moves to the other network.
    void TakeSlotOffScreen(Slot slot);

    // [SECTION] Full-screen adverts
    void RequestMovieAd();
    void RunOpenRakutenPortal();
    void SetMusicMute(bool mute);
    void RestoreMusicMute();

    // [SECTION] Direct-network errors
    static bool* SlotFlag(Slot slot);
    std::optional<Slot> FindErrorSlot(const std::string& slotId, bool layoutOnly) const;
    // The request a direct-network failure of the slot leads to (a retry or a move).
    void RequestDirectSlot(Slot slot);
    void HandleDirectSlotError(Slot slot, Sdk::Ads::Direct::ErrorCode errorCode);
    // View errors only concern the banner and the rectangle.
    void OnFiveAdError(Sdk::Ads::Direct::Ad& f, Sdk::Ads::Direct::ErrorCode errorCode, bool isViewError);

    // [SECTION] Helpers
    // At most one retry waits per slot and network: repeated failures while one waits are
    // answered by that one.
    void ScheduleRetry(Slot slot, Source source, std::function<void(AdManager&)> request);
    void StartOwnCoroutine(Engine::Task task);
    void SendLogEvent(std::string_view name) const;
    // Takes the old object off screen for good; it is let go after the current call.
    void RetireLayoutAd(std::unique_ptr<Sdk::Ads::Direct::LayoutAd>& ad);
    // Kept while it is on screen, so its close still arrives.
    void RetireFullScreenAd(std::unique_ptr<Sdk::Ads::Direct::Ad> ad);
    void SweepRetiredAds();
    static bool IsLoaded(const Sdk::Ads::Direct::Ad* ad);
    static bool IsLayoutLoaded(const Sdk::Ads::Direct::LayoutAd* ad);
    // The next entry of a rotated id list, index kept in range.
    static std::string TakeNextId(std::string_view listValue, std::int32_t& index);

    Engine::Subject<> requestInterstitial;
    Engine::Subject<> requestRewardVideo;
    Engine::Subject<> shownRewardVideo;
    Engine::Subject<> muteBgm;
    std::function<void()> rewardVideoAction;
    std::function<void()> openRakutenPortal;
    // Seconds the direct rectangle has been on screen since the refresh step renewed it.
    float fiveRectangleRefreshTimer = 0.0f;
    FiveRectangleStatus fiveRectangleStatus = FiveRectangleStatus::NoLoad;
    std::unique_ptr<Sdk::Ads::Direct::LayoutAd> fiveBannerAd;
    // At both the rectangle and the popup position.
    std::unique_ptr<Sdk::Ads::Direct::LayoutAd> fiveRectangleAd;
    // Where fiveRectangleAd was last shown, and the play area the direct adverts were placed in.
    RectanglePlace fiveRectanglePlace = RectanglePlace::Lower;
    std::optional<Engine::PixelArea> placedInArea;
    std::unique_ptr<Sdk::Ads::Direct::RewardedAd> fiveMovieAd;
    std::unique_ptr<Sdk::Ads::Direct::InterstitialAd> fiveInterstitialAd;
    std::int32_t currentFiveRectangleIdIndex = 0;
    std::int32_t currentFiveInterstitialIdIndex = 0;
    bool isInitializeEnd = false;
    bool nowInitialize = false;
    bool isTest = false;
    bool isInterstitialAdStockError = false;

    std::string appOpenId;
    std::shared_ptr<AdInitState> adInitState = std::make_shared<AdInitState>();
    bool isSubjectConnected = false;
    bool isMaxHandlersRegistered = false;
    std::array<Engine::TimerHandle, SlotCount * 2> pendingRetries{};
    std::vector<std::unique_ptr<Sdk::Ads::Direct::Ad>> retiredLayoutAds;
    std::vector<std::unique_ptr<Sdk::Ads::Direct::Ad>> retiredFullScreenAds;
};

} // namespace Common::Velmo
