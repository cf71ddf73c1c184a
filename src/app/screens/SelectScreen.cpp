#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Select/AnswerButton.h"
#include "game/Select/PausePanel.h"
#include "game/Select/SelectPresenter.h"

namespace App {
namespace {

// Along the top edge, above the characters' heads (the table's camera leaves that strip free).
constexpr glm::vec3 CountdownPosition{0.0f, 860.0f, 0.0f};
constexpr glm::vec2 CountdownFrameSize{920.0f, 84.0f};
constexpr glm::vec2 CountdownBarSize{880.0f, 44.0f};
constexpr glm::vec4 CountdownTrack{0.1f, 0.12f, 0.2f, 0.85f};
constexpr glm::vec4 CountdownFill{1.0f, 0.78f, 0.2f, 1.0f};
// Below the table, above the room left for a banner at the bottom edge.
constexpr glm::vec3 AnswerRowPosition{0.0f, -640.0f, 0.0f};

constexpr glm::vec4 VeilColor{0.0f, 0.0f, 0.0f, 0.55f};
constexpr glm::vec2 HowToPanelSize{920.0f, 1324.0f};
constexpr glm::vec4 PanelWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 OkBlue{0.16f, 0.47f, 0.86f, 1.0f};
constexpr glm::vec4 KeysHintInk{0.16f, 0.47f, 0.86f, 1.0f};
// The felt's green, darkened, and opaque.
constexpr glm::vec4 PauseCover{0.04f, 0.2f, 0.12f, 1.0f};
constexpr glm::vec2 PausePanelSize{820.0f, 720.0f};
constexpr glm::vec4 ResumeGreen{0.24f, 0.77f, 0.42f, 1.0f};
constexpr glm::vec4 TitleGrey{0.6f, 0.64f, 0.68f, 1.0f};

void BuildHowTo(Engine::GameObject& layout, Select::SelectPresenter& presenter) {
    Engine::GameObject& dialog = layout.CreateChild("howToDialog");
    dialog.AddComponent<Engine::UI::PanelGroup>();
    dialog.SetActive(false);

    // The veil takes every press, so nothing below answers while the panel is up.
    AddImage(dialog, "Backdrop", "UI/backdrop", glm::vec3(0.0f), WindowCoverSize, VeilColor);
    Engine::UI::Image& panel = AddImage(dialog, "Panel", "UI/panel_tall", glm::vec3(0.0f), HowToPanelSize, PanelWhite);
    Engine::GameObject& page = panel.GetGameObject();

    Engine::UI::Label& title = AddLabel(page, "Title", "あそびかた", {0.0f, 520.0f, 0.0f}, {800.0f, 140.0f}, 96.0f);
    title.bold = true;
    AddLabel(page, "OddCard", "ならんだカードの中から\nマークがちがう1枚を\nタップしよう！", {0.0f, 250.0f, 0.0f},
             {820.0f, 330.0f}, 64.0f);
    AddLabel(page, "HiddenCard", "うらむきのカードが\nあるときは下のボタンから\nそのカードをえらぼう！",
             {0.0f, -90.0f, 0.0f}, {820.0f, 330.0f}, 64.0f);
    AddLabel(page, "Time", "時間内にこたえてね", {0.0f, -320.0f, 0.0f}, {820.0f, 80.0f}, 56.0f);

    // Shown beneath the panel's own text once the player has used a key or a controller.
    Engine::UI::Label& keysHint = AddLabel(page, "keysHint", "", {0.0f, -405.0f, 0.0f}, {840.0f, 60.0f}, 34.0f);
    keysHint.color = KeysHintInk;
    keysHint.GetGameObject().SetActive(false);

    presenter.howToDialog = &dialog;
    presenter.howToOkButton = &AddButton(page, "howToOkButton", "UI/plate_blue", "OK", {0.0f, -530.0f, 0.0f}, OkBlue);
}

// Over everything of the play screen, the table included: an opaque cover, so a paused stage
// cannot be studied.
void BuildPause(Engine::GameObject& layout, Engine::GameObject& screen, Select::SelectPresenter& presenter) {
    Engine::GameObject& cover = layout.CreateChild("pausePanel");
    cover.SetActive(false);
    AddImage(cover, "Cover", "", glm::vec3(0.0f), WindowCoverSize, PauseCover);
    Engine::UI::Image& panel = AddImage(cover, "Panel", "UI/panel_tall", glm::vec3(0.0f), PausePanelSize, PanelWhite);
    Engine::GameObject& page = panel.GetGameObject();
    AddLabel(page, "Title", "一時停止", {0.0f, 220.0f, 0.0f}, {800.0f, 140.0f}, 96.0f).bold = true;
    auto& pause = screen.AddComponent<Select::PausePanel>();
    pause.panelObject = &cover;
    pause.resumeButton = &AddButton(page, "resumeButton", "UI/plate_green", "つづける", {0.0f, 20.0f, 0.0f}, ResumeGreen);
    pause.titleButton = &AddButton(page, "pauseTitleButton", "UI/plate_grey", "タイトル", {0.0f, -200.0f, 0.0f}, TitleGrey);
    pause.selectPresenter = &presenter;
}

} // namespace

void BuildSelectScreen(GameRefs& refs) {
    Select::AnswerButton::RegisterTemplate();
    const ScreenObject screen = CreateScreenObject(refs, "SelectPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;

    Engine::UI::Image& track =
        AddImage(layout, "gameTimeBase", "UI/countdown_frame", CountdownPosition, CountdownFrameSize, CountdownTrack);
    Engine::UI::Image& bar =
        AddImage(track.GetGameObject(), "timerGaugeImage", "UI/countdown_bar", glm::vec3(0.0f), CountdownBarSize,
                 CountdownFill);
    // The bar is white in the art and takes its colour here; neither part catches a press.
    bar.color = CountdownFill;
    track.raycastTarget = false;
    bar.raycastTarget = false;

    Engine::GameObject& buttons = layout.CreateChild("buttonsObject");
    buttons.GetTransform().SetLocalPosition(AnswerRowPosition);

    // Attached with the layout in place, as a scene file would hold it; created at first Show.
    auto& presenter = screen.object->AddComponent<Select::SelectPresenter>();
    BuildHowTo(layout, presenter);
    BuildPause(layout, *screen.object, presenter);
    presenter.canvasGroup = screen.canvasGroup;
    presenter.gameTimeBase = &track.GetGameObject();
    presenter.timerGaugeImage = &bar;
    presenter.fixScreenRateObject = &layout;
    presenter.buttonsObject = &buttons;
    if (refs.table.polygonObjectManager) {
        presenter.cardSources = refs.table.polygonObjectManager->cardSources;
    }
    refs.selectPresenter = &presenter;
}

void WireSelectScreen(GameRefs& refs) {
    if (auto* pause = refs.selectPresenter->GetGameObject().GetComponent<Select::PausePanel>()) {
        pause->titlePresenter = refs.titlePresenter;
    }
    refs.selectPresenter->confirmPresenter = refs.confirmPresenter;
    refs.selectPresenter->adManager = refs.adManager;
}

} // namespace App
