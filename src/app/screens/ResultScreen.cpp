/*
 * Builds the result sheet with its fixed captions, empty labels for the age, the rate and the
 * three best rates, and the home and history buttons below it. ResultPresenter receives pointers
 * to the labels it fills and the buttons it answers. Its link to the title is set in the Wire
 * step, and its link to the history screen comes from WireHistoryScreen.
 */
#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "engine/ui/UI.h"
#include "game/Result/ResultPresenter.h"

#include <array>
#include <string>

namespace App {
namespace {

constexpr glm::vec4 PanelWhite{1.0f, 1.0f, 1.0f, 0.96f};
constexpr glm::vec4 HomeGrey{0.45f, 0.47f, 0.5f, 1.0f};
constexpr glm::vec4 CaptionGrey{0.35f, 0.35f, 0.38f, 1.0f};

} // namespace

void BuildResultScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "ResultPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;

    // Centred at y = 120 and 1324 tall, the panel ends at y = -542, which leaves the buttons at
    // -680 below it. The history sheet repeats this place and size, so change them together.
    Engine::UI::Image& panel =
        AddImage(layout, "Panel", "UI/panel_tall", {0.0f, 120.0f, 0.0f}, {920.0f, 1324.0f}, PanelWhite);
    panel.raycastTarget = false;
    Engine::GameObject& sheet = panel.GetGameObject();

    AddLabel(sheet, "AgeCaption", "脳年齢", {0.0f, 540.0f, 0.0f}, {800.0f, 90.0f}, 64.0f).color = CaptionGrey;
    Engine::UI::Label& age = AddLabel(sheet, "ageText", "", {0.0f, 370.0f, 0.0f}, {860.0f, 240.0f}, 220.0f);
    age.bold = true;

    AddLabel(sheet, "RateCaption", "正答率", {0.0f, 170.0f, 0.0f}, {800.0f, 80.0f}, 56.0f).color = CaptionGrey;
    Engine::UI::Label& rate = AddLabel(sheet, "correctRateText", "", {0.0f, 60.0f, 0.0f}, {800.0f, 140.0f}, 120.0f);
    rate.bold = true;

    AddLabel(sheet, "RankingCaption", "自己ベスト", {0.0f, -110.0f, 0.0f}, {800.0f, 80.0f}, 56.0f).color =
        CaptionGrey;
    // The order matters: index 0 becomes firstRateText on the presenter, index 2 thirdRateText.
    const std::array<const char*, 3> places{"firstRateText", "secondRateText", "thirdRateText"};
    std::array<Engine::UI::Label*, 3> rankingTexts{};
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Gives y = -220, -350 and -480; with boxes 110 high, 20 is left between rows.
        const float y = -220.0f - 130.0f * static_cast<float>(i);
        Engine::UI::Label& place =
            AddLabel(sheet, std::string("Place") + std::to_string(i + 1), "", {-200.0f, y, 0.0f}, {200.0f, 110.0f}, 64.0f);
        // The number is passed apart from the pattern, so one source text serves all three places;
        // the first row reads "1位".
        place.SetSourceText("{0}位", {std::to_string(i + 1)});
        place.color = CaptionGrey;
        rankingTexts[i] = &AddLabel(sheet, places[i], "", {120.0f, y, 0.0f}, {360.0f, 110.0f}, 80.0f);
    }

    // Below the panel, clear of the banner at the bottom edge.
    Engine::UI::Button& home = AddButton(layout, "homeButton", "UI/plate_grey", "HOME", {0.0f, -680.0f, 0.0f}, HomeGrey);
    // On the home button's line, to its right.
    Engine::UI::Button& history =
        AddIconButton(layout, "historyButton", HistoryIconSprite, {390.0f, -680.0f, 0.0f}, HistoryIconYellow);

    auto& presenter = screen.object->AddComponent<Result::ResultPresenter>();
    presenter.canvasGroup = screen.canvasGroup;
    presenter.ageText = &age;
    presenter.correctRateText = &rate;
    presenter.firstRateText = rankingTexts[0];
    presenter.secondRateText = rankingTexts[1];
    presenter.thirdRateText = rankingTexts[2];
    presenter.homeButton = &home;
    presenter.adManager = refs.adManager;
    presenter.fixScreenRateObject = &layout;
    presenter.historyButton = &history;
    refs.resultPresenter = &presenter;
}

// Needs the title screen built first; before that, the pointer copied here would not yet be set.
void WireResultScreen(GameRefs& refs) { refs.resultPresenter->titlePresenter = refs.titlePresenter; }

} // namespace App
