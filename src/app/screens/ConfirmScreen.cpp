#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Confirm/ConfirmPresenter.h"

#include <string>

namespace App {
namespace {

// The middle of the screen belongs to the table's reaction (the characters cheer or fall, the
// cleared card shows large in front of the camera) and to the rectangle advert, which the ad
// manager places from the middle of the screen down (the popup rectangle from a fifth of the
// way down to the middle). So each popup puts its message in a band along the top edge, where
// the play screen's countdown bar was, clear of the characters' heads, and its buttons under
// the advert, above the banner's strip.
constexpr glm::vec3 MessagePosition{0.0f, 860.0f, 0.0f};
constexpr glm::vec2 RibbonSize{1080.0f, 200.0f};
constexpr float ButtonRowY = -680.0f;
// Two buttons side by side, a plate's width (480) apart and a gap between.
constexpr float PairOffsetX = 250.0f;

constexpr glm::vec4 ClearRibbon{0.18f, 0.62f, 0.32f, 0.9f};
constexpr glm::vec4 MissRibbon{0.78f, 0.22f, 0.25f, 0.9f};
constexpr glm::vec4 RetryRibbon{0.12f, 0.16f, 0.3f, 0.9f};
constexpr glm::vec4 NextBlue{0.16f, 0.47f, 0.86f, 1.0f};
constexpr glm::vec4 RetryOrange{1.0f, 0.6f, 0.18f, 1.0f};
constexpr glm::vec4 BackGrey{0.6f, 0.64f, 0.68f, 1.0f};

constexpr glm::vec4 VeilColor{0.0f, 0.0f, 0.0f, 0.6f};
// Below the centred popup rectangle on every screen shape.
constexpr glm::vec3 CloseButtonPosition{0.0f, -420.0f, 0.0f};

// A popup's object with its message across the top; the buttons are added by the caller.
Engine::GameObject& BuildPopup(Engine::GameObject& layout, std::string name, std::string message, glm::vec4 ribbon,
                               float fontSize = 110.0f) {
    Engine::GameObject& popup = layout.CreateChild(std::move(name));
    popup.SetActive(false);
    Engine::UI::Image& band = AddImage(popup, "Ribbon", "", MessagePosition, RibbonSize, ribbon);
    band.raycastTarget = false;
    Engine::UI::Label& text = AddLabel(band.GetGameObject(), "Message", std::move(message), glm::vec3(0.0f),
                                       {1040.0f, 180.0f}, fontSize);
    text.bold = true;
    text.color = glm::vec4(1.0f);
    return popup;
}

} // namespace

void BuildConfirmScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "ConfirmPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;
    auto& presenter = screen.object->AddComponent<Confirm::ConfirmPresenter>();

    Engine::GameObject& clear = BuildPopup(layout, "clearPopup", "せいかい！", ClearRibbon);
    presenter.clearButton = &AddButton(clear, "clearButton", "UI/plate_blue", "つぎへ", {0.0f, ButtonRowY, 0.0f}, NextBlue);

    Engine::GameObject& miss = BuildPopup(layout, "missPopup", "ざんねん…", MissRibbon);
    presenter.missButton = &AddButton(miss, "missButton", "UI/plate_blue", "つぎへ", {0.0f, ButtonRowY, 0.0f}, NextBlue);

    Engine::GameObject& retry = BuildPopup(layout, "retryPopup", "もういちど挑戦する？", RetryRibbon, 92.0f);
    presenter.retryButton =
        &AddButton(retry, "retryButton", "UI/plate_orange", "リトライ", {-PairOffsetX, ButtonRowY, 0.0f}, RetryOrange);
    presenter.topButton =
        &AddButton(retry, "topButton", "UI/plate_grey", "タイトルへ", {PairOffsetX, ButtonRowY, 0.0f}, BackGrey);
    // "Back to Title" is the longest caption of the pair: both a size smaller, so they match.
    for (Engine::UI::Button* button : {presenter.retryButton, presenter.topButton}) {
        button->GetGameObject().FindChild("Text")->GetComponent<Engine::UI::Label>()->fontSize = 56.0f;
    }

    // Last, so the advert popup lies over every other popup; its veil takes every press.
    Engine::GameObject& popupGroup = layout.CreateChild("popupCanvasGroup");
    auto& group = popupGroup.AddComponent<Engine::UI::PanelGroup>();
    Engine::UI::Image& frame = AddImage(popupGroup, "popupImage", "UI/backdrop", glm::vec3(0.0f), WindowCoverSize, VeilColor);
    frame.GetGameObject().SetActive(false);
    presenter.popupCloseButton =
        &AddButton(frame.GetGameObject(), "popupCloseButton", "UI/plate_grey", "とじる", CloseButtonPosition, BackGrey);

    for (Engine::UI::Button* button : {presenter.clearButton, presenter.missButton, presenter.retryButton, presenter.topButton}) {
        KeepBelowRectangleAdvert(*button);
    }

    presenter.canvasGroup = screen.canvasGroup;
    presenter.popupCanvasGroup = &group;
    presenter.popupImage = &frame;
    presenter.missPopup = &miss;
    presenter.clearPopup = &clear;
    presenter.retryPopup = &retry;
    presenter.fixScreenRateObject = &layout;
    refs.confirmPresenter = &presenter;
}

void WireConfirmScreen(GameRefs& refs) {
    Confirm::ConfirmPresenter& presenter = *refs.confirmPresenter;
    presenter.titlePresenter = refs.titlePresenter;
    presenter.selectPresenter = refs.selectPresenter;
    presenter.nextPresenter = refs.nextPresenter;
    presenter.adManager = refs.adManager;
}

} // namespace App
