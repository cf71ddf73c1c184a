/*
 * Assembles modal popups from three kinds of part: a veil, a panel with title and detail, and
 * buttons placed on it. BuildDialogScreen puts one veil and four hidden panels under a hidden
 * root, then gives their pointers to the DialogPresenter and stores that in refs, so refs.canvas
 * has to be set first. Something shows once both the root and one of its panels are active. The
 * title's points portal uses the same helpers and the history screen uses the veil, so changing a
 * size or position here moves those screens too.
 */
#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "app/screens/DialogScreen.h"
#include "engine/ui/UI.h"
#include "game/Dialog/DialogPresenter.h"

namespace App {
namespace {

// The popup panel of the UI art, in canvas units.
constexpr glm::vec2 PanelSize{920.0f, 724.0f};
// Two plates side by side fit the panel at this scale.
constexpr float PairedButtonScale = 0.8f;
// Centres at -210 and +210 lie 420 apart, so at 0.8 a plate can be up to 525 wide unscaled before
// the two overlap.
constexpr float PairedButtonX = 210.0f;

// These three are offsets from the panel's centre, and the panel spans y -362 to 362. The 130-high
// title box covers 165 to 295 and the 260-high detail box -100 to 160, which leaves 5 units
// between them.
constexpr glm::vec3 TitlePosition{0.0f, 230.0f, 0.0f};
constexpr glm::vec3 DetailPosition{0.0f, 30.0f, 0.0f};
constexpr glm::vec3 ButtonPosition{0.0f, -220.0f, 0.0f};

constexpr glm::vec4 Ink{0.1f, 0.125f, 0.2f, 1.0f};
constexpr glm::vec4 PanelWhite{0.97f, 0.98f, 1.0f, 1.0f};
constexpr glm::vec4 VeilColor{0.04f, 0.05f, 0.1f, 0.6f};
constexpr glm::vec4 OkBlue{0.23f, 0.61f, 0.92f, 1.0f};
constexpr glm::vec4 RetryOrange{1.0f, 0.6f, 0.18f, 1.0f};
constexpr glm::vec4 YesGreen{0.24f, 0.77f, 0.42f, 1.0f};
constexpr glm::vec4 NoGrey{0.6f, 0.64f, 0.68f, 1.0f};

} // namespace

// Add the veil before whatever must stay pressable: what is built later lies above it.
Engine::UI::Image& AddPopupVeil(Engine::GameObject& parent) {
    Engine::UI::Image& veil = AddImage(parent, "backdrop", "UI/backdrop", glm::vec3(0.0f), WindowCoverSize, VeilColor);
    veil.raycastTarget = true;
    return veil;
}

// Both labels are children of the plate, so switching `object` switches the whole popup. The
// pointers returned refer to objects held by the tree under `parent`.
PopupPanel AddPopupPanel(Engine::GameObject& parent, std::string name, std::string title, std::string detail) {
    Engine::UI::Image& plate = AddImage(parent, std::move(name), "UI/panel", glm::vec3(0.0f), PanelSize, PanelWhite);
    PopupPanel panel;
    panel.object = &plate.GetGameObject();
    panel.title = &AddLabel(*panel.object, "titleText", std::move(title), TitlePosition, {840.0f, 130.0f}, 68.0f);
    panel.title->bold = true;
    panel.title->color = Ink;
    panel.detail = &AddLabel(*panel.object, "detailText", std::move(detail), DetailPosition, {840.0f, 260.0f}, 48.0f);
    panel.detail->color = Ink;
    // A caller that shows and hides a parent instead has to activate the panel itself, as the
    // title's portal does.
    panel.object->SetActive(false);
    return panel;
}

Engine::UI::Button& AddPopupButton(const PopupPanel& panel, std::string name, std::string_view plateSprite,
                                   std::string caption, glm::vec4 fallbackColor) {
    return AddButton(*panel.object, std::move(name), plateSprite, std::move(caption), ButtonPosition, fallbackColor);
}

Engine::UI::Button& AddPairedPopupButton(const PopupPanel& panel, std::string name, std::string_view plateSprite,
                                         std::string caption, int side, glm::vec4 fallbackColor) {
    // `side` is used as a plain multiplier: -1 gives x = -210 and 1 gives 210. The height is that
    // of a lone button.
    const glm::vec3 position{PairedButtonX * static_cast<float>(side), ButtonPosition.y, 0.0f};
    Engine::UI::Button& button = AddButton(*panel.object, std::move(name), plateSprite, std::move(caption), position, fallbackColor);
    // Scaling the button's transform shrinks the caption along with the plate.
    button.GetTransform().SetLocalScale(glm::vec3(PairedButtonScale));
    return button;
}

void BuildDialogScreen(GameRefs& refs) {
    // Built by hand rather than as a plain screen: the veil goes under the layout root, so it
    // covers the whole screen at any shape while the panels keep the wide-screen scale.
    Engine::GameObject& root = refs.canvas->CreateChild("DialogPresenter");
    // Off before anything is attached, so the presenter's fields are filled before the root can
    // show.
    root.SetActive(false);
    root.AddComponent<Engine::UI::PanelGroup>();
    // Takes every press outside the panel, so nothing below answers while a dialog is up.
    AddPopupVeil(root);
    Engine::GameObject& layout = root.CreateChild("fixScreenRateObject");

    // The message panel: one of OK and retry shows, in the same place.
    const PopupPanel message = AddPopupPanel(layout, "errorDialog", "", "");
    Engine::UI::Button& ok = AddPopupButton(message, "okButton", "UI/plate_blue", "OK", OkBlue);
    // Neither button is hidden here; the choice between them is left to the time the panel is
    // shown.
    Engine::UI::Button& retry = AddPopupButton(message, "retryButton", "UI/plate_orange", "リトライ", RetryOrange);

    const PopupPanel resume = AddPopupPanel(layout, "RetryDialog", "つづきから遊びますか？",
                                            "「はじめから」を選ぶと\nこれまでの成績はリセットされます");
    Engine::UI::Button& yes = AddPairedPopupButton(resume, "yesButton", "UI/plate_green", "つづきから", -1, YesGreen);
    Engine::UI::Button& no = AddPairedPopupButton(resume, "noButton", "UI/plate_grey", "はじめから", 1, NoGrey);

    const PopupPanel tracking1 = AddPopupPanel(layout, "trackingDialog1", "トラッキングについて",
                                               "次の画面で許可すると\nあなたに合った広告が表示されます");
    Engine::UI::Button& tracking1Ok = AddPopupButton(tracking1, "trackingDialog1OkButton", "UI/plate_blue", "OK", OkBlue);

    const PopupPanel tracking2 = AddPopupPanel(layout, "trackingDialog2", "トラッキングが未許可です",
                                               "設定アプリから\nトラッキングを許可できます");
    Engine::UI::Button& tracking2Setting =
        AddPairedPopupButton(tracking2, "trackingDialog2SettingButton", "UI/plate_blue", "設定", -1, OkBlue);
    Engine::UI::Button& tracking2Close =
        AddPairedPopupButton(tracking2, "trackingDialog2CloseButton", "UI/plate_grey", "閉じる", 1, NoGrey);

    // Attached last, when every object it points to exists. The locals are references, so the
    // addresses taken below are those of the objects themselves and outlast this function.
    auto& presenter = root.AddComponent<Dialog::DialogPresenter>();
    presenter.errorDialog = message.object;
    presenter.RetryDialog = resume.object;
    presenter.okButton = &ok;
    presenter.retryButton = &retry;
    presenter.yesButton = &yes;
    presenter.noButton = &no;
    presenter.fixScreenRateObject = &layout;
    // Only the message panel hands over its labels: it is built with empty texts, while the other
    // panels carry fixed ones.
    presenter.errorDialogTitleText = message.title;
    presenter.errorDialogDetailText = message.detail;
    presenter.trackingDialog1 = tracking1.object;
    presenter.trackingDialog1OkButton = &tracking1Ok;
    presenter.trackingDialog2 = tracking2.object;
    presenter.trackingDialog2SettingButton = &tracking2Setting;
    presenter.trackingDialog2CloseButton = &tracking2Close;
    refs.dialogPresenter = &presenter;
}

// The dialogs reach the title and the root presenter through the root presenter itself.
void WireDialogScreen(GameRefs& /*refs*/) {}

} // namespace App
