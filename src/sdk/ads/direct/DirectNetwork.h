// The direct ad network as the advertising controller uses it: advert objects per slot id,
// answered through a load listener and a view-event listener.
//
// Implements (as an interface): start with a configuration and the controller's scene object;
// layout adverts (created with a width, loaded, added at a pixel position, moved and resized
// with the screen, removed, disposed);
// interstitials and rewarded videos (created, loaded, shown); each advert's slot id and state.
// Does not: say how adverts are fetched or drawn; that is each network's own.
//
// Main thread only: listener calls come on the main thread, never from inside the call that
// caused them. An advert calls its listeners only while it lives, and never after Dispose.
#pragma once

#include <memory>
#include <set>
#include <string>

namespace Engine {
class GameObject;
}

namespace Sdk::Ads::Direct {

enum class ErrorCode : int {
    NetworkError = 1,
    NoAd = 2,
    NoFill = 3,
    BadAppId = 4,
    StorageError = 5,
    InternalError = 6,
    UnsupportedOsVersion = 7,
    InvalidState = 8,
    BadSlotId = 9,
    Suppressed = 10,
    PlayerError = 12,
};

// Only Loaded is tested by the game; the others are for the network and debugging.
enum class AdState : int { NotLoaded = 1, Loading = 2, Loaded = 3, Showing = 4, Closed = 5, Error = 6 };

enum class Format { CustomLayout };

struct DirectConfig {
    std::string appId;
    std::set<Format> formats;
    bool isTest = false;
};

class Ad;

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnFiveAdLoad(Ad& ad) = 0;
    virtual void OnFiveAdLoadError(Ad& ad, ErrorCode code) = 0;
};

// In the order the network declares them.
class ViewEventListener {
public:
    virtual ~ViewEventListener() = default;
    virtual void OnFiveAdViewError(Ad& ad, ErrorCode code) = 0;
    virtual void OnFiveAdClick(Ad& ad) = 0;
    virtual void OnFiveAdClose(Ad& ad) = 0;
    virtual void OnFiveAdStart(Ad& ad) = 0;
    virtual void OnFiveAdPause(Ad& ad) = 0;
    virtual void OnFiveAdResume(Ad& ad) = 0;
    virtual void OnFiveAdViewThrough(Ad& ad) = 0;
    virtual void OnFiveAdReplay(Ad& ad) = 0;
    virtual void OnFiveAdImpression(Ad& ad) = 0;
};

class Ad {
public:
    virtual ~Ad() = default;
    virtual const std::string& GetSlotId() const = 0;
    virtual AdState GetState() const = 0;
    // Not owned; set both before loading.
    virtual void SetLoadListener(LoadListener* listener) = 0;
    virtual void SetViewEventListener(ViewEventListener* listener) = 0;
    // Answered later through the load listener.
    virtual void LoadAdAsync() = 0;
};

class LayoutAd : public Ad {
public:
    // Left and top edge, whole screen pixels from the top-left corner.
    virtual void AddAt(int x, int y) = 0;
    // The screen changed size: from now on the advert is `width` pixels wide, and one on the
    // screen moves to this left and top edge where it is, with no new impression. One off the
    // screen keeps the width for its next AddAt.
    virtual void MoveTo(int x, int y, int width) = 0;
    // Off screen, reusable.
    virtual void Remove() = 0;
    // Off screen for good; no listener call follows.
    virtual void Dispose() = 0;
};

class InterstitialAd : public Ad {
public:
    // Whether it began showing; the game does not use it.
    virtual bool Show() = 0;
};

class RewardedAd : public Ad {
public:
    virtual bool Show() = 0;
};

class DirectNetwork {
public:
    virtual ~DirectNetwork() = default;

    virtual void Initialize(const DirectConfig& config, Engine::GameObject& owner) = 0;
    virtual std::unique_ptr<LayoutAd> CreateLayoutAd(const std::string& slotId, int width) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& slotId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewarded(const std::string& slotId) = 0;
};

} // namespace Sdk::Ads::Direct
