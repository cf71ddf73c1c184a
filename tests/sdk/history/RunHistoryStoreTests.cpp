// The run record's file: rows written through and read back in order after a reopen, finish
// times in ISO 8601 with their offset, the CSV of the export, a damaged file moved aside, a file
// held by another process, and the export's read of a folder it must not change.
#include "sdk/history/DesktopRunHistory.h"
#include "sdk/history/RunHistory.h"
#include "support/RawSqlite.h"
#include "support/SettingsTestSupport.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Sdk::History::DesktopRunHistory;
using Sdk::History::RunRecord;
using SettingsTests::TempFolder;

RunRecord Finished(Engine::LocalTime at, std::optional<int> age, float rate = 38.5f) {
    RunRecord run;
    run.finishedAt = at;
    run.stages = 200;
    run.firstAnswersRight = 77;
    run.ratePercent = rate;
    run.brainAge = age;
    run.answerSeconds = 412.25f;
    return run;
}

std::string Csv(const std::vector<RunRecord>& runs) {
    std::ostringstream out;
    Sdk::History::WriteCsv(out, runs);
    return out.str();
}

TEST(RunHistoryTimes, FinishTimesReadAndWriteInIso8601WithTheirOffset) {
    struct Case {
        Engine::LocalTime time;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{2027, 1, 2, 23, 44, 21, 9 * 3600}, "2027-01-02T23:44:21+09:00"},
        {{2026, 12, 31, 0, 0, 0, 0}, "2026-12-31T00:00:00+00:00"},
        {{2026, 7, 4, 18, 5, 9, -(4 * 3600)}, "2026-07-04T18:05:09-04:00"},
        {{2026, 3, 1, 6, 30, 0, 5 * 3600 + 1800}, "2026-03-01T06:30:00+05:30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sdk::History::FormatFinishedAt(c.time), c.text);
        const std::optional<Engine::LocalTime> read = Sdk::History::ParseFinishedAt(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(Sdk::History::FormatFinishedAt(*read), c.text);
    }
    EXPECT_EQ(Sdk::History::ToUnixSeconds({2027, 1, 1, 9, 0, 0, 9 * 3600}), 1798761600);
    EXPECT_EQ(Sdk::History::ToUnixSeconds({2026, 12, 31, 19, 0, 0, -5 * 3600}), 1798761600);
    for (const char* bad : {"", "2027-01-02", "2027-01-02T23:44:21", "2027-02-30T10:00:00+09:00",
                            "2027-01-02T24:00:00+09:00", "2027-01-02T23:44:21+9:00", "2027-01-02 23:44:21+09:00",
                            "2027-01-02T23:44:21+15:00", "2027-01-02T23:44:21+09:00x"}) {
        EXPECT_FALSE(Sdk::History::ParseFinishedAt(bad)) << bad;
    }
    EXPECT_TRUE(Sdk::History::ParseFinishedAt("2027-01-02T23:44:21Z"));
}

TEST(RunHistoryCsv, TheHeaderThenOneLinePerRunAndAMissingAgeLeftEmpty) {
    EXPECT_EQ(Csv({}), "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n");
    EXPECT_EQ(Csv({Finished({2027, 1, 2, 23, 44, 21, 9 * 3600}, 47), Finished({2027, 1, 3, 8, 0, 0, 9 * 3600}, std::nullopt, 100.0f)}),
              "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n"
              "2027-01-02T23:44:21+09:00,200,77,38.5,47,412.25\n"
              "2027-01-03T08:00:00+09:00,200,77,100,,412.25\n");
}

TEST(DesktopRunHistory, RunsAreWrittenThroughAndReadBackOldestFirstAfterAReopen) {
    TempFolder folder;
    const std::string file = folder.File("data/history.db");
    {
        auto store = DesktopRunHistory::Open(file);
        EXPECT_TRUE(store->LoadAll().empty());
        EXPECT_TRUE(store->Append(Finished({2027, 1, 2, 10, 0, 0, 9 * 3600}, 40)));
        // Earlier as a moment though later on its own clock: the order is by moment.
        EXPECT_TRUE(store->Append(Finished({2027, 1, 2, 5, 0, 0, 0}, 35)));
        EXPECT_TRUE(store->Append(Finished({2027, 1, 1, 23, 0, 0, 9 * 3600}, std::nullopt, 0.5f)));
        EXPECT_TRUE(store->IsStoring());
    }
    auto reopened = DesktopRunHistory::Open(file);
    const std::vector<RunRecord> runs = reopened->LoadAll();
    EXPECT_EQ(Csv(runs), "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n"
                         "2027-01-01T23:00:00+09:00,200,77,0.5,,412.25\n"
                         "2027-01-02T10:00:00+09:00,200,77,38.5,40,412.25\n"
                         "2027-01-02T05:00:00+00:00,200,77,38.5,35,412.25\n");
    std::string error;
    const auto exported = DesktopRunHistory::ReadFile(file, error);
    ASSERT_TRUE(exported) << error;
    EXPECT_EQ(Csv(*exported), Csv(runs));
}

TEST(DesktopRunHistory, ADamagedFileIsMovedAsideAndANewHistoryStarts) {
    TempFolder folder;
    const std::string file = folder.File("history.db");
    const std::string junk(8192, '\x5a');
    SettingsTests::WriteBytes(file, junk);
    Engine::Log::Capture log;
    auto store = DesktopRunHistory::Open(file);
    EXPECT_EQ(store->GetDamagedFile(), file + ".damaged-1");
    EXPECT_EQ(SettingsTests::ReadBytes(file + ".damaged-1"), junk);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Run history file is damaged"));
    EXPECT_TRUE(store->LoadAll().empty());
    EXPECT_TRUE(store->Append(Finished({2027, 1, 2, 10, 0, 0, 0}, 40)));
    EXPECT_EQ(DesktopRunHistory::Open(file)->LoadAll().size(), 1u);

    // The export reads; it neither repairs nor moves anything.
    store.reset();
    SettingsTests::WriteBytes(file, junk);
    std::string error;
    EXPECT_FALSE(DesktopRunHistory::ReadFile(file, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(SettingsTests::ReadBytes(file), junk);
    EXPECT_FALSE(fs::exists(file + ".damaged-2"));
}

// The runs are the player's: a few broken pages in a long record cost the runs on those pages,
// not the whole history (20 damaged pages of a million runs once hid every one of them).
TEST(DesktopRunHistory, ADamagedLongRecordKeepsEveryRunStillReadableInIt) {
    TempFolder folder;
    const std::string file = folder.File("history.db");
    constexpr int Runs = 20000;
    DesktopRunHistory::Open(file).reset();
    TestSupport::ExecRaw(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                   std::to_string(Runs) +
                                   ") INSERT INTO runs (finished_at, finished_utc, stages, first_answers_right, "
                                   "rate_percent, brain_age, answer_seconds) SELECT '2027-01-01T10:00:00+00:00', "
                                   "1798797600, 200, 77, 38.5, 40, i FROM n");
    std::string bytes = SettingsTests::ReadBytes(file);
    const std::size_t pages = bytes.size() / 4096;
    ASSERT_GT(pages, 100u);
    // Pages spread over the file, the table's and the index's alike.
    for (std::size_t page = 5; page < pages; page += pages / 12) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * 4096), 4096, '\x5a');
    }
    SettingsTests::WriteBytes(file, bytes);

    Engine::Log::Capture log;
    auto store = DesktopRunHistory::Open(file);
    EXPECT_EQ(store->GetDamagedFile(), file + ".damaged-1");
    const std::size_t kept = store->LoadAll().size();
    EXPECT_GT(kept, Runs * 9u / 10u);
    EXPECT_LT(kept, static_cast<std::size_t>(Runs));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "the " + std::to_string(kept) +
                                                          " runs still readable in it are kept in the new history"));
    // Kept in the new file, with this session's runs after them.
    EXPECT_TRUE(store->Append(Finished({2027, 1, 2, 10, 0, 0, 0}, 40)));
    store.reset();
    EXPECT_EQ(DesktopRunHistory::Open(file)->LoadAll().size(), kept + 1);
}

