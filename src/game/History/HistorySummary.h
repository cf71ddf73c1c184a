// What the history screen shows, worked out from the run record: the days played (a run
// belongs to the day of its own local finish time), each day's best (lowest) brain age over
// the last 30 days, the best age ever and this week's, the days played in a row, the number of
// runs and the latest runs.
//
// Pure: the record and "now" in, the figures out; nothing is read or drawn here.
#pragma once

#include "sdk/history/RunHistory.h"

#include <chrono>
#include <optional>
#include <vector>

namespace History {

// A calendar day of the local clock.
using Day = std::chrono::sys_days;

Day DayOf(const Engine::LocalTime& time);

struct ChartPoint {
    Day day;
    // 0 for the chart's first day, ChartDays - 1 for today.
    int dayIndex = 0;
    // The lowest age shown that day.
    int age = 0;
};

struct RecentRun {
    Engine::LocalTime finishedAt;
    float ratePercent = 0.0f;
    std::optional<int> brainAge;
};

struct HistorySummary {
    static constexpr int ChartDays = 30;
    static constexpr int RecentRuns = 5;

    Day today;
    // Today's date minus ChartDays - 1.
    Day chartFirstDay;
    // Days played inside the chart with an age, oldest first; a day not played has no point.
    std::vector<ChartPoint> points;
    std::optional<int> bestAge;
    // The week runs Monday to Sunday.
    std::optional<int> weekBestAge;
    // Days in a row with a run, ending today, or yesterday while today has none yet (the
    // streak is not lost before the day is over).
    int streakDays = 0;
    int runCount = 0;
    // Newest first.
    std::vector<RecentRun> recent;

    bool IsEmpty() const { return runCount == 0; }
};

// `runs` oldest first, as the store gives them.
HistorySummary Summarize(const std::vector<Sdk::History::RunRecord>& runs, const Engine::LocalTime& now);

} // namespace History
