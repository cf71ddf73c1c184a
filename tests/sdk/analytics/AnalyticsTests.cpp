#include "engine/log/Log.h"
#include "sdk/analytics/DesktopAnalytics.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sdk::Analytics::DesktopAnalytics;

class AnalyticsFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(ODDCARD_TEST_BINARY_DIR) / "housead-analytics" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        file = (folder / "data" / "analytics.db").string();
    }

    // (logged_at, name) of every row, in insertion order.
    std::vector<std::pair<std::string, std::string>> Rows() const {
        std::vector<std::pair<std::string, std::string>> rows;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT logged_at, name FROM analytics_events ORDER BY id", -1, &query,
                                     nullptr),
                  SQLITE_OK);
        while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        return rows;
    }

    std::filesystem::path folder;
    std::string file;
};

TEST_F(AnalyticsFile, EventsAreAppendedAcrossSessionsWithTheirTimeAndTheNameAsGiven) {
    // Names carry the ad network's own message text: quotes, SQL and a trailing blank must
    // arrive as they are.
    const std::vector<std::string> names = {"MAX_Banner_NoFill x", "MAX_Rectangle_NetworkError ",
                                            "LAP_Banner_NoAd'); DROP TABLE analytics_events; --"};
    {
        Engine::Log::Capture capture;
        auto logger = DesktopAnalytics::Open(file);
        logger->LogEvent(names[0]);
        logger->LogEvent(names[1]);
        EXPECT_TRUE(capture.Contains(Engine::LogLevel::Info, "Analytics event: MAX_Banner_NoFill x"));
        ASSERT_EQ(logger->GetEvents().size(), 2u);
    }
    {
        auto logger = DesktopAnalytics::Open(file);
        logger->LogEvent(names[2]);
        // This process's list holds only its own session.
        ASSERT_EQ(logger->GetEvents().size(), 1u);
        EXPECT_EQ(logger->GetEvents()[0].name, names[2]);
        EXPECT_TRUE(logger->IsStoring());
    }
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].second, names[i]);
        EXPECT_EQ(rows[i].first.size(), std::string("2024-01-01T00:00:00.000Z").size()) << rows[i].first;
        EXPECT_EQ(rows[i].first.back(), 'Z');
    }
}

TEST_F(AnalyticsFile, TwoGamesOnOneFileAndATableFromBeforeSessionsEachKeepTheirOwn) {
    // A table as written before events carried their session, with one old row.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE analytics_events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "logged_at TEXT NOT NULL, name TEXT NOT NULL);"
                           "INSERT INTO analytics_events (logged_at, name) VALUES ('2026-01-01T00:00:00.000Z', 'old');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto first = DesktopAnalytics::Open(file);
    auto second = DesktopAnalytics::Open(file);
    first->LogEvent("MAX_Reward_NoFill");
    second->LogEvent("LAP_Banner_NoAd");
    first->LogEvent("MAX_AppOpen_NoFill");
    ASSERT_TRUE(first->IsStoring());
    const auto mine = first->GetEvents();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].name, "MAX_Reward_NoFill");
    EXPECT_EQ(mine[1].name, "MAX_AppOpen_NoFill");
    ASSERT_EQ(second->GetEvents().size(), 1u);
    EXPECT_EQ(Rows().size(), 4u) << "the old row is kept";
}

TEST_F(AnalyticsFile, AnUnusableFileIsLoggedOnceAndTheEventsAreStillKept) {
    // A folder where the file should be: SQLite cannot open it.
    std::filesystem::create_directories(file);
    Engine::Log::Capture capture;
    auto logger = DesktopAnalytics::Open(file);
    logger->LogEvent("LAP_Reward_NoAd");
    logger->LogEvent("LAP_Reward_NoAd");
    EXPECT_FALSE(logger->IsStoring());
    EXPECT_EQ(logger->GetEvents().size(), 2u);
    int errors = 0;
    for (const auto& entry : capture.Entries()) {
        errors += entry.level == Engine::LogLevel::Error ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(capture.Contains(Engine::LogLevel::Info, "Analytics event: LAP_Reward_NoAd"));
}

} // namespace
