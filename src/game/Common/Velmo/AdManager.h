// The advertising controller as the screens call it.
//
// Implements: the operations the screens use, with the answers of a game that has no advert
// network to talk to: no advert is ever ready, requests and shows go nowhere.
// Does not (yet): talk to the mediation and direct networks, pace or retry anything, send
// analytics. The network side replaces the bodies of these operations; the screens' calls stay.
#pragma once

#include "game/Common/Velmo/SceneSingleton.h"

#include <functional>

namespace Common::Velmo {

class AdManager final : public SceneSingleton<AdManager> {
public:
    void Init() {}
    bool CompletedInitialTracking() const { return true; }
    bool IsInitializeEnd() const { return initializeEnd; }
    bool NowInitialize() const { return false; }

    void ShowBanner() {}
    void RequestRectangle() {}
    void RequestMaxPopupRectangle() {}
    void ShowRectangle() {}
    void ShowPopupRectangle() {}

    void RequestInterstitial() {}
    bool CanShowInterstitial() const { return false; }
    void ShowInterstitial() {}
    // The action runs once the interstitial has closed; with nothing to show it runs at once.
    void ShowRakutenInterstitial(const std::function<void()>& action) {
        if (action) {
            action();
        }
    }
    bool IsInterstitialAdStockError() const { return false; }

    bool IsLoadedVideoAd() const { return false; }
    // The action runs when the video has been watched to the end; with no video, never.
    void ShowRewardVideo(const std::function<void()>& /*action*/) {}

private:
    bool initializeEnd = true;
};

} // namespace Common::Velmo
