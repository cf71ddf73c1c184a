#include "sdk/analytics/DesktopAnalytics.h"

#include "engine/log/Log.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Sdk::Analytics {

namespace {

constexpr int BusyTimeoutMilliseconds = 2000;

constexpr const char* CreateTableSql = "CREATE TABLE IF NOT EXISTS analytics_events ("
                                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "logged_at TEXT NOT NULL, "
                                       "name TEXT NOT NULL)";
constexpr const char* InsertSql = "INSERT INTO analytics_events (logged_at, name) VALUES (?1, ?2)";

std::string NowText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

} // namespace

struct DesktopAnalytics::Store {
    std::string name;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    bool isBroken = false;

    ~Store() {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // Logged once: a logger that cannot write must not flood the log with every event.
    void Fail(const std::string& what) {
        if (!isBroken) {
            const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
            Engine::Log::Error("Analytics events could not be " + what + " " + name + ": " + reason +
                               "; this session's events are kept in memory only");
        }
        isBroken = true;
    }

    bool Open(const std::string& file) {
        name = file.empty() ? std::string("memory") : file;
        if (!file.empty()) {
            std::error_code error;
            const auto folder = std::filesystem::path(file).parent_path();
            if (!folder.empty()) {
                std::filesystem::create_directories(folder, error);
            }
        }
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(file.empty() ? ":memory:" : file.c_str(), &db, flags, nullptr) != SQLITE_OK ||
            sqlite3_db_readonly(db, "main") == 1) {
            Fail("stored in");
            return false;
        }
        sqlite3_busy_timeout(db, BusyTimeoutMilliseconds);
        if (sqlite3_exec(db, CreateTableSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, InsertSql, -1, &insert, nullptr) != SQLITE_OK) {
            Fail("stored in");
            return false;
        }
        return true;
    }

    void Append(const LoggedEvent& event) {
        if (isBroken) {
            return;
        }
        // Names come from the ad networks' messages: bound as values, never part of the SQL.
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        const bool ok =
            sqlite3_bind_text(insert, 1, event.loggedAt.data(), static_cast<int>(event.loggedAt.size()),
                              SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_bind_text(insert, 2, event.name.data(), static_cast<int>(event.name.size()), SQLITE_TRANSIENT) ==
                SQLITE_OK &&
            sqlite3_step(insert) == SQLITE_DONE;
        if (!ok) {
            Fail("written to");
        }
    }
};

DesktopAnalytics::DesktopAnalytics() : store(std::make_unique<Store>()) {}

DesktopAnalytics::~DesktopAnalytics() = default;

std::unique_ptr<DesktopAnalytics> DesktopAnalytics::Open(const std::string& file) {
    std::unique_ptr<DesktopAnalytics> logger(new DesktopAnalytics());
    logger->store->Open(file);
    return logger;
}

bool DesktopAnalytics::IsStoring() const { return !store->isBroken; }

void DesktopAnalytics::LogEvent(std::string_view name) {
    LoggedEvent event{NowText(), std::string(name)};
    Engine::Log::Info("Analytics event: " + event.name);
    store->Append(event);
    events.push_back(std::move(event));
}

} // namespace Sdk::Analytics
