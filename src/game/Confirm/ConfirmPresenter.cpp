/*
 * Runs the screen that follows an answer: Show opens it with the clear or the miss popup, and the
 * buttons wired in OnStart lead on to the select, title or next screen, a completed transition
 * switching this object off. An advert popup can overlay that flow. From ShowPopup until the fade
 * started by ClosePopup has ended, showPopup makes the navigation clicks return early.
 * popupRectangleCount carries over from one Show to the next and returns to zero only when an
 * advert popup has closed.
 */
#include "game/Confirm/ConfirmPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/settings/SettingsStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/SavedCount.h"
#include "game/Common/SoundName.h"
#include "game/Common/Velmo/AdManager.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Common/Velmo/Util.h"
#include "game/Next/NextPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"

namespace Confirm {
namespace {

void SetShown(Engine::GameObject* object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

// Does nothing when the scene has no sound manager, so the screen works without sound.
void PlaySound(std::string_view name) {
    if (auto* sound = Common::Velmo::SoundManager::Instance()) {
        sound->PlaySe(sound->GetSeIndex(name));
    }
}

// Fades over the screens' quick fade time; the handles are empty without a group.
Engine::TweenHandle FadeIn(Engine::UI::PanelGroup* group) {
    if (!group) {
        return {};
    }
    group->alpha = 0.0f;
    return Engine::Tween::Float(*group, 0.0f, 1.0f, Common::Consts::FadeDuration,
                                [group](float alpha) { group->alpha = alpha; });
}

// Starts from the group's present alpha, not from 1, so closing a popup that is still fading in
// causes no jump.
Engine::TweenHandle FadeOut(Engine::UI::PanelGroup* group) {
    if (!group) {
        return {};
    }
    return Engine::Tween::Float(*group, group->alpha, 0.0f, Common::Consts::FadeDuration,
                                [group](float alpha) { group->alpha = alpha; });
}

} // namespace

void ConfirmPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Common::Velmo::Util::GetTabletCanvasScale());
    }
}

// Must run once per button: TouchButton takes the scale it finds as the rest scale, and a second
// wiring would double the feedback and the click action.
void ConfirmPresenter::OnStart() {
    WireNavigation(missButton, [this] {
        HideMissPopup();
        ShowRetryPopup();
    });
    WireNavigation(retryButton, [this] {
        HideRetryPopup();
        TransitionSelect();
    });
    WireNavigation(topButton, [this] {
        HideRetryPopup();
        TransitionTitle();
    });
    WireNavigation(clearButton, [this] { TransitionNext(); });
    // The close button is the way out of the advert popup, so the popup never blocks it.
    if (popupCloseButton) {
        Common::Velmo::Util::TouchButton(*popupCloseButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] { ClosePopup(); })
            .AddTo(*this);
    }
}

void ConfirmPresenter::WireNavigation(Engine::UI::Button* button, std::function<void()> action) {
    if (!button) {
        return;
    }
    Common::Velmo::Util::TouchButton(*button, "", Common::Velmo::VibrationType::None, 1.2f)
        .OnClick.Subscribe([this, action = std::move(action)] {
            // Tested at each click, not at wiring. The touch feedback is separate, so a blocked
            // button still reacts to the press but its action is dropped, not queued.
            if (showPopup) {
                return;
            }
            action();
        })
        .AddTo(*this);
}

void ConfirmPresenter::Show(bool isClear) {
    GetGameObject().SetActive(true);
    // Undoes the block TransitionTitle leaves behind; without it the buttons would stay dead after
    // a return from the title.
    if (canvasGroup) {
        canvasGroup->blocksRaycasts = true;
    }
    FadeIn(canvasGroup);

    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    // Counts each opening of this screen, clear or miss alike.
    Common::SavedCount::AddOne(Common::PrefsKey::TotalPlayStage);

    if (adManager) {
        adManager->ShowRectangle();
    }

    // Advert popups begin once the player has cleared more stages in all than the remote
    // threshold, then come every so many confirm screens.
    using Common::Velmo::FBConfigUtility;
    // The comparison is strict: with a threshold of 10, counting starts at 11 clears. A miss
    // screen counts too once the threshold is passed.
    if (FBConfigUtility::GetValueLong(Common::FBConfigKey::ShowPopupRectangleStage) <
        settings.GetInt(Common::PrefsKey::TotalClearCount)) {
        ++popupRectangleCount;
        // With a remote value of 3, the third counted screen opens the popup. Testing for at
        // least, not equal, still works if the remote value drops below the count already reached;
        // a value of 1 or less opens it at every counted screen.
        if (popupRectangleCount >= FBConfigUtility::GetValueLong(Common::FBConfigKey::PopupRectangleNum)) {
            ShowPopup();
        }
    }

    HideRetryPopup();
    if (isClear) {
        ShowClearPopup();
        HideMissPopup();
        if (auto* table = Common::PolygonObjectManager::Instance()) {
            table->ShowParticle();
        }
    } else {
        ShowMissPopup();
        HideClearPopup();
    }
}

