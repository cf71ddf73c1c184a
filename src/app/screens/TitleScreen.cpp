#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "app/screens/DialogScreen.h"
#include "engine/ui/UI.h"
#include "game/Title/RewardPortalPanel.h"
#include "game/Common/Velmo/Util.h"
#include "game/Title/TitlePresenter.h"

namespace App {
namespace {

constexpr glm::vec2 BadgeSize{56.0f, 56.0f};
constexpr float StartButtonEnlargement = 1.25f;

constexpr glm::vec3 LogoPosition{0.0f, 360.0f, 0.0f};
constexpr glm::vec2 LogoSize{1040.0f, 240.0f};
constexpr float LogoFontSize = 200.0f;
constexpr glm::vec4 LogoInk{1.0f, 0.97f, 0.86f, 1.0f};
constexpr glm::vec4 LogoShadow{0.03f, 0.16f, 0.09f, 0.75f};
constexpr glm::vec4 TaglineInk{1.0f, 0.88f, 0.35f, 1.0f};
constexpr glm::vec4 StartGreen{0.24f, 0.77f, 0.42f, 1.0f};

} // namespace

void BuildTitleScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "TitlePresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;

    // The logo on the felt, below the characters so they stay in view; a dark copy behind it
    // lifts it off the table.
    Engine::UI::Label& logoShadow =
        AddLabel(layout, "logoShadow", "Odd Card", LogoPosition + glm::vec3(8.0f, -10.0f, 0.0f), LogoSize, LogoFontSize);
    logoShadow.bold = true;
    logoShadow.color = LogoShadow;
    Engine::UI::Label& logo = AddLabel(layout, "logoText", "Odd Card", LogoPosition, LogoSize, LogoFontSize);
    logo.bold = true;
    logo.color = LogoInk;
    Engine::UI::Label& tagline = AddLabel(layout, "taglineText", "仲間はずれのカードを探せ！",
                                          LogoPosition + glm::vec3(0.0f, -190.0f, 0.0f), {1000.0f, 90.0f}, 60.0f);
    tagline.color = TaglineInk;

    // Corners: the page buttons; the ranking board sits next to the information page where
    // there is one.
    Engine::UI::Button& info = AddIconButton(layout, "infoButton", "UI/bt_info", {-440.0f, 850.0f, 0.0f}, {0.23f, 0.61f, 0.92f, 1.0f});
    Engine::UI::Button& ranking =
        AddIconButton(layout, "gamecenterButton", "UI/bt_ranking", {-280.0f, 850.0f, 0.0f}, {0.55f, 0.42f, 0.88f, 1.0f});
    Engine::UI::Button& sound =
        AddIconButton(layout, "soundButton", "UI/bt_soundon", {440.0f, 850.0f, 0.0f}, {0.24f, 0.77f, 0.42f, 1.0f});
    Engine::UI::Button& history =
        AddIconButton(layout, "historyButton", HistoryIconSprite, {280.0f, 850.0f, 0.0f}, HistoryIconYellow);
    // Every key and controller button; the help panel over everything answers it.
    Common::Velmo::Util::TouchButton(
        AddIconButton(layout, "keysButton", "UI/bt_keys", {120.0f, 850.0f, 0.0f}, {0.55f, 0.42f, 0.88f, 1.0f}));

    // Low and centred, where the thumb is; the banner keeps the bottom edge.
    Engine::UI::Button& start =
        AddButton(layout, "startButton", "UI/plate_green", "スタート", {0.0f, -460.0f, 0.0f}, StartGreen);
    // Made larger by size, not by scale: its pulse sets the scale outright.
    start.targetGraphic->size *= StartButtonEnlargement;
    if (auto* caption = start.GetGameObject().GetComponentInChildren<Engine::UI::Label>()) {
        caption->size *= StartButtonEnlargement;
        caption->fontSize *= StartButtonEnlargement;
    }

    Engine::UI::Button& review =
        AddIconButton(layout, "reviewButton", "UI/bt_review", {-130.0f, -680.0f, 0.0f}, {1.0f, 0.6f, 0.18f, 1.0f});
    Engine::UI::Button& rakuten =
        AddIconButton(layout, "rakutenButton", "UI/bt_points", {130.0f, -680.0f, 0.0f}, {0.94f, 0.33f, 0.35f, 1.0f});
    // On the points button's corner; it rides along when the button is hidden, and lets
    // presses through to it.
    Engine::UI::Image& badge = AddImage(rakuten.GetGameObject(), "rakutenBadge", "UI/badge", {52.0f, 52.0f, 0.0f},
                                        BadgeSize, {0.9f, 0.18f, 0.23f, 1.0f});
    badge.raycastTarget = false;
    badge.GetGameObject().SetActive(false);

    // The points portal the desktop service leaves to the game, over the rest of the title.
    Engine::GameObject& portal = layout.CreateChild("rewardPortal");
    AddPopupVeil(portal);
    const PopupPanel plate = AddPopupPanel(portal, "panel", "ポイント受け取り", "");
    plate.object->SetActive(true);
    plate.detail->fontSize = 44.0f;
    Engine::UI::Button& claim =
        AddPairedPopupButton(plate, "claimButton", "UI/plate_yellow", "受け取る", -1, {0.97f, 0.76f, 0.23f, 1.0f});
    Engine::UI::Button& close =
        AddPairedPopupButton(plate, "closeButton", "UI/plate_grey", "閉じる", 1, {0.6f, 0.64f, 0.68f, 1.0f});
    portal.SetActive(false);
    auto& portalPanel = screen.object->AddComponent<Title::RewardPortalPanel>();
    portalPanel.portalObject = &portal;
    portalPanel.detailText = plate.detail;
    portalPanel.claimButton = &claim;
    portalPanel.closeButton = &close;
    portalPanel.badge = &badge;

    auto& presenter = screen.object->AddComponent<Title::TitlePresenter>();
    presenter.startButton = &start;
    presenter.reviewButton = &review;
    presenter.soundButton = &sound;
    presenter.rakutenButton = &rakuten;
    presenter.infoButton = &info;
    presenter.rakutenBadge = &badge;
    presenter.gamecenterButton = &ranking;
    presenter.adManager = refs.adManager;
    presenter.fixScreenRateObject = &layout;
    presenter.historyButton = &history;
    refs.titlePresenter = &presenter;
}

void WireTitleScreen(GameRefs& refs) { refs.titlePresenter->selectPresenter = refs.selectPresenter; }

} // namespace App
