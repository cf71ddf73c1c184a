#include "game/Title/TitlePresenter.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigCheck.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/InAppReviewManager.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsDefaultValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/SoundName.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"
#include "game/Dialog/Enums.h"
#include "game/History/HistoryPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "sdk/reward/Reward.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Title {
namespace {

using Common::GlobalParams;
using Common::PrefsKey;
using Common::Velmo::FBConfigUtility;
using Common::Velmo::PrefsUtility;
using Common::Velmo::Util;
using Dialog::Enums::DialogType;

void SetShown(Engine::Component* part, bool shown) {
    if (part) {
        part->GetGameObject().SetActive(shown);
    }
}

void WireTouch(Engine::UI::Button* button, Engine::Component& owner, std::function<void()> action) {
    if (button) {
        Util::TouchButton(*button, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe(std::move(action))
            .AddTo(owner);
    }
}

// A remote value quoted in a log line: control characters escaped, and cut short, so a
// broken value cannot forge or flood the log.
std::string Quoted(std::string_view value) {
    constexpr std::size_t MaxShown = 200;
    return "\"" + Engine::Log::Escaped(value.substr(0, MaxShown)) + (value.size() > MaxShown ? "...\"" : "\"");
}

} // namespace

void TitlePresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Util::GetTabletCanvasScale());
    }
}

void TitlePresenter::OnStart() {
    // The start button has no press effect of its own: its pulse is the invitation.
    if (startButton) {
        startButton->OnClick.Subscribe([this] { OnStartClicked(); }).AddTo(*this);
    }
    WireTouch(reviewButton, *this, [this] { OnReviewClicked(); });
    WireTouch(soundButton, *this, [this] { OnSoundClicked(); });
    WireTouch(rakutenButton, *this, [this] { OnRakutenClicked(); });
    WireTouch(infoButton, *this, [this] { OnInfoClicked(); });
    // No ranking board on this platform; the button is hidden below.
    WireTouch(gamecenterButton, *this, [] {});
    WireTouch(historyButton, *this, [this] {
        if (historyPresenter) {
            historyPresenter->OpenFrom(*this);
        }
    });

    SetSound();
    if (startButton) {
        Util::ZoomInOutAnimationStart(startButton->GetTransform());
    }
    if (!Util::IsIOS()) {
        SetShown(gamecenterButton, false);
    }
}

// [SECTION] Showing the screen

void TitlePresenter::Show() {
    GetGameObject().SetActive(true);
    if (startButton) {
        startButton->interactable = true;
    }
    if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
        base->HideTransitionImage(Common::Consts::StartingFadeDuration);
    }
    if (Common::PolygonObjectManager* table = Common::PolygonObjectManager::Instance()) {
        table->Reset();
        // The last stage's cards would lie under the logo and the start button.
        table->ClearCards();
    }
    Util::TimeChangeSkybox();
    if (adManager) {
        adManager->ShowBanner();
    }
    SetShown(rakutenBadge, Sdk::Reward::GetService().GetUnclaimedCount() > 0);
    ApplyVersionGates();
}

void TitlePresenter::ApplyVersionGates() {
    // Buttons hidden here stay hidden for the rest of the session: nothing shows them again.
    if (Util::IsCamouflage() || FBConfigUtility::IsFetchError) {
        SetShown(rakutenButton, false);
        SetShown(gamecenterButton, false);
        SetShown(reviewButton, false);
    } else if (Util::IsUpdateNeeded()) {
        if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
            base->ShowDialog(DialogType::AppUpdate);
        }
        SetShown(rakutenButton, false);
    }
}

void TitlePresenter::TransitionSelect() {
    if (selectPresenter) {
        selectPresenter->Show(true, false);
    }
    GetGameObject().SetActive(false);
}

// [SECTION] Buttons

