// The history screen: the brain age over the last 30 days as a line chart (one point per day
// played, its best age; no line across a day not played), the best age ever and this week's,
// the days played in a row, the number of runs and the latest runs. With no run recorded yet it
// shows an invitation to play one instead.
//
// It opens over the screen it was opened from (the title or the result), which stays as it was
// underneath, hidden and without input, and comes back when this one closes (its button, or
// Esc). Both hand-overs fade as the other screens do.
//
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"
#include "game/History/HistorySummary.h"

#include <array>
#include <string>
#include <vector>

namespace Engine::UI {
class Button;
class Image;
class Label;
class PanelGroup;
} // namespace Engine::UI

namespace History {

// Every text of the screen, in one place.
// The screen's texts in Japanese, shown through Engine::I18n::Tr (English in po/en.po).
struct HistoryTexts {
    static constexpr const char* Title = "脳年齢の記録";
    static constexpr const char* BestCaption = "ベスト";
    static constexpr const char* WeekBestCaption = "今週のベスト";
    static constexpr const char* StreakCaption = "連続プレイ";
    static constexpr const char* RunCountCaption = "プレイ回数";
    static constexpr const char* RecentCaption = "最近のプレイ";
    static constexpr const char* AxisCaption = "才";
    // {0}: the age.
    static constexpr const char* Age = "{0}才";
    // {0}: the number of days.
    static constexpr const char* Days = "{0}日";
    // {0}: the number of runs.
    static constexpr const char* Runs = "{0}回";
    // {0}: month, {1}: day.
    static constexpr const char* Date = "{0}/{1}";
    static constexpr const char* Today = "今日";
    // {0}: date and time, {1}: the rate, {2}: the age.
    static constexpr const char* RecentRow = "{0}　正答率 {1}　{2}";
    // In place of a figure no run has given yet.
    static constexpr const char* None = "----";
    static constexpr const char* Empty =
        "まだ記録がありません。\n\n1回プレイすると、ここに\n脳年齢の移り変わりが\n表示されます。\n\nさっそく遊んでみましょう！";
    static constexpr const char* Close = "閉じる";
};

class HistoryPresenter final : public Engine::Component {
public:
    // The chart's drawing area, in the chart object's own units; its centre is the object's origin.
    static constexpr float ChartWidth = 720.0f;
    static constexpr float ChartHeight = 340.0f;
    static constexpr int AgeTicks = 5;

    // What the scene provides.
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    Engine::UI::Button* closeButton = nullptr;
    // Shown when there are runs, and the invitation when there are none.
    Engine::GameObject* contentObject = nullptr;
    Engine::GameObject* emptyObject = nullptr;
    // The chart: one dot per day and one segment between neighbouring days, made once.
    Engine::GameObject* chartObject = nullptr;
    std::vector<Engine::UI::Image*> chartDots;
    std::vector<Engine::UI::Image*> chartSegments;
    // From the bottom of the chart up.
    std::array<Engine::UI::Label*, AgeTicks> ageAxisTexts{};
    std::array<Engine::UI::Image*, AgeTicks> ageGridLines{};
    // The first day, the middle and today.
    std::array<Engine::UI::Label*, 3> dayAxisTexts{};
    Engine::UI::Label* bestText = nullptr;
    Engine::UI::Label* weekBestText = nullptr;
    Engine::UI::Label* streakText = nullptr;
    Engine::UI::Label* runCountText = nullptr;
    std::array<Engine::UI::Label*, HistorySummary::RecentRuns> recentTexts{};
    Engine::GameObject* fixScreenRateObject = nullptr;

    // Covers the screen `opener` belongs to, then shows this one over it. Nothing happens while
    // the history is already up.
    void OpenFrom(Engine::Component& opener);
    // Reads the record and shows it (the screen's object active, revealed from under the cover).
    void Show();
    // What the screen shows now; empty before the first Show.
    const std::optional<HistorySummary>& GetShown() const { return shown; }
    // The lowest and highest age of the chart's axis: AgeTicks labels in steps of 5, 10 or 20
    // years, the finest that holds every point.
    static std::pair<int, int> AgeAxisRange(const std::vector<ChartPoint>& points);

    void OnCreate() override;
    void OnStart() override;

private:
    void Refresh();
    void ShowChart(const HistorySummary& summary);
    void TransitionBack();

    std::optional<HistorySummary> shown;
    Engine::UI::PanelGroup* openerGroup = nullptr;
    // From the opening fade until the closing one has ended.
    bool isUp = false;
};

} // namespace History
