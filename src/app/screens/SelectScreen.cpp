#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Select/AnswerButton.h"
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
    AddLabel(page, "OddCard", "ならんだカードの中から\nマークがちがう1枚を\nタップしよう！", {0.0f, 230.0f, 0.0f},
             {820.0f, 330.0f}, 64.0f);
    AddLabel(page, "HiddenCard", "うらむきのカードが\nあるときは下のボタンから\nそのカードをえらぼう！",
             {0.0f, -130.0f, 0.0f}, {820.0f, 330.0f}, 64.0f);
    AddLabel(page, "Time", "時間内にこたえてね", {0.0f, -370.0f, 0.0f}, {820.0f, 100.0f}, 56.0f);

    presenter.howToDialog = &dialog;
    presenter.howToOkButton = &AddButton(page, "howToOkButton", "UI/plate_blue", "OK", {0.0f, -530.0f, 0.0f}, OkBlue);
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
    refs.selectPresenter->confirmPresenter = refs.confirmPresenter;
    refs.selectPresenter->adManager = refs.adManager;
}

} // namespace App
