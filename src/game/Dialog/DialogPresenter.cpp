/*
 * Shows one modal panel at a time on a shared object and carries out the answer of the button
 * pressed. ShowDialog wakes the object, clears every panel, then turns on the one for the
 * requested kind; OnStart ties each button to its action. Closing only deactivates the object, so
 * showType still holds the last kind afterwards, and both Dismiss and the OK button depend on
 * that.
 */
#include "game/Dialog/DialogPresenter.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Velmo/Util.h"
#include "game/Splash/SplashPresenter.h"
#include "game/Title/TitlePresenter.h"

#include <functional>
#include <string>

namespace Dialog {
namespace {

using Common::Velmo::Util;
using Enums::DialogType;

void SetShown(Engine::GameObject* panel, bool shown) {
    if (panel) {
        panel->SetActive(shown);
    }
}

// Goes through the owning object, so a button disappears whole, with everything beneath it.
void SetShown(Engine::Component* part, bool shown) {
    if (part) {
        part->GetGameObject().SetActive(shown);
    }
}

// The dialogs' texts are the game's fixed Japanese ones, shown in the player's language.
void SetText(Engine::UI::Label* label, std::string_view japanese) {
    if (label) {
        label->SetSourceText(std::string(japanese));
    }
}

} // namespace

void DialogPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Util::GetTabletCanvasScale());
    }
}

void DialogPresenter::OnStart() {
    // Gives a button its touch behaviour and its action; one the scene left unset is skipped, so a
    // scene may omit panels.
    const auto wire = [this](Engine::UI::Button* button, std::function<void()> action) {
        if (button) {
            Util::TouchButton(*button, "", Common::Velmo::VibrationType::None, 1.2f)
                .OnClick.Subscribe(std::move(action))
                .AddTo(*this);
        }
    };
    wire(retryButton, [this] { OnRetryClicked(); });
    wire(okButton, [this] { OnOkClicked(); });
    wire(yesButton, [this] { ShowSelect(); });
    // The reset has to come before the transition, so that the run is entered already started
    // over. Yes takes the same route without the reset.
    wire(noButton, [this] {
        if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
            base->Reset();
        }
        ShowSelect();
    });
    wire(trackingDialog1OkButton, [this] {
        // The first tracking panel is only ever up during start-up, while the ad manager
        // waits for the answer.
        Base::BasePresenter* base = Base::BasePresenter::Instance();
        // With no base presenter or no splash screen there is nobody to tell, and the panel still
        // closes.
        if (Splash::SplashPresenter* splash = base ? base->GetSplashPresenter() : nullptr) {
            splash->SetInitAdManager();
        }
        HideDialog();
    });
    wire(trackingDialog2SettingButton, [this] { HideDialog(); });
    wire(trackingDialog2CloseButton, [this] { HideDialog(); });
}

// All panels are hidden before the switch, so a request made while another dialog is up leaves
// only the new panel showing. showType changes only for a known kind.
bool DialogPresenter::ShowDialog(DialogType type) {
    GetGameObject().SetActive(true);
    HideAllPanels();
    switch (type) {
    case DialogType::NetWorkErrorRetry:
        ShowMessage(ErrorTitle, NetworkErrorDetail, true);
        break;
    case DialogType::NetWorkErrorOk:
        ShowMessage(ErrorTitle, NetworkErrorDetail, false);
        break;
    case DialogType::GameCenterError:
        ShowMessage(ErrorTitle, GameCenterErrorDetail, false);
        break;
    case DialogType::AppUpdate:
        ShowMessage(UpdateTitle, UpdateDetail, false);
        break;
    case DialogType::Continue:
        SetShown(RetryDialog, true);
        break;
    case DialogType::Tracking1:
        SetShown(trackingDialog1, true);
        break;
    case DialogType::Tracking2:
        SetShown(trackingDialog2, true);
        break;
    default:
        // Nothing to show: closing keeps an empty veil from taking the screen's input.
        Engine::Log::Error("DialogPresenter::ShowDialog: type " + std::to_string(static_cast<std::int32_t>(type)) +
                           " is out of range");
        // Returning here leaves showType at the last valid kind.
        HideDialog();
        return false;
    }
    showType = type;
    return true;
}

void DialogPresenter::HideAllPanels() {
    SetShown(errorDialog, false);
    SetShown(RetryDialog, false);
    SetShown(trackingDialog1, false);
    SetShown(trackingDialog2, false);
}

// Both buttons are set on every call, because HideAllPanels does not touch them and they would
// otherwise keep the state of the previous message.
void DialogPresenter::ShowMessage(std::string_view title, std::string_view detail, bool withRetry) {
    SetShown(errorDialog, true);
    SetShown(okButton, !withRetry);
    SetShown(retryButton, withRetry);
    SetText(errorDialogTitleText, title);
    SetText(errorDialogDetailText, detail);
}

void DialogPresenter::HideDialog() { GetGameObject().SetActive(false); }

bool DialogPresenter::Dismiss() {
    // showType alone is not enough: it stays at Continue after that panel has closed, so the
    // object must also be active.
    if (!GetGameObject().IsActiveInHierarchy() || showType != DialogType::Continue) {
        return false;
    }
    HideDialog();
    return true;
}

// Shared by yes and no. The dialog closes even if there is no title to start the transition from.
void DialogPresenter::ShowSelect() {
    if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
        if (Title::TitlePresenter* title = base->GetTitlePresenter()) {
            title->TransitionSelect();
        }
    }
    HideDialog();
}

void DialogPresenter::OnRetryClicked() {
    // Without the network the dialog stays; start-up keeps checking underneath it.
    if (Util::IsNetworkConnection()) {
        HideDialog();
    }
}

void DialogPresenter::OnOkClicked() {
    HideDialog();
    // Reading showType after closing works because HideDialog leaves it alone. For the other
    // messages OK does nothing more than close.
    if (showType == DialogType::AppUpdate) {
        Engine::GetRuntime().GetDevice().OpenUrl(Util::IsAndroid() ? Util::GetGooglePlayStoreUrl() : Util::GetAppStoreUrl());
    }
}

} // namespace Dialog
