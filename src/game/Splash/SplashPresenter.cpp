/*
 * Start-up runs in steps. Init reschedules itself until the network is there, then a timer raises
 * canTransition, and only from then on does OnUpdate act. One frame draws the ad networks and
 * starts the ad manager; a later one, once the ad manager and the answer table are both done,
 * lowers canTransition and starts the hand-over. The draw comes before the ad manager's Init, so
 * the four choices in GlobalParams are already set when it starts.
 */
#include "game/Splash/SplashPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/Util.h"
#include "game/Data/AnswerData.h"
#include "game/Dialog/Enums.h"
#include "game/Title/TitlePresenter.h"

#include <string_view>

namespace Splash {
namespace {

using Common::GlobalParams;
using Common::Velmo::FBConfigUtility;

// The rate is a percentage: with 30, draws 0 to 29 give true and 30 to 99 give false. A rate of 0
// or less never wins, and 100 or more wins every time.
bool DrawSlot(std::string_view rateKey) {
    const std::int64_t rate = FBConfigUtility::GetValueLong(rateKey);
    return Engine::GetRandom().Range(0, 100) < rate;
}

} // namespace

void SplashPresenter::OnCreate() { Engine::GetTime().SetTargetFrameRate(TargetFrameRate); }

void SplashPresenter::OnStart() { Init(); }

void SplashPresenter::Init() {
    if (Common::Velmo::Util::IsNetworkConnection()) {
        if (isShowConnectionErrorDialog) {
            // The fetch made while offline has ended with an error; ask again now the network
            // is back. The error it recorded stays: that fetch really did fail.
            GlobalParams::FetchFirebaseRemoteConfig.store(false, std::memory_order_release);
            // The flag is lowered before the new fetch starts. In the other order, a fetch that
            // ended at once could have its result wiped out, and OnUpdate would go on waiting for
            // it.
            FBConfigUtility::Init(Common::Consts::FBConfigParameter);
        }
        Engine::GetRuntime().GetScheduler().After(SettleSeconds, [this] { canTransition = true; }, this);
        return;
    }
    if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
        base->ShowDialog(Dialog::Enums::DialogType::NetWorkErrorRetry);
    }
    Engine::GetRuntime().GetScheduler().After(NetworkRetrySeconds, [this] { Init(); }, this);
    // Remembers that at least one check found no network. The online branch reads it to decide on
    // a second fetch, and as that branch does not reschedule Init, the fetch is repeated once
    // however many checks failed.
    isShowConnectionErrorDialog = true;
}

void SplashPresenter::OnUpdate() {
    if (!canTransition) {
        return;
    }
    // A start-up still in progress counts as started. Testing only for its end would draw the
    // networks and call Init again on each frame until the ad manager had finished.
    const bool adsStarted = adManager && (adManager->IsInitializeEnd() || adManager->NowInitialize());
    if (GlobalParams::FetchFirebaseRemoteConfig.load(std::memory_order_acquire) && adManager && !adsStarted) {
        DrawAdNetworks();
        adManager->Init();
        return;
    }
    const Data::AnswerData* answers = Data::AnswerData::Instance();
    const bool answersRead = answers && answers->IsComplete();
    if (answersRead && adManager && adManager->IsInitializeEnd()) {
        // Lowered before the hand-over because the cover takes 0.5 s, about 15 frames at 30 per
        // second, and OnUpdate would otherwise start another transition on each of them.
        canTransition = false;
        TransitionTitle();
    }
}

void SplashPresenter::DrawAdNetworks() {
    // Each slot takes its own draw, so one launch can mix networks. Reordering these calls would
    // give the slots different results from the same generator state.
    GlobalParams::IsShowBannerMax = DrawSlot(Common::FBConfigKey::MaxBannerRate);
    GlobalParams::IsShowRectangleMax = DrawSlot(Common::FBConfigKey::MaxRectangleRate);
    GlobalParams::IsShowMovieAdMax = DrawSlot(Common::FBConfigKey::MaxMovieAdRate);
    GlobalParams::IsShowInterstitialMax = DrawSlot(Common::FBConfigKey::MaxInterstitialRate);
    Engine::Log::Info(std::string("ad networks this launch (mediation?): banner ") +
                      (GlobalParams::IsShowBannerMax ? "yes" : "no") + ", rectangle " +
                      (GlobalParams::IsShowRectangleMax ? "yes" : "no") + ", video " +
                      (GlobalParams::IsShowMovieAdMax ? "yes" : "no") + ", interstitial " +
                      (GlobalParams::IsShowInterstitialMax ? "yes" : "no"));
}

void SplashPresenter::OnDestroy() {
    // The root hands this screen to the tracking dialog; once gone it must not hand it out.
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    // Cleared only while it still points here, so a screen registered since then keeps its place.
    if (base && base->splashPresenter == this) {
        base->splashPresenter = nullptr;
    }
}

void SplashPresenter::SetInitAdManager() {
    if (adManager) {
        adManager->Init();
    }
}

void SplashPresenter::TransitionTitle() {
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (!base) {
        Engine::Log::Error("the startup screen has no root presenter to cover the hand-over with");
        return;
    }
    // The callback runs after the cover, when this screen may already be gone; the weak reference
    // then yields null and nothing is touched.
    Engine::WeakRef<SplashPresenter> self(this);
    base->ShowTransitionImage(CoverSeconds).OnComplete([self] {
        SplashPresenter* splash = self.Get();
        if (!splash) {
            return;
        }
        if (splash->titlePresenter) {
            // The title's Show also lifts the transition image, so it is called while the cover
            // still hides the switch.
            splash->titlePresenter->Show();
        } else {
            Engine::Log::Error("the startup screen has no title screen to hand over to");
        }
        splash->GetGameObject().SetActive(false);
        splash->GetGameObject().Destroy();
    });
}

} // namespace Splash
