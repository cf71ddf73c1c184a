// The mediation ad network as the advertising controller uses it: adverts addressed by an ad
// unit id, events published on streams.
//
// Implements (as an interface): the SDK key and start; banner and medium rectangle created at a
// position (loading at once, hidden until shown), shown and hidden; interstitial, rewarded video
// and app-open advert loaded, asked whether ready, and shown (no placement, no custom data).
// Does not: say how adverts are fetched or drawn; that is each network's own.
//
// Main thread only: every event is pushed on the main thread, never from inside the call that
// caused it (a load failure comes a frame later at the soonest).
#pragma once

#include "engine/events/Subject.h"

#include <string>
#include <string_view>

namespace Sdk::Ads::Mediation {

// Codes the game relies on; any other code only names the failure.
inline constexpr int NetworkErrorCode = -1000;
inline constexpr int NoFillCode = 204;

struct AdError {
    int code = 0;
    std::string message;
};

enum class BannerPosition { BottomCenter };
enum class RectanglePosition { BottomCenter, Centered };

// Each stream carries the ad unit id the event is about.
struct MediationEvents {
    Engine::Subject<> SdkInitialized;
    Engine::Subject<std::string, AdError> BannerLoadFailed;
    // One stream for every rectangle unit.
    Engine::Subject<std::string, AdError> RectangleLoadFailed;
    Engine::Subject<std::string, AdError> InterstitialLoadFailed;
    Engine::Subject<std::string> InterstitialHidden;
    Engine::Subject<std::string, AdError> RewardedLoadFailed;
    Engine::Subject<std::string> RewardedHidden;
    Engine::Subject<std::string> RewardReceived;
    Engine::Subject<std::string> AppOpenLoaded;
    Engine::Subject<std::string> AppOpenHidden;
    Engine::Subject<std::string, AdError> AppOpenLoadFailed;
    Engine::Subject<std::string, AdError> AppOpenDisplayFailed;
};

class MediationNetwork {
public:
    virtual ~MediationNetwork() = default;

    virtual MediationEvents& Events() = 0;

    virtual void SetSdkKey(std::string_view sdkKey) = 0;
    virtual void Initialize() = 0;

    virtual void CreateBanner(std::string_view adUnitId, BannerPosition position) = 0;
    virtual void ShowBanner(std::string_view adUnitId) = 0;
    virtual void HideBanner(std::string_view adUnitId) = 0;

    virtual void CreateRectangle(std::string_view adUnitId, RectanglePosition position) = 0;
    virtual void ShowRectangle(std::string_view adUnitId) = 0;
    virtual void HideRectangle(std::string_view adUnitId) = 0;

    virtual void LoadInterstitial(std::string_view adUnitId) = 0;
    virtual bool IsInterstitialReady(std::string_view adUnitId) const = 0;
    virtual void ShowInterstitial(std::string_view adUnitId) = 0;

    virtual void LoadRewarded(std::string_view adUnitId) = 0;
    virtual bool IsRewardedReady(std::string_view adUnitId) const = 0;
    virtual void ShowRewarded(std::string_view adUnitId) = 0;

    virtual void LoadAppOpen(std::string_view adUnitId) = 0;
    virtual bool IsAppOpenReady(std::string_view adUnitId) const = 0;
    virtual void ShowAppOpen(std::string_view adUnitId) = 0;
};

} // namespace Sdk::Ads::Mediation
