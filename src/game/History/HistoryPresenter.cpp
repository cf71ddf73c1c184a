/*
 * Fills the history screen from the run record and manages the hand-over to and from the screen it
 * covers. OpenFrom stops the opener's input and fades to a cover; under it Show activates the
 * screen and Refresh turns the stored runs into a HistorySummary, from which the texts and the
 * chart are set. TransitionBack runs the same way in reverse. isUp and openerGroup tie the two
 * ends together: they are set when opening starts and cleared once the closing cover is complete.
 */
#include "game/History/HistoryPresenter.h"


#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/i18n/I18n.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Consts.h"
#include "game/Common/Velmo/Util.h"
#include "game/Result/ResultPresenter.h"
#include "sdk/history/RunHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace History {
namespace {

using Common::Velmo::Util;

constexpr float FadeDuration = Common::Consts::StartingFadeDuration;

void SetText(Engine::UI::Label* label, std::string text) {
    if (label) {
        label->text = std::move(text);
    }
}

void SetShown(Engine::GameObject* object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

std::string AgeText(const std::optional<int>& age) {
    return age ? Engine::I18n::Tr(HistoryTexts::Age, *age) : std::string(HistoryTexts::None);
}

std::string DateText(Day day) {
    const std::chrono::year_month_day date{day};
    return Engine::I18n::Tr(HistoryTexts::Date, static_cast<unsigned>(date.month()),
                            static_cast<unsigned>(date.day()));
}

std::string RecentText(const RecentRun& run) {
    // Room for a text such as " 09:05", six characters and the terminator; snprintf cuts anything
    // longer.
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", run.finishedAt.hour, run.finishedAt.minute);
    return Engine::I18n::Tr(HistoryTexts::RecentRow, DateText(DayOf(run.finishedAt)) + time,
                            Result::ResultPresenter::FormatCorrectRate(run.ratePercent), AgeText(run.brainAge));
}

} // namespace

// Tries each step with the bottom rounded down to a multiple of it. Ages 28 to 47: step 5 gives 25
// to 45, too low for 47; step 10 gives 20 to 60, which is returned. Without points the axis is 20
// to 80. The top is above the bottom in every case, which ShowChart needs because it divides by
// the difference.
std::pair<int, int> HistoryPresenter::AgeAxisRange(const std::vector<ChartPoint>& points) {
    if (points.empty()) {
        return {20, 80};
    }
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const ChartPoint& a, const ChartPoint& b) { return a.age < b.age; });
    const int intervals = AgeTicks - 1;
    // Steps of 5, 10 or 20 years, the smallest that holds every point; wider ones for ages no
    // answer table of the game gives.
    for (const int step : {5, 10, 20}) {
        // floor rounds downwards for negative values too, where integer division would round
        // towards zero and put the bottom above the lowest point.
        const int bottom = static_cast<int>(std::floor(low->age / static_cast<double>(step))) * step;
        if (bottom + step * intervals >= high->age) {
            return {bottom, bottom + step * intervals};
        }
    }
    const int span = high->age - low->age;
    // Rounded up so that the top still reaches the highest age. Ages 15 to 100: the span is 85,
    // the step (85 + 3) / 4 = 22, and the axis runs from 15 to 103.
    const int step = (span + intervals - 1) / intervals;
    return {low->age, low->age + step * intervals};
}

void HistoryPresenter::OnCreate() {
    if (fixScreenRateObject) {
        fixScreenRateObject->GetTransform().SetLocalScale(Util::GetTabletCanvasScale());
    }
}

void HistoryPresenter::OnStart() {
    if (closeButton) {
        Util::TouchButton(*closeButton, "", Common::Velmo::VibrationType::None, 1.2f)
            .OnClick.Subscribe([this] { TransitionBack(); })
            .AddTo(*this);
    }
}

void HistoryPresenter::OpenFrom(Engine::Component& opener) {
    auto* group = opener.GetGameObject().GetComponent<Engine::UI::PanelGroup>();
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (isUp || !base) {
        return;
    }
    // Set before the fade begins, so a second request during the fade is ignored, and only after
    // the base is known to exist, so a failed attempt does not block a later one.
    isUp = true;
    openerGroup = group;
    // The opener's input stops for the fade, as every hand-over's does.
    if (openerGroup) {
        openerGroup->blocksRaycasts = false;
    }
    base->ShowTransitionImage(FadeDuration).OnComplete([this] {
        // Kept as it is underneath, only out of sight, so closing finds it as it was left.
        if (openerGroup) {
            openerGroup->alpha = 0.0f;
        }
        Show();
    });
}

void HistoryPresenter::Show() {
    GetGameObject().SetActive(true);
    // Input is given back here because the previous closing took it away.
    if (canvasGroup) {
        canvasGroup->blocksRaycasts = true;
    }
    // Filled while the cover is still up, so that figures from an earlier visit are not seen.
    Refresh();
    if (Base::BasePresenter* base = Base::BasePresenter::Instance()) {
        base->HideTransitionImage(FadeDuration);
    }
}

