/*
 * Reduces the run record to the figures of the history screen. One pass over the runs gathers the
 * best ages and a map from each day played to its lowest age; the chart points and the streak are
 * then read from that map. The latest runs come from the end of the record, so it must be ordered
 * oldest first.
 */
#include "game/History/HistorySummary.h"

#include <algorithm>
#include <map>

namespace History {

Day DayOf(const Engine::LocalTime& time) {
    using namespace std::chrono;
    return sys_days{year(time.year) / month(static_cast<unsigned>(time.month)) / static_cast<unsigned>(time.day)};
}

HistorySummary Summarize(const std::vector<Sdk::History::RunRecord>& runs, const Engine::LocalTime& now) {
    using std::chrono::days;
    HistorySummary summary;
    summary.today = DayOf(now);
    summary.chartFirstDay = summary.today - days(HistorySummary::ChartDays - 1);
    summary.runCount = static_cast<int>(runs.size());

    // Monday of this week: weekday 0 is Sunday.
    const unsigned weekday = std::chrono::weekday(summary.today).c_encoding();
    // Sunday, 0, goes back (0 + 6) % 7 = 6 days, Monday none and Wednesday two.
    const Day weekStart = summary.today - days((weekday + 6) % 7);

    // Each day played, with its lowest age if any run of it had one.
    std::map<Day, std::optional<int>> played;
    for (const Sdk::History::RunRecord& run : runs) {
        const Day day = DayOf(run.finishedAt);
        // Creates the day's entry even when the run has no age, so such a day counts for the
        // streak but gets no chart point.
        std::optional<int>& best = played[day];
        if (run.brainAge) {
            best = best ? std::min(*best, *run.brainAge) : *run.brainAge;
            summary.bestAge = summary.bestAge ? std::min(*summary.bestAge, *run.brainAge) : *run.brainAge;
            if (day >= weekStart && day <= summary.today) {
                summary.weekBestAge =
                    summary.weekBestAge ? std::min(*summary.weekBestAge, *run.brainAge) : *run.brainAge;
            }
        }
    }
    // The map is ordered by day, so the points come out oldest first; days after today are left
    // out.
    for (auto it = played.lower_bound(summary.chartFirstDay); it != played.end() && it->first <= summary.today; ++it) {
        if (it->second) {
            summary.points.push_back(
                {it->first, static_cast<int>((it->first - summary.chartFirstDay).count()), *it->second});
        }
    }

    Day day = played.contains(summary.today) ? summary.today : summary.today - days(1);
    while (played.contains(day)) {
        ++summary.streakDays;
        day -= days(1);
    }

    const std::size_t recent = std::min<std::size_t>(runs.size(), HistorySummary::RecentRuns);
    for (std::size_t i = 0; i < recent; ++i) {
        // Counts back from the last run: of 8 runs, indices 7 down to 3 are taken.
        const Sdk::History::RunRecord& run = runs[runs.size() - 1 - i];
        summary.recent.push_back({run.finishedAt, run.ratePercent, run.brainAge});
    }
    return summary;
}

} // namespace History