void TitlePresenter::OnStartClicked() {
    const std::int64_t total = FBConfigUtility::GetValueLong(Common::FBConfigKey::TotalStage);
    // Raised to the margin first: a remote total near the smallest 64-bit number would wrap, and
    // every total up to the margin gives the same answer (no stage but the first is resumable).
    const std::int64_t lastResumable =
        std::max<std::int64_t>(total, ResumeMarginStages) - ResumeMarginStages;
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (GlobalParams::StageNumber < 1) {
        // No run has such a stage: counting up from it would take that many stages to end.
        Engine::Log::Warning("the saved stage " + std::to_string(GlobalParams::StageNumber) +
                             " is below 1; a new run starts");
        ResetRun(base);
    } else if (GlobalParams::StageNumber > lastResumable) {
        // Below the current stage here, so it fits the stage number's type.
        GlobalParams::StageNumber = static_cast<int>(std::max<std::int64_t>(lastResumable, 1));
        Engine::GetRuntime().GetSettings().SetInt(PrefsKey::StageNumber, GlobalParams::StageNumber);
        if (GlobalParams::StageNumber == 1) {
            ResetRun(base);
        } else {
            DropAnswersBeyond(total);
        }
    }
    if (GlobalParams::StageNumber == 1) {
        TransitionSelect();
    } else if (base) {
        // The dialog's answer starts the run (continued, or reset first).
        base->ShowDialog(DialogType::Continue);
    }
}

void TitlePresenter::ResetRun(Base::BasePresenter* base) {
    if (base) {
        base->Reset();
    } else {
        GlobalParams::StageNumber = 1;
        Engine::GetRuntime().GetSettings().SetInt(PrefsKey::StageNumber, 1);
    }
}

// A run moved back keeps its answers: the stages played again are not answered afresh, only
// their first answers count. Answers past the run's own stages exist only where the operator
// shortened the runs after they were given; they belong to no stage of this run.
void TitlePresenter::DropAnswersBeyond(std::int64_t totalStages) {
    std::vector<bool> answers = PrefsUtility::GetList<bool>(PrefsKey::CorrectCount);
    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(totalStages, 0));
    if (answers.size() > kept) {
        answers.resize(kept);
        PrefsUtility::SetList(PrefsKey::CorrectCount, answers);
    }
}

void TitlePresenter::OnReviewClicked() {
    Engine::GetRuntime().GetScheduler().StartCoroutine(*this, Common::InAppReviewManager::RequestReview());
    // A desktop has no store sheet to show: the store's page of the game, in the browser,
    // is where a review is written.
    if (!Util::IsAndroid() && !Util::IsIOS()) {
        const std::string address = Util::GetGooglePlayStoreUrl();
        if (!Engine::GetRuntime().GetDevice().OpenUrl(address)) {
            Engine::Log::Warning("ストアのページを開けませんでした: " + Quoted(address));
        }
    }
}

void TitlePresenter::OnSoundClicked() {
    PrefsUtility::SetBool(PrefsKey::IsMute, !PrefsUtility::GetBool(PrefsKey::IsMute, Common::PrefsDefaultValue::IsMute));
    SetSound();
}

void TitlePresenter::OnRakutenClicked() {
    const auto openPortal = [] { Sdk::Reward::GetService().OpenPortal(); };
    if (adManager && adManager->CanShowInterstitial()) {
        // The advert first; the ad manager opens the portal once it has closed.
        adManager->ShowRakutenInterstitial(openPortal);
    } else {
        openPortal();
    }
}

void TitlePresenter::OnInfoClicked() {
    if (!Util::IsNetworkConnection()) {
        if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
            base->ShowDialog(DialogType::NetWorkErrorOk);
        }
        return;
    }
    const std::string address = FBConfigUtility::GetValueString(Common::FBConfigKey::InfoUrl);
    // The address comes from the remote configuration, whose read already answers the default
    // for any other: only a web page goes to the browser, never a script, a local file or
    // another app's scheme.
    if (!Common::FBConfigCheck::IsWebAddress(address)) {
        Engine::Log::Warning("InfoUrlがhttp/httpsのアドレスではないため開きません: " + Quoted(address));
        return;
    }
    if (!Engine::GetRuntime().GetDevice().OpenUrl(address)) {
        Engine::Log::Warning("InfoUrlを開けませんでした: " + Quoted(address));
    }
}

void TitlePresenter::SetSound() {
    const bool mute = PrefsUtility::GetBool(PrefsKey::IsMute, Common::PrefsDefaultValue::IsMute);
    if (Common::Velmo::SoundManager* sound = Common::Velmo::SoundManager::Instance()) {
        sound->PlayBgm(Common::SoundName::Bgm);
        sound->volume.mute = mute;
    }
    if (!soundButton) {
        return;
    }
    Engine::UI::Image* image = soundButton->targetGraphic ? soundButton->targetGraphic
                                                          : soundButton->GetGameObject().GetComponent<Engine::UI::Image>();
    if (image) {
        // A missing texture is logged by CreateSprite and leaves the button without a picture.
        image->sprite = Util::CreateSprite(mute ? SoundOffSprite : SoundOnSprite);
    }
}

} // namespace Title
