// The history's figures from a record: which day a run belongs to, each day's best age on the
// chart with the days not played left out, the best ever and this week's, the days in a row and
// the latest runs.
#include "engine/i18n/I18n.h"
#include "game/History/HistoryPresenter.h"
#include "game/History/HistorySummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using History::HistorySummary;
using Sdk::History::RunRecord;

Engine::LocalTime At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return {year, month, day, hour, minute, second, 9 * 3600};
}

RunRecord Finished(Engine::LocalTime finishedAt, std::optional<int> age, float rate = 50.0f) {
    RunRecord run;
    run.finishedAt = finishedAt;
    run.stages = 200;
    run.ratePercent = rate;
    run.brainAge = age;
    return run;
}

std::string DayText(History::Day day) {
    const std::chrono::year_month_day date{day};
    return std::to_string(static_cast<int>(date.year())) + "-" + std::to_string(static_cast<unsigned>(date.month())) +
           "-" + std::to_string(static_cast<unsigned>(date.day()));
}

// "day:age" for every point, oldest first.
std::vector<std::string> Points(const HistorySummary& summary) {
    std::vector<std::string> points;
    for (const History::ChartPoint& point : summary.points) {
        points.push_back(DayText(point.day) + ":" + std::to_string(point.age) + "@" + std::to_string(point.dayIndex));
    }
    return points;
}

// Wednesday 2027-01-06, mid-morning.
const Engine::LocalTime Now = At(2027, 1, 6, 10, 0, 0);

