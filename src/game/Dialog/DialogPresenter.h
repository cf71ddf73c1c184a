// The game's modal dialogs, shown above every screen: the network errors, the update notice,
// the ranking login error, the continue-or-start-over question and the two tracking-consent
// panels. Screens ask for one by kind (BasePresenter::ShowDialog); a new request replaces the
// dialog on screen, there is no queue. Each button closes the dialog and carries out its
// answer.
//
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"
#include "game/Dialog/Enums.h"

#include <string_view>

namespace Engine::UI {
class Button;
class Label;
} // namespace Engine::UI

namespace Dialog {

class DialogPresenter final : public Engine::Component {
public:
    static constexpr std::string_view ErrorTitle = "ERROR";
    static constexpr std::string_view NetworkErrorDetail = "ネットワーク環境を\n確認してください";
    static constexpr std::string_view GameCenterErrorDetail = "GameCenterに\nログインできていません";
    static constexpr std::string_view UpdateTitle = "重要";
    static constexpr std::string_view UpdateDetail =
        "アプリを最新版に更新してください\n最新版のみ楽天リワードポイントが\n付与されます";

    // What the scene provides, in declaration order.
    // The message panel: a title, a detail, and exactly one of OK and retry.
    Engine::GameObject* errorDialog = nullptr;
    // The continue panel: yes continues the saved run, no starts over.
    Engine::GameObject* RetryDialog = nullptr;
    Engine::UI::Button* okButton = nullptr;
    Engine::UI::Button* retryButton = nullptr;
    Engine::UI::Button* yesButton = nullptr;
    Engine::UI::Button* noButton = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;
    Engine::UI::Label* errorDialogTitleText = nullptr;
    Engine::UI::Label* errorDialogDetailText = nullptr;
    Engine::GameObject* trackingDialog1 = nullptr;
    Engine::UI::Button* trackingDialog1OkButton = nullptr;
    Engine::GameObject* trackingDialog2 = nullptr;
    Engine::UI::Button* trackingDialog2SettingButton = nullptr;
    Engine::UI::Button* trackingDialog2CloseButton = nullptr;

    // Shows the dialog of that kind in place of any other. A value outside the kinds is a slip
    // in the calling code: logged as an error, the dialog closed, and false returned.
    bool ShowDialog(Enums::DialogType type);
    // Backs out of the continue panel without answering it: the panel closes, the saved run
    // stays as it is and the title with it. False (nothing done) for any other panel, or when
    // none shows.
    bool Dismiss();
    // The kind shown last, also after it was closed.
    Enums::DialogType GetShowType() const { return showType; }

    void OnCreate() override;
    void OnStart() override;

private:
    void HideDialog();
    // Starts the run from the title (continued or reset), then closes.
    void ShowSelect();
    void HideAllPanels();
    void ShowMessage(std::string_view title, std::string_view detail, bool withRetry);
    void OnRetryClicked();
    void OnOkClicked();

    Enums::DialogType showType = Enums::DialogType::NetWorkErrorRetry;
};

} // namespace Dialog