void ConfirmPresenter::ShowPopup() {
    // Set before the delay, not when the popup appears, so the player cannot leave the screen
    // during the wait and have the advert open over another one.
    showPopup = true;
    // The upper bound is excluded, so the wait is 250 to 749 ms; a draw of 400 becomes 0.4 s for
    // the scheduler.
    const int delayMilliseconds = Engine::GetRandom().Range(PopupDelayMinMilliseconds, PopupDelayMaxMilliseconds);
    Engine::GetRuntime().GetScheduler().After(
        static_cast<float>(delayMilliseconds) / 1000.0f,
        [this] {
            if (adManager) {
                adManager->ShowPopupRectangle();
            }
            if (popupImage) {
                popupImage->GetGameObject().SetActive(true);
            }
            FadeIn(popupCanvasGroup);
        },
        this);
}

// Requests the ordinary rectangle again at once, while the frame is still fading; the navigation
// buttons come back only when closed has run.
void ConfirmPresenter::ClosePopup() {
    if (adManager) {
        adManager->ShowRectangle();
    }
    auto closed = [this] {
        if (popupImage) {
            popupImage->GetGameObject().SetActive(false);
        }
        showPopup = false;
        popupRectangleCount = 0;
    };
    Engine::TweenHandle fade = FadeOut(popupCanvasGroup);
    // FadeOut gives an empty handle when there is no group, and no completion would ever come from
    // it. Calling closed directly keeps showPopup from staying true and blocking the four buttons
    // for good.
    if (fade.IsActive()) {
        fade.OnComplete(closed);
    } else {
        closed();
    }
}

void ConfirmPresenter::ShowClearPopup() {
    SetShown(clearPopup, true);
    PlaySound(Common::SoundName::CorrectSe);
}

void ConfirmPresenter::HideClearPopup() { SetShown(clearPopup, false); }

// The popup is visible at once and its sound follows. HideMissPopup does not cancel the sound, so
// a quick press lets it play over the retry popup.
void ConfirmPresenter::ShowMissPopup() {
    SetShown(missPopup, true);
    Engine::GetRuntime().GetScheduler().After(
        MissSoundDelaySeconds, [] { PlaySound(Common::SoundName::MissSe); }, this);
}

void ConfirmPresenter::HideMissPopup() { SetShown(missPopup, false); }

void ConfirmPresenter::ShowRetryPopup() { SetShown(retryPopup, true); }

void ConfirmPresenter::HideRetryPopup() { SetShown(retryPopup, false); }

// The same stage again, with a fresh countdown.
void ConfirmPresenter::TransitionSelect() {
    if (selectPresenter) {
        selectPresenter->Show(false, true);
    }
    GetGameObject().SetActive(false);
}

// The run is kept: the title's start offers to continue it.
void ConfirmPresenter::TransitionTitle() {
    if (canvasGroup) {
        // Keeps further presses from starting a second transition while the image fades in; the
        // next Show turns input on again.
        canvasGroup->blocksRaycasts = false;
    }
    // The screens are swapped only when the transition image has completed, so this one stays
    // active underneath until then.
    Base::BasePresenter::Instance()->ShowTransitionImage(Common::Consts::StartingFadeDuration).OnComplete([this] {
        if (titlePresenter) {
            titlePresenter->Show();
        }
        GetGameObject().SetActive(false);
    });
}

// Without a network the player stays on the clear popup and can press again.
void ConfirmPresenter::TransitionNext() {
    // Checked before anything is hidden, so the early return leaves the screen as it was.
    if (!Common::Velmo::Util::IsNetworkConnection()) {
        Base::BasePresenter::Instance()->ShowDialog(Dialog::Enums::DialogType::NetWorkErrorOk);
        if (adManager) {
            adManager->ShowBanner();
        }
        return;
    }
    if (nextPresenter) {
        nextPresenter->Show();
    }
    GetGameObject().SetActive(false);
}

} // namespace Confirm