TEST(HistorySummary, RunsAreGroupedByTheDayOfTheirOwnLocalFinishTime) {
    struct Case {
        const char* what;
        std::vector<RunRecord> runs;
        std::vector<std::string> points;
    };
    const std::vector<Case> cases = {
        {"a second before and after midnight are two days",
         {Finished(At(2027, 1, 4, 23, 59, 59), 40), Finished(At(2027, 1, 5, 0, 0, 0), 35)},
         {"2027-1-4:40@27", "2027-1-5:35@28"}},
        {"two runs on one day give its lowest age",
         {Finished(At(2027, 1, 5, 8), 41), Finished(At(2027, 1, 5, 21), 33), Finished(At(2027, 1, 5, 22), 38)},
         {"2027-1-5:33@28"}},
        {"days not played have no point",
         {Finished(At(2026, 12, 30), 50), Finished(At(2027, 1, 2), 45), Finished(At(2027, 1, 6, 9), 44)},
         {"2026-12-30:50@22", "2027-1-2:45@25", "2027-1-6:44@29"}},
        {"the chart holds 30 days up to today; older and later days are left out",
         {Finished(At(2026, 12, 7), 60), Finished(At(2026, 12, 8), 59), Finished(At(2027, 1, 7), 20)},
         {"2026-12-8:59@0"}},
        {"a run without an age marks the day played but draws nothing",
         {Finished(At(2027, 1, 5), std::nullopt)},
         {}},
        // The offset only places the moment; the day is the one its own clock showed.
        {"a run recorded in another zone keeps its own date",
         {Finished({2027, 1, 5, 23, 30, 0, -5 * 3600}, 30)},
         {"2027-1-5:30@28"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Points(History::Summarize(c.runs, Now)), c.points) << c.what;
    }
}

TEST(HistorySummary, TheStreakCountsDaysInARowUpToTodayOrYesterdayWhileTodayIsNotPlayed) {
    struct Case {
        const char* what;
        std::vector<Engine::LocalTime> played;
        int streak;
    };
    const std::vector<Case> cases = {
        {"nothing played", {}, 0},
        {"today only", {At(2027, 1, 6, 9)}, 1},
        {"three days to today, two runs on one", {At(2027, 1, 4), At(2027, 1, 5), At(2027, 1, 5, 20), At(2027, 1, 6, 8)}, 3},
        {"up to yesterday, today not yet", {At(2027, 1, 3), At(2027, 1, 4), At(2027, 1, 5)}, 3},
        {"a gap of a day ends it", {At(2027, 1, 2), At(2027, 1, 3), At(2027, 1, 5), At(2027, 1, 6)}, 2},
        {"the day before yesterday is too long ago", {At(2027, 1, 3), At(2027, 1, 4)}, 0},
        {"across the new year", {At(2026, 12, 30), At(2026, 12, 31, 23, 59, 59), At(2027, 1, 1, 0, 0, 0), At(2027, 1, 2),
                                 At(2027, 1, 3), At(2027, 1, 4), At(2027, 1, 5), At(2027, 1, 6)}, 8},
    };
    for (const Case& c : cases) {
        std::vector<RunRecord> runs;
        for (const Engine::LocalTime& time : c.played) {
            runs.push_back(Finished(time, 40));
        }
        EXPECT_EQ(History::Summarize(runs, Now).streakDays, c.streak) << c.what;
    }
}

TEST(HistorySummary, BestAgesAreTheLowestEverAndOfTheWeekFromMonday) {
    const std::vector<RunRecord> runs = {
        Finished(At(2026, 11, 1), 24),              // long ago: the best ever
        Finished(At(2027, 1, 3, 23, 59, 59), 26),   // Sunday: last week
        Finished(At(2027, 1, 4, 0, 0, 0), 31),      // Monday: this week
        Finished(At(2027, 1, 5), std::nullopt),     // no age: counted, not a best
        Finished(At(2027, 1, 6), 29, 61.5f),
    };
    const HistorySummary summary = History::Summarize(runs, Now);
    EXPECT_EQ(summary.bestAge, 24);
    EXPECT_EQ(summary.weekBestAge, 29);
    EXPECT_EQ(summary.runCount, 5);
    ASSERT_EQ(summary.recent.size(), 5u);
    EXPECT_EQ(summary.recent.front().brainAge, 29);
    EXPECT_FLOAT_EQ(summary.recent.front().ratePercent, 61.5f);
    EXPECT_EQ(summary.recent.back().brainAge, 24);

    // Only last week's runs: nothing this week yet.
    const HistorySummary lastWeek = History::Summarize({runs[1]}, Now);
    EXPECT_FALSE(lastWeek.weekBestAge.has_value());
    EXPECT_EQ(lastWeek.bestAge, 26);
}

TEST(HistorySummary, AnEmptyRecordHasNoFigures) {
    const HistorySummary summary = History::Summarize({}, Now);
    EXPECT_TRUE(summary.IsEmpty());
    EXPECT_TRUE(summary.points.empty());
    EXPECT_TRUE(summary.recent.empty());
    EXPECT_FALSE(summary.bestAge.has_value());
    EXPECT_FALSE(summary.weekBestAge.has_value());
    EXPECT_EQ(summary.streakDays, 0);
    EXPECT_EQ(DayText(summary.chartFirstDay), "2026-12-8");
}

TEST(HistorySummary, OnlyTheLatestFewRunsAreListedNewestFirst) {
    std::vector<RunRecord> runs;
    for (int day = 1; day <= 6; ++day) {
        runs.push_back(Finished(At(2027, 1, day), 40 + day));
    }
    const HistorySummary summary = History::Summarize(runs, Now);
    ASSERT_EQ(summary.recent.size(), static_cast<std::size_t>(HistorySummary::RecentRuns));
    EXPECT_EQ(summary.recent[0].brainAge, 46);
    EXPECT_EQ(summary.recent[4].brainAge, 42);
}

TEST(HistoryChart, TheAgeAxisTakesTheFinestStepThatHoldsEveryPoint) {
    struct Case {
        std::vector<int> ages;
        std::pair<int, int> range;
    };
    const std::vector<Case> cases = {
        {{}, {20, 80}},
        {{32, 45}, {30, 50}},
        {{35}, {35, 55}},
        {{22, 58}, {20, 60}},
        {{22, 61}, {20, 100}},
        {{20, 80}, {20, 100}},
        {{20, 62}, {20, 100}},
        {{0, 150}, {0, 152}},
    };
    for (const Case& c : cases) {
        std::vector<History::ChartPoint> points;
        for (const int age : c.ages) {
            points.push_back({History::Day{}, 0, age});
        }
        EXPECT_EQ(History::HistoryPresenter::AgeAxisRange(points), c.range) << ::testing::PrintToString(c.ages);
    }
}

TEST(HistoryTexts, PlacesAreFilledInOrderAndAnythingElseStaysAsWritten) {
    EXPECT_EQ(Engine::I18n::Tr(History::HistoryTexts::Age, 32), "32才");
    EXPECT_EQ(Engine::I18n::Tr("{1}/{0} {2}", "a", "b"), "b/a {2}");
    EXPECT_EQ(Engine::I18n::Tr("{", "a"), "{");
}

} // namespace
