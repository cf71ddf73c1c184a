/*
 * Lays out the history sheet and hands its widgets to HistoryPresenter, leaving the values empty
 * and the chart's marks hidden until there is data. BuildChart makes the grid, axis texts, line
 * segments and dots, with counts taken from the constants of HistoryPresenter and HistorySummary.
 * The rest of the sheet holds four figures, the latest runs, and an invitation that stands in for
 * all of these. Objects built later draw above earlier ones, so the order of the calls matters.
 * Wiring then gives the presenter to the title and result screens, which must be built by then.
 */
#include "app/screens/Screens.h"

#include "app/screens/BaseScreen.h"
#include "app/screens/DialogScreen.h"
#include "engine/ui/UI.h"
#include "game/History/HistoryPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Title/TitlePresenter.h"

#include <array>

#include <string>

namespace App {
namespace {

using History::HistoryPresenter;
using History::HistorySummary;
using History::HistoryTexts;

// The sheet is the result's, in the same place, so the two screens read as one family.
constexpr glm::vec3 SheetPosition{0.0f, 120.0f, 0.0f};
constexpr glm::vec2 SheetSize{920.0f, 1324.0f};
// Moved 40 to the right because the chart is lopsided: the age labels reach 120 past the plot on
// the left, the ground just 20 on the right.
constexpr glm::vec3 ChartPosition{40.0f, 300.0f, 0.0f};
constexpr float DotSize = 30.0f;
constexpr float LineThickness = 8.0f;

constexpr glm::vec4 SheetWhite{1.0f, 1.0f, 1.0f, 0.96f};
constexpr glm::vec4 Ink{0.1f, 0.125f, 0.2f, 1.0f};
constexpr glm::vec4 CaptionGrey{0.35f, 0.35f, 0.38f, 1.0f};
constexpr glm::vec4 ChartGround{0.93f, 0.95f, 0.97f, 1.0f};
constexpr glm::vec4 GridGrey{0.8f, 0.83f, 0.87f, 1.0f};
constexpr glm::vec4 LineRed{0.9f, 0.3f, 0.33f, 1.0f};
constexpr glm::vec4 CloseGrey{0.45f, 0.47f, 0.5f, 1.0f};

// Returns the label so that a caller can still change its alignment, as the axis texts do.
Engine::UI::Label& AddCaption(Engine::GameObject& parent, std::string name, std::string text, glm::vec3 position,
                              glm::vec2 size, float fontSize) {
    Engine::UI::Label& label = AddLabel(parent, std::move(name), std::move(text), position, size, fontSize);
    label.color = CaptionGrey;
    return label;
}

// A figure: its caption above, its value below.
Engine::UI::Label& AddFigure(Engine::GameObject& parent, std::string name, std::string caption, glm::vec3 position) {
    // `name` is copied here and moved from below, so the caption has to come first. For "bestText"
    // at y = -10 it makes "bestTextCaption" at y = 30 and the value at y = -40.
    AddCaption(parent, name + "Caption", std::move(caption), position + glm::vec3(0.0f, 40.0f, 0.0f),
               {400.0f, 60.0f}, 44.0f);
    Engine::UI::Label& value =
        AddLabel(parent, std::move(name), "", position - glm::vec3(0.0f, 30.0f, 0.0f), {400.0f, 90.0f}, 76.0f);
    value.bold = true;
    value.color = Ink;
    return value;
}

// Coordinates are relative to the chart's centre: the plot runs from -W/2 to W/2 and from -H/2 to
// H/2. The presenter must already exist, as its fields are filled along the way.
void BuildChart(Engine::GameObject& sheet, HistoryPresenter& presenter) {
    constexpr float W = HistoryPresenter::ChartWidth;
    constexpr float H = HistoryPresenter::ChartHeight;
    Engine::GameObject& chart = sheet.CreateChild("chart");
    chart.GetTransform().SetLocalPosition(ChartPosition);
    presenter.chartObject = &chart;
    // The extra 40 leaves a margin of 20 around the plot, so dots at its edges still lie on the
    // ground.
    AddImage(chart, "ground", "", glm::vec3(0.0f), {W + 40.0f, H + 40.0f}, ChartGround).raycastTarget = false;

    constexpr int Ticks = HistoryPresenter::AgeTicks;
    for (int i = 0; i < Ticks; ++i) {
        // Index 0 is the bottom line at -H/2 and the last index the top one at H/2. The division
        // by Ticks - 1 needs at least two ticks; with five, index 2 would fall on y = 0.
        const float y = -H * 0.5f + H * static_cast<float>(i) / static_cast<float>(Ticks - 1);
        Engine::UI::Image& grid =
            AddImage(chart, "grid" + std::to_string(i), "", {0.0f, y, 0.0f}, {W + 40.0f, 3.0f}, GridGrey);
        grid.raycastTarget = false;
        presenter.ageGridLines[static_cast<std::size_t>(i)] = &grid;
        // The box ends 30 left of the plot, 10 clear of the ground, and right alignment lines the
        // numbers up along that edge.
        Engine::UI::Label& tick =
            AddCaption(chart, "ageAxisText" + std::to_string(i), "", {-W * 0.5f - 75.0f, y, 0.0f}, {90.0f, 50.0f}, 40.0f);
        tick.alignment = Engine::UI::TextAnchor::MiddleRight;
        presenter.ageAxisTexts[static_cast<std::size_t>(i)] = &tick;
    }
    AddCaption(chart, "ageAxisCaption", HistoryTexts::AxisCaption, {-W * 0.5f - 75.0f, H * 0.5f + 50.0f, 0.0f},
               {90.0f, 50.0f}, 40.0f)
        .alignment = Engine::UI::TextAnchor::MiddleRight;

    // The first day's date starts at the chart's left edge and "today" ends at its right one,
    // so neither reaches past the sheet in any language; the middle one is centred on its day.
    constexpr int LastDay = HistorySummary::ChartDays - 1;
    constexpr glm::vec2 DayTextSize{200.0f, 50.0f};
    // Half the ground's width, W + 40; change the two together.
    constexpr float GroundEdge = W * 0.5f + 20.0f;
    struct DayText {
        float x;
        Engine::UI::TextAnchor alignment;
    };
    // The outer boxes are moved inward by half their width, so their outer edges meet the
    // ground's. For the middle one LastDay / 2 is a whole-number division: with 30 days LastDay is
    // 29, the label sits on day 14, and x falls slightly left of the centre.
    const std::array<DayText, 3> days{{
        {-GroundEdge + DayTextSize.x * 0.5f, Engine::UI::TextAnchor::MiddleLeft},
        {-W * 0.5f + W * static_cast<float>(LastDay / 2) / LastDay, Engine::UI::TextAnchor::MiddleCenter},
        {GroundEdge - DayTextSize.x * 0.5f, Engine::UI::TextAnchor::MiddleRight},
    }};
    for (std::size_t i = 0; i < days.size(); ++i) {
        Engine::UI::Label& day = AddCaption(chart, "dayAxisText" + std::to_string(i), "",
                                            {days[i].x, -H * 0.5f - 50.0f, 0.0f}, DayTextSize, 38.0f);
        day.alignment = days[i].alignment;
        presenter.dayAxisTexts[i] = &day;
    }

    // Segments first, so the dots draw over the line's ends.
    for (int i = 0; i < LastDay; ++i) {
        // Joining the days takes one segment fewer than there are dots: 29 for 30 days. Each
        // starts at the origin with a length of 1, as its place depends on data not known here.
        Engine::UI::Image& segment =
            AddImage(chart, "chartLine" + std::to_string(i), "", glm::vec3(0.0f), {1.0f, LineThickness}, LineRed);
        segment.raycastTarget = false;
        segment.GetGameObject().SetActive(false);
        // Appended in day order, so segment i belongs between dots i and i + 1.
        presenter.chartSegments.push_back(&segment);
    }
    for (int i = 0; i <= LastDay; ++i) {
        Engine::UI::Image& dot =
            AddImage(chart, "chartPoint" + std::to_string(i), "UI/badge", glm::vec3(0.0f), {DotSize, DotSize}, LineRed);
        dot.raycastTarget = false;
        dot.GetGameObject().SetActive(false);
        presenter.chartDots.push_back(&dot);
    }
}

} // namespace

void BuildHistoryScreen(GameRefs& refs) {
    const ScreenObject screen = CreateScreenObject(refs, "HistoryPresenter");
    Engine::GameObject& layout = *screen.fixScreenRateObject;
    // Attached before its widgets, because BuildChart writes into it and the loop over the latest
    // runs takes its count from it.
    auto& presenter = screen.object->AddComponent<HistoryPresenter>();

    // Over the whole screen, whatever its shape (it is larger than any, scaled or not): the
    // table shows through dimmed, and no press reaches the screen underneath.
    AddPopupVeil(layout);
    Engine::UI::Image& panel = AddImage(layout, "Panel", "UI/panel_tall", SheetPosition, SheetSize, SheetWhite);
    panel.raycastTarget = false;
    // Positions below are relative to the sheet's centre, whose edges lie at y = 662 and -662.
    Engine::GameObject& sheet = panel.GetGameObject();
    Engine::UI::Label& title = AddLabel(sheet, "titleText", HistoryTexts::Title, {0.0f, 590.0f, 0.0f}, {840.0f, 100.0f}, 68.0f);
    title.bold = true;
    title.color = Ink;

    // Groups all that depends on recorded runs, so one switch hides it; the title stays outside
    // and remains visible.
    Engine::GameObject& content = sheet.CreateChild("content");
    BuildChart(content, presenter);
    // Two columns at x = -220 and 220: boxes 400 wide leave a gap of 40 in the middle.
    presenter.bestText = &AddFigure(content, "bestText", HistoryTexts::BestCaption, {-220.0f, -10.0f, 0.0f});
    presenter.weekBestText = &AddFigure(content, "weekBestText", HistoryTexts::WeekBestCaption, {220.0f, -10.0f, 0.0f});
    presenter.streakText = &AddFigure(content, "streakText", HistoryTexts::StreakCaption, {-220.0f, -165.0f, 0.0f});
    presenter.runCountText = &AddFigure(content, "runCountText", HistoryTexts::RunCountCaption, {220.0f, -165.0f, 0.0f});
    AddCaption(content, "recentCaption", HistoryTexts::RecentCaption, {0.0f, -295.0f, 0.0f}, {800.0f, 60.0f}, 44.0f);
    for (std::size_t i = 0; i < presenter.recentTexts.size(); ++i) {
        // The step equals the row height, so rows touch without overlapping: y = -355, -407, -459
        // and so on. Six rows end at -641, inside the sheet; a seventh would run past its edge.
        Engine::UI::Label& row = AddLabel(content, "recentText" + std::to_string(i), "",
                                          {0.0f, -355.0f - 52.0f * static_cast<float>(i), 0.0f}, {840.0f, 52.0f}, 40.0f);
        row.color = Ink;
        // A wrapped second line would run into the neighbouring rows.
        row.wrap = false;
        presenter.recentTexts[i] = &row;
    }
    presenter.contentObject = &content;

    Engine::UI::Label& invitation =
        AddLabel(sheet, "emptyText", HistoryTexts::Empty, {0.0f, 60.0f, 0.0f}, {840.0f, 700.0f}, 56.0f);
    invitation.color = Ink;
    // Starts hidden while `content` starts active, since the two share the same area.
    invitation.GetGameObject().SetActive(false);
    presenter.emptyObject = &invitation.GetGameObject();

    // Below the sheet, where the result has its HOME.
    presenter.closeButton =
        &AddButton(layout, "closeButton", "UI/plate_grey", HistoryTexts::Close, {0.0f, -680.0f, 0.0f}, CloseGrey);
    presenter.canvasGroup = screen.canvasGroup;
    presenter.fixScreenRateObject = &layout;
    refs.historyPresenter = &presenter;
}

// Reads the title and result presenters, so both screens have to be built before this runs.
void WireHistoryScreen(GameRefs& refs) {
    refs.titlePresenter->historyPresenter = refs.historyPresenter;
    refs.resultPresenter->historyPresenter = refs.historyPresenter;
}

} // namespace App
