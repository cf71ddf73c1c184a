/*
 * Picks the screen shown at scene start, restores saved state, fades the transition image and
 * clears a run's progress. The stage number lives in two places, the settings store and
 * `GlobalParams::StageNumber`: start-up copies the first into the second, and a reset writes both.
 * Screens and the transition image are raw pointers that may be null, and each use here checks for
 * that first.
 */
#include "game/Base/BasePresenter.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Common/Consts.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsDefaultValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Confirm/ConfirmPresenter.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Next/NextPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Splash/SplashPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/reward/Reward.h"

namespace Base {
namespace {

using Common::PrefsKey;
using Common::Velmo::PrefsUtility;

// Takes the component base so one helper serves every presenter; that conversion needs their
// complete types, hence the screen headers above. A null presenter is skipped.
void SetScreenActive(Engine::Component* presenter, bool active) {
    if (presenter) {
        presenter->GetGameObject().SetActive(active);
    }
}

} // namespace

void BasePresenter::OnCreate() {
    // The startup screen comes first, alone.
    SetScreenActive(splashPresenter, true);
    SetScreenActive(dialogPresenter, false);
    SetScreenActive(titlePresenter, false);
    SetScreenActive(selectPresenter, false);
    SetScreenActive(confirmPresenter, false);
    SetScreenActive(nextPresenter, false);
    SetScreenActive(resultPresenter, false);

    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    Common::GlobalParams::StageNumber = settings.GetInt(PrefsKey::StageNumber, Common::PrefsDefaultValue::StageNumber);
    // With no sound manager in the scene, the saved mute setting is simply not applied.
    if (Common::Velmo::SoundManager* sound = Common::Velmo::SoundManager::Instance()) {
        sound->volume.mute = PrefsUtility::GetBool(PrefsKey::IsMute, Common::PrefsDefaultValue::IsMute);
    }
}

void BasePresenter::OnStart() {
    // The points-reward service must be up before any screen reports to it.
    static_cast<void>(Sdk::Reward::GetService());
}

// Only an available service reaches `Init` and returns early. A missing service, or one with
// another status, falls through to set the flag; only the latter logs an error. The release store
// makes earlier writes visible to a thread that reads the flag with acquire.
void BasePresenter::InitializeFirebase() {
    Sdk::RemoteConfig::RemoteConfigService* service = Common::Velmo::FBConfigUtility::GetService();
    if (service) {
        const Sdk::RemoteConfig::DependencyStatus status = service->CheckDependencies();
        if (status == Sdk::RemoteConfig::DependencyStatus::Available) {
            Common::Velmo::FBConfigUtility::Init(Common::Consts::FBConfigParameter);
            return;
        }
        Engine::Log::Error("Firebaseの初期化に失敗しました: " + std::string(Sdk::RemoteConfig::DependencyStatusName(status)));
    }
    // The service cannot start: the built-in defaults answer and nothing waits for a fetch.
    Common::GlobalParams::FetchFirebaseRemoteConfig.store(true, std::memory_order_release);
}

void BasePresenter::ShowDialog(Dialog::Enums::DialogType type) {
    if (dialogPresenter) {
        dialogPresenter->ShowDialog(type);
    } else {
        Engine::Log::Warning("the scene has no dialog screen; dialog " + std::to_string(static_cast<int>(type)) +
                             " is not shown");
    }
}

Engine::TweenHandle BasePresenter::ShowTransitionImage(float duration) { return FadeTransitionImage(1.0f, duration); }

Engine::TweenHandle BasePresenter::HideTransitionImage(float duration) { return FadeTransitionImage(0.0f, duration); }

// Starts from the present alpha, so a fade to 0 over 0.5 s begun at 0.4 runs from 0.4 without a
// jump and still takes the full 0.5 s.
Engine::TweenHandle BasePresenter::FadeTransitionImage(float to, float duration) {
    if (!transitionImage) {
        // The hand-over waiting on the fade still happens, after the same time.
        return Engine::Tween::Float(*this, 0.0f, 1.0f, duration, [](float) {});
    }
    // The callback captures this local pointer, so it keeps writing to the image it began with
    // even if `transitionImage` is reassigned.
    Engine::UI::Image* image = transitionImage;
    return Engine::Tween::Float(*image, image->color.a, to, duration, [image](float alpha) { image->color.a = alpha; });
}

void BasePresenter::Reset() {
    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    settings.SetInt(PrefsKey::StageNumber, 1);
    settings.SetInt(PrefsKey::TotalPlayStage, 0);
    PrefsUtility::SetList(PrefsKey::CorrectCount, std::vector<bool>{});
    settings.SetFloat(PrefsKey::AnswerTime, 0.0f);
    // `OnCreate` alone copies the stored number here, so without this line the old stage would
    // stay current until the scene is created again.
    Common::GlobalParams::StageNumber = 1;
}

} // namespace Base
