// The first screen of every launch: it waits until the device is online and the remote
// configuration has been fetched (or has given up), picks which ad network serves each advert
// slot for this launch, starts the ad manager, waits for it and for the answer table, and then
// covers the screen and hands over to the title. It destroys itself after the hand-over.
//
// The waits, in order: the network check (again every 0.1 s, with the retry dialog, until the
// network is there), 0.25 s, the end of the fetch, the ad manager's start-up together with the
// answer table, the 0.5 s cover. It has no time-out of its own: the fetch and the ad manager's
// start-up each end by themselves.
// Main thread only; the fetch and the ad manager report through flags polled once a frame.
#pragma once

#include "engine/core/GameObject.h"

namespace Title {
class TitlePresenter;
} // namespace Title
namespace Common::Velmo {
class AdManager;
} // namespace Common::Velmo

namespace Splash {

class SplashPresenter final : public Engine::Component {
public:
    // How the screen steps; the seconds are game time.
    static constexpr int TargetFrameRate = 30;
    static constexpr float NetworkRetrySeconds = 0.1f;
    static constexpr float SettleSeconds = 0.25f;
    static constexpr float CoverSeconds = 0.5f;

    // What the scene provides.
    Title::TitlePresenter* titlePresenter = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;

    // The first tracking dialog's OK: the ad manager waits for the player's answer there.
    void SetInitAdManager();
    void TransitionTitle();

    bool CanTransition() const { return canTransition; }
    bool IsShowConnectionErrorDialog() const { return isShowConnectionErrorDialog; }

    // Which network serves each slot this launch: true for the mediation network when a draw of
    // 0..99 falls under the slot's percentage. Drawn for the banner, rectangle, rewarded video
    // and interstitial, in that order, from the engine's generator.
    static void DrawAdNetworks();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Init();

    bool canTransition = false;
    bool isShowConnectionErrorDialog = false;
};

} // namespace Splash