TEST(DesktopRunHistory, AFileHeldByAnotherProcessKeepsTheSessionsRunsInMemoryAndWritesThemLater) {
    TempFolder folder;
    const std::string file = folder.File("history.db");
    auto store = DesktopRunHistory::Open(file);
    ASSERT_TRUE(store->Append(Finished({2027, 1, 1, 10, 0, 0, 0}, 50)));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Engine::Log::Capture log;
        EXPECT_FALSE(store->Append(Finished({2027, 1, 2, 10, 0, 0, 0}, 45)));
        EXPECT_FALSE(store->Append(Finished({2027, 1, 3, 10, 0, 0, 0}, 44)));
        // Said once for the stretch, not at every run.
        int errors = 0;
        for (const Engine::LogEntry& entry : log.Entries()) {
            errors += entry.level == Engine::LogLevel::Error ? 1 : 0;
        }
        EXPECT_EQ(errors, 1);
    }
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(store->Append(Finished({2027, 1, 4, 10, 0, 0, 0}, 43)));
    EXPECT_EQ(store->LoadAll().size(), 4u);
    store.reset();
    EXPECT_EQ(DesktopRunHistory::Open(file)->LoadAll().size(), 4u);
}

TEST(DesktopRunHistory, TheExportOfAFolderWithoutARecordFindsNoRunsAndCreatesNothing) {
    TempFolder folder;
    std::string error;
    const auto runs = DesktopRunHistory::ReadFile(folder.File("history.db"), error);
    ASSERT_TRUE(runs) << error;
    EXPECT_TRUE(runs->empty());
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// A row holding what no run can have is left out of the screen and the export, and said once
// however often the record is read (a brain age of 2147483647 overflowed the chart's axis,
// 4294967326 stages read as 30, a rate of 1e308 was exported as "inf").
TEST(DesktopRunHistory, ARowNoVersionOfTheGameWroteIsLeftOutAndTheOthersRead) {
    // Each replaces one value of a good row: finished_at, finished_utc, stages,
    // first_answers_right, rate_percent, brain_age, answer_seconds.
    const char* const bad[] = {
        "'yesterday', 0, 200, 77, 38.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, 2147483647, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, -2147483648, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, 100000, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, -10, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, 'forty', 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, -50, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 1e308, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 100.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 4294967326, 77, 38.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 0, 0, 0, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 'two hundred', 77, 38.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 201, 38.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, -1, 38.5, 40, 1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, 40, -1",
        "'2027-01-01T09:00:00+09:00', 0, 200, 77, 38.5, 40, 1e300",
    };
    for (const char* values : bad) {
        SCOPED_TRACE(values);
        TempFolder folder;
        const std::string file = folder.File("history.db");
        DesktopRunHistory::Open(file)->Append(Finished({2027, 1, 1, 10, 0, 0, 0}, 50));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               (std::string("INSERT INTO runs (finished_at, finished_utc, stages, first_answers_right, "
                                            "rate_percent, brain_age, answer_seconds) VALUES (") +
                                values + ")")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);

        Engine::Log::Capture log;
        auto store = DesktopRunHistory::Open(file);
        ASSERT_EQ(store->LoadAll().size(), 1u);
        EXPECT_EQ(store->LoadAll()[0].brainAge, 50);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "1 rows of"));

        std::string error;
        const auto exported = DesktopRunHistory::ReadFile(file, error);
        ASSERT_TRUE(exported) << error;
        EXPECT_EQ(Csv(*exported), "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n"
                                  "2027-01-01T10:00:00+00:00,200,77,38.5,50,412.25\n");
    }
}

} // namespace
