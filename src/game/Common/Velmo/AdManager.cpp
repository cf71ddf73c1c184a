// Index of this file:
// [SECTION] Construction and component hooks
// [SECTION] Start-up
// [SECTION] Mediation events
// [SECTION] Texts
// [SECTION] Helpers
// Banner and rectangles: AdManagerPositions.cpp. Full-screen adverts: AdManagerFullScreen.cpp.
// The direct network's listener calls: AdManagerDirectEvents.cpp.
#include "game/Common/Velmo/AdManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/ads/AdNetworks.h"
#include "sdk/analytics/Analytics.h"

#include <algorithm>
#include <utility>

namespace Common::Velmo {

namespace Mediation = Sdk::Ads::Mediation;
namespace Direct = Sdk::Ads::Direct;

namespace {

// Clears the start-up step's running flag however the step ends: finished, failed or stopped.
class RunningScope {
public:
    explicit RunningScope(std::shared_ptr<AdManager::AdInitState> shared) : state(std::move(shared)) {
        state->running = true;
        // Whatever called for this run is answered by it.
        state->triggeredMeanwhile = false;
    }
    ~RunningScope() { state->running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::shared_ptr<AdManager::AdInitState> state;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Construction and component hooks

AdManager::AdManager() = default;

AdManager::~AdManager() = default;

void AdManager::OnUpdate() {
    // A trigger that came while a start-up run was under way, which then failed or stopped.
    if (adInitState->triggeredMeanwhile && !adInitState->running) {
        adInitState->triggeredMeanwhile = false;
        AdInit();
    }
    SweepRetiredAds();
    FollowPlayArea();
    RefreshFiveRectangle();
}

void AdManager::OnDestroy() {
    // Off screen for good, and no advert calls a component that is gone.
    RetireLayoutAd(fiveBannerAd);
    RetireLayoutAd(fiveRectangleAd);
    fiveMovieAd.reset();
    fiveInterstitialAd.reset();
    retiredLayoutAds.clear();
    retiredFullScreenAds.clear();
    for (Engine::TimerHandle& retry : pendingRetries) {
        retry.Cancel();
    }
    SceneSingleton<AdManager>::OnDestroy();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Start-up

void AdManager::Init() { StartOwnCoroutine(InitSequence()); }

Engine::Task AdManager::InitSequence() {
    if (nowInitialize) {
        co_return;
    }
    nowInitialize = true;
    isTest = FBConfigUtility::GetValueBool(FBConfigKey::TestAd);
    FiveInit();
    co_await Engine::Seconds{0.05f};
    MaxAppOpenInit();
}

void AdManager::FiveInit() {
    Engine::Random& random = Engine::GetRuntime().GetRandom();
    const auto draw = [&](const std::string& key) {
        return static_cast<std::int32_t>(
            random.Range(0, static_cast<int>(GetAdIds(FBConfigUtility::GetValueString(key)).size())));
    };
    currentFiveRectangleIdIndex = draw(FBConfigKey::FiveRectangleAd);
    currentFiveInterstitialIdIndex = draw(FBConfigKey::FiveInterstitialAd);

    Direct::DirectConfig config;
    config.appId = FBConfigUtility::GetValueString(FBConfigKey::FiveAppId);
    config.formats = {Direct::Format::CustomLayout};
    config.isTest = isTest;
    Sdk::Ads::GetDirect().Initialize(config, GetGameObject());
}

void AdManager::MaxAppOpenInit() {
    AuthorizationRequestCheck();
    Mediation::MediationNetwork& mediation = Sdk::Ads::GetMediation();
    mediation.SetSdkKey(Consts::MaxSdkKey);
    mediation.Initialize();

    appOpenId = FBConfigUtility::GetValueString(FBConfigKey::MaxAppOpen);
    if (appOpenId.empty()) {
        Engine::Log::Warning("OpenAdのIDがないため、起動時広告をスキップ");
        AdInit();
        return;
    }

    Mediation::MediationEvents& events = mediation.Events();
    events.SdkInitialized.Subscribe([this] { Sdk::Ads::GetMediation().LoadAppOpen(appOpenId); }).AddTo(*this);
    events.AppOpenLoaded.Subscribe([this](const std::string&) { OnAppOpenLoaded(); }).AddTo(*this);
    events.AppOpenHidden.Subscribe([this](const std::string&) { AdInit(); }).AddTo(*this);
    events.AppOpenLoadFailed
        .Subscribe([this](const std::string&, const Mediation::AdError& error) {
            OnAppOpenFailed("MaxAppOpen: OnAdLoadFailedEvent ", error);
        })
        .AddTo(*this);
    events.AppOpenDisplayFailed
        .Subscribe([this](const std::string&, const Mediation::AdError& error) {
            OnAppOpenFailed("MaxAppOpen: OnAdDisplayFailedEvent ", error);
        })
        .AddTo(*this);

    // The launch advert never holds start-up up for long, answered or not.
    Engine::GetRuntime().GetScheduler().After(10.0f, [self = Engine::WeakRef<AdManager>(this)] {
        if (AdManager* ads = self.Get()) {
            ads->AdInit();
        }
    });
}

void AdManager::AdInit() {
    if (isInitializeEnd) {
        return;
    }
    // The 10 s timer and the end of the launch advert can both get here; a second run while
    // one is under way would connect the streams twice and pay every reward twice. The
    // trigger is kept instead: should the run under way fail, the next frame starts another.
    if (adInitState->running) {
        adInitState->triggeredMeanwhile = true;
        return;
    }
    StartOwnCoroutine(AdInitSequence());
}

Engine::Task AdManager::AdInitSequence() {
    const RunningScope running(adInitState);
    MaxInit();
    co_await Engine::Seconds{0.2f};
    InitSubject();
    RequestInterstitial();
    co_await Engine::Seconds{0.2f};
    RequestMovieAd();
    if (GlobalParams::IsShowRectangleMax) {
        isInitializeEnd = true;
        co_return;
    }
    co_await Engine::Seconds{0.2f};
    RequestFiveRectangle();
    isInitializeEnd = true;
}

void AdManager::MaxInit() {
    RequestBanner();
    if (GlobalParams::IsShowRectangleMax) {
        RequestMaxRectangle();
        RequestMaxPopupRectangle();
    }
    // A start-up step that failed runs again from the top; its handlers stay registered once.
    if (isMaxHandlersRegistered) {
        return;
    }
    Mediation::MediationEvents& events = Sdk::Ads::GetMediation().Events();
    const auto onLoadFailed = [this](Slot slot) {
        return [this, slot](const std::string&, const Mediation::AdError& error) { OnMaxLoadFailed(slot, error); };
    };
    events.BannerLoadFailed.Subscribe(onLoadFailed(Slot::Banner)).AddTo(*this);
    events.RectangleLoadFailed.Subscribe(onLoadFailed(Slot::Rectangle)).AddTo(*this);
    events.InterstitialLoadFailed.Subscribe(onLoadFailed(Slot::Interstitial)).AddTo(*this);
    events.RewardedLoadFailed.Subscribe(onLoadFailed(Slot::RewardedVideo)).AddTo(*this);
    events.InterstitialHidden.Subscribe([this](const std::string&) { OnMaxInterstitialHidden(); }).AddTo(*this);
    events.RewardedHidden.Subscribe([this](const std::string&) { OnMaxRewardedHidden(); }).AddTo(*this);
    events.RewardReceived.Subscribe([this](const std::string&) { shownRewardVideo.OnNext(); }).AddTo(*this);
    isMaxHandlersRegistered = true;
}

void AdManager::InitSubject() {
    // Once: a second subscriber would request every advert twice and pay every reward twice.
    if (isSubjectConnected) {
        return;
    }
    requestRewardVideo.Subscribe([this] { RequestMovieAd(); }).AddTo(*this);
    shownRewardVideo
        .Subscribe([this] {
            if (rewardVideoAction) {
                rewardVideoAction();
            }
        })
        .AddTo(*this);
    muteBgm.Subscribe([this] { RestoreMusicMute(); }).AddTo(*this);
    requestInterstitial.Subscribe([this] { RequestInterstitial(); }).AddTo(*this);
    isSubjectConnected = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Mediation events

void AdManager::OnMaxLoadFailed(Slot slot, const Mediation::AdError& error) {
    static constexpr std::array<std::string_view, SlotCount> Names{"Banner", "Rectangle", "Reward", "Interstitial"};
    const std::string_view name = Names[static_cast<std::size_t>(slot)];
    const std::string text = GetMaxErrorMessage(error.code);
    Engine::Log::Warning("Max" + std::string(name) + ": OnAdLoadFailedEvent " + text);
    std::string event = "MAX_" + std::string(name) + "_" + text;
    // The layout adverts' reports have always carried a blank (and the banner the message).
    if (slot == Slot::Banner) {
        event += " " + error.message;
    } else if (slot == Slot::Rectangle) {
        event += " ";
    }
    SendLogEvent(event);

    // A network error stays and retries here; anything else moves the slot to the direct network.
    if (error.code != Mediation::NetworkErrorCode) {
        TakeSlotOffScreen(slot);
        *SlotFlag(slot) = false;
    }
    if (slot == Slot::Interstitial) {
        isInterstitialAdStockError = error.code == Mediation::NoFillCode;
    }
    ScheduleRetry(slot, Source::Mediation, [slot](AdManager& ads) {
        switch (slot) {
        case Slot::Banner: ads.RequestBanner(); break;
        case Slot::Rectangle: ads.RequestRectangle(); break;
        case Slot::RewardedVideo: ads.RequestMovieAd(); break;
        case Slot::Interstitial: ads.requestInterstitial.OnNext(); break;
        }
    });
}

void AdManager::OnMaxInterstitialHidden() {
    muteBgm.OnNext();
    RunOpenRakutenPortal();
    requestInterstitial.OnNext();
}

void AdManager::OnMaxRewardedHidden() {
    muteBgm.OnNext();
    requestRewardVideo.OnNext();
}

void AdManager::OnAppOpenLoaded() {
    // Too late: the game is already under way.
    if (isInitializeEnd) {
        return;
    }
    Mediation::MediationNetwork& mediation = Sdk::Ads::GetMediation();
    if (mediation.IsAppOpenReady(appOpenId)) {
        mediation.ShowAppOpen(appOpenId);
    } else {
        mediation.LoadAppOpen(appOpenId);
    }
}

void AdManager::OnAppOpenFailed(std::string_view warning, const Mediation::AdError& error) {
    const std::string text = GetMaxErrorMessage(error.code);
    Engine::Log::Warning(std::string(warning) + text);
    SendLogEvent("MAX_AppOpen_" + text);
    AdInit();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Texts

std::vector<std::string> AdManager::GetAdIds(std::string_view adId) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = adId.find(',', start);
        if (comma == std::string_view::npos) {
            ids.emplace_back(adId.substr(start));
            return ids;
        }
        ids.emplace_back(adId.substr(start, comma - start));
        start = comma + 1;
    }
}

std::string AdManager::GetMaxErrorMessage(int errorCode) {
    switch (errorCode) {
    case 204: return "NoFill";
    case -1: return "Unspecified";
    case -23: return "FullscreenAdAlreadyShowing";
    case -24: return "FullscreenAdNotReady";
    case -1000: return "NetworkError";
    case -1001: return "NetworkTimeout";
    case -1009: return "NoNetwork";
    case -4205: return "AdDisplayFailed";
    case -5001: return "AdLoadFailed";
    default: return "OtherError";
    }
}

std::string AdManager::GetFiveErrorMessage(Direct::ErrorCode errorCode) {
    switch (errorCode) {
    case Direct::ErrorCode::NetworkError: return "NetworkError";
    case Direct::ErrorCode::NoAd: return "NoAd";
    case Direct::ErrorCode::BadAppId: return "BadAppId";
    case Direct::ErrorCode::StorageError: return "StorageError";
    case Direct::ErrorCode::InternalError: return "InternalError";
    case Direct::ErrorCode::InvalidState: return "InvalidState";
    case Direct::ErrorCode::BadSlotId: return "BadSlotId";
    case Direct::ErrorCode::Suppressed: return "Suppressed";
    case Direct::ErrorCode::PlayerError: return "PlayerError";
    // No fill and an unsupported system are not told apart in the reports.
    default: return "OtherError";
    }
}

std::string AdManager::GetFiveErrorCodeName(Direct::ErrorCode errorCode) {
    switch (errorCode) {
    case Direct::ErrorCode::NetworkError: return "NetworkError";
    case Direct::ErrorCode::NoAd: return "NoAd";
    case Direct::ErrorCode::NoFill: return "NoFill";
    case Direct::ErrorCode::BadAppId: return "BadAppId";
    case Direct::ErrorCode::StorageError: return "StorageError";
    case Direct::ErrorCode::InternalError: return "InternalError";
    case Direct::ErrorCode::UnsupportedOsVersion: return "UnsupportedOsVersion";
    case Direct::ErrorCode::InvalidState: return "InvalidState";
    case Direct::ErrorCode::BadSlotId: return "BadSlotId";
    case Direct::ErrorCode::Suppressed: return "Suppressed";
    case Direct::ErrorCode::PlayerError: return "PlayerError";
    }
    return std::to_string(static_cast<int>(errorCode));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Helpers

void AdManager::ScheduleRetry(Slot slot, Source source, std::function<void(AdManager&)> request) {
    Engine::TimerHandle& pending =
        pendingRetries[static_cast<std::size_t>(slot) * 2 + static_cast<std::size_t>(source)];
    if (pending.IsPending()) {
        return;
    }
    // Not owned by this component, so a retry survives it being switched off; once it is
    // destroyed the retry finds nothing to do.
    pending = Engine::GetRuntime().GetScheduler().After(
        AdFailedReloadTime, [self = Engine::WeakRef<AdManager>(this), request = std::move(request)] {
            if (AdManager* ads = self.Get()) {
                request(*ads);
            }
        });
}

void AdManager::StartOwnCoroutine(Engine::Task task) {
    Engine::GetRuntime().GetScheduler().StartCoroutine(*this, std::move(task));
}

void AdManager::SendLogEvent(std::string_view name) const { Sdk::Analytics::GetLogger().LogEvent(name); }

void AdManager::RetireLayoutAd(std::unique_ptr<Direct::LayoutAd>& ad) {
    if (!ad) {
        return;
    }
    ad->Remove();
    ad->Dispose();
    // This may be the advert whose own listener call is running: it is freed on the next frame.
    retiredLayoutAds.push_back(std::move(ad));
}

void AdManager::RetireFullScreenAd(std::unique_ptr<Direct::Ad> ad) {
    if (ad) {
        retiredFullScreenAds.push_back(std::move(ad));
    }
}

void AdManager::SweepRetiredAds() {
    retiredLayoutAds.clear();
    std::erase_if(retiredFullScreenAds, [](const std::unique_ptr<Direct::Ad>& ad) {
        return ad->GetState() != Direct::AdState::Showing;
    });
}

bool AdManager::IsLoaded(const Direct::Ad* ad) { return ad != nullptr && ad->GetState() == Direct::AdState::Loaded; }

// A layout advert that has been placed once may report Showing from then on, taken off or
// not; it still holds its loaded content and is placed again by the next show.
bool AdManager::IsLayoutLoaded(const Direct::LayoutAd* ad) {
    return ad != nullptr && (ad->GetState() == Direct::AdState::Loaded || ad->GetState() == Direct::AdState::Showing);
}

std::string AdManager::TakeNextId(std::string_view listValue, std::int32_t& index) {
    const std::vector<std::string> ids = GetAdIds(listValue);
    const auto count = static_cast<std::int32_t>(ids.size());
    // The list may have shrunk since the index was drawn (a later remote value).
    if (index < 0 || index >= count) {
        index = 0;
    }
    std::string id = ids[static_cast<std::size_t>(index)];
    ++index;
    if (index >= count) {
        index = 0;
    }
    return id;
}

} // namespace Common::Velmo