void HistoryPresenter::Refresh() {
    const HistorySummary summary =
        Summarize(Sdk::History::GetStore().LoadAll(), Engine::GetRuntime().GetDevice().GetLocalTime());
    SetShown(contentObject, !summary.IsEmpty());
    SetShown(emptyObject, summary.IsEmpty());
    SetText(bestText, AgeText(summary.bestAge));
    SetText(weekBestText, AgeText(summary.weekBestAge));
    SetText(streakText, Engine::I18n::Tr(HistoryTexts::Days, summary.streakDays));
    SetText(runCountText, Engine::I18n::Tr(HistoryTexts::Runs, summary.runCount));
    // Every row is set on each refresh; rows beyond the recorded runs are hidden and emptied.
    for (std::size_t i = 0; i < recentTexts.size(); ++i) {
        if (recentTexts[i]) {
            recentTexts[i]->GetGameObject().SetActive(i < summary.recent.size());
            SetText(recentTexts[i], i < summary.recent.size() ? RecentText(summary.recent[i]) : std::string());
        }
    }
    ShowChart(summary);
    shown = summary;
}

void HistoryPresenter::ShowChart(const HistorySummary& summary) {
    const auto [bottom, top] = AgeAxisRange(summary.points);
    // Divides without remainder, since AgeAxisRange returns a span that is a multiple of AgeTicks
    // - 1: 20 to 60 gives steps of 10, the empty chart's 20 to 80 steps of 15.
    const int step = (top - bottom) / (AgeTicks - 1);
    for (int i = 0; i < AgeTicks; ++i) {
        SetText(ageAxisTexts[static_cast<std::size_t>(i)], std::to_string(bottom + step * i));
    }
    const int lastDay = HistorySummary::ChartDays - 1;
    SetText(dayAxisTexts[0], DateText(summary.chartFirstDay));
    // With 30 days lastDay is 29, so the middle label is the day at index 14.
    SetText(dayAxisTexts[1], DateText(summary.chartFirstDay + std::chrono::days(lastDay / 2)));
    SetText(dayAxisTexts[2], Engine::I18n::Tr(HistoryTexts::Today));

    // Maps a point to the chart, whose origin is its centre. Day 0 lies at x = -360 and day 29 at
    // 360; on an axis from 20 to 60, age 40 lies at y = 0 and age 50 at 85.
    const auto placeOf = [&, bottom = bottom, top = top](const ChartPoint& point) {
        const float x = -ChartWidth * 0.5f + ChartWidth * static_cast<float>(point.dayIndex) / static_cast<float>(lastDay);
        const float y = -ChartHeight * 0.5f +
                        ChartHeight * static_cast<float>(point.age - bottom) / static_cast<float>(top - bottom);
        return glm::vec3(x, y, 0.0f);
    };
    for (std::size_t i = 0; i < chartDots.size(); ++i) {
        Engine::UI::Image* dot = chartDots[i];
        if (!dot) {
            continue;
        }
        dot->GetGameObject().SetActive(i < summary.points.size());
        if (i < summary.points.size()) {
            dot->GetTransform().SetLocalPosition(placeOf(summary.points[i]));
        }
    }
    // A line only between days played one after the other: a day not played leaves a gap.
    std::size_t used = 0;
    for (std::size_t i = 1; i < summary.points.size() && used < chartSegments.size(); ++i) {
        const ChartPoint& from = summary.points[i - 1];
        const ChartPoint& to = summary.points[i];
        if (to.dayIndex - from.dayIndex != 1 || !chartSegments[used]) {
            continue;
        }
        const glm::vec3 a = placeOf(from);
        const glm::vec3 b = placeOf(to);
        Engine::UI::Image& segment = *chartSegments[used++];
        segment.GetGameObject().SetActive(true);
        // The image is centred between the two dots, turned to the slope and stretched to their
        // distance. Two neighbouring days of equal age give an angle of 0 and a width of 720 / 29,
        // about 24.8.
        segment.GetTransform().SetLocalPosition((a + b) * 0.5f);
        segment.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, glm::degrees(std::atan2(b.y - a.y, b.x - a.x))});
        segment.size.x = glm::length(glm::vec2(b - a));
    }
    // Hides segments that an earlier refresh may have left on.
    for (std::size_t i = used; i < chartSegments.size(); ++i) {
        if (chartSegments[i]) {
            chartSegments[i]->GetGameObject().SetActive(false);
        }
    }
}

void HistoryPresenter::TransitionBack() {
    // Input stops first, so the close button cannot be pressed again during the fade.
    if (canvasGroup) {
        canvasGroup->blocksRaycasts = false;
    }
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    if (!base) {
        return;
    }
    // The swap happens under the complete cover: this screen goes off and the opener gets its
    // visibility and input back before the cover lifts. Clearing isUp here allows the next
    // OpenFrom.
    base->ShowTransitionImage(FadeDuration).OnComplete([this, base] {
        GetGameObject().SetActive(false);
        if (openerGroup) {
            openerGroup->alpha = 1.0f;
            openerGroup->blocksRaycasts = true;
        }
        openerGroup = nullptr;
        isUp = false;
        base->HideTransitionImage(FadeDuration);
    });
}

} // namespace History
