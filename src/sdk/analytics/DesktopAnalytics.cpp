#include "sdk/analytics/DesktopAnalytics.h"

#include "engine/log/Log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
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
                                       "name TEXT NOT NULL, "
                                       "session TEXT)";
// Tables written before events carried their session get the column; their rows read as no
// session's.
constexpr const char* HasSessionSql = "SELECT 1 FROM pragma_table_info('analytics_events') WHERE name = 'session'";
constexpr const char* AddSessionSql = "ALTER TABLE analytics_events ADD COLUMN session TEXT";
constexpr const char* InsertSql = "INSERT INTO analytics_events (logged_at, name, session) VALUES (?1, ?2, ?3)";
constexpr const char* SelectSessionSql =
    "SELECT logged_at, name FROM analytics_events WHERE session = ?1 ORDER BY id";

// Events kept in memory once the table cannot be written: enough for any session a person
// plays, bounded for one left running for days.
constexpr std::size_t MaxEventsInMemory = 100000;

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
    sqlite3_stmt* select = nullptr;
    // Tells this process's rows from those of earlier sessions (and of another game writing
    // the same file at the same time).
    std::string session;
    bool isBroken = false;

    ~Store() {
        sqlite3_finalize(select);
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
        if (sqlite3_exec(db, CreateTableSql, nullptr, nullptr, nullptr) != SQLITE_OK || !HasSessionColumn() ||
            sqlite3_prepare_v2(db, InsertSql, -1, &insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, SelectSessionSql, -1, &select, nullptr) != SQLITE_OK) {
            Fail("stored in");
            return false;
        }
        return true;
    }

    bool HasSessionColumn() {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, HasSessionSql, -1, &query, nullptr) != SQLITE_OK) {
            return false;
        }
        const bool present = sqlite3_step(query) == SQLITE_ROW;
        sqlite3_finalize(query);
        return present || sqlite3_exec(db, AddSessionSql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    static bool Bind(sqlite3_stmt* statement, int index, const std::string& text) {
        return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }

    // This session's rows, oldest first; empty when the table cannot be read.
    std::vector<LoggedEvent> Read() const {
        std::vector<LoggedEvent> rows;
        if (select == nullptr) {
            return rows;
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        if (!Bind(select, 1, session)) {
            return rows;
        }
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto column = [&](int index) {
                const unsigned char* text = sqlite3_column_text(select, index);
                return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
            };
            rows.push_back({column(0), column(1)});
        }
        sqlite3_reset(select);
        return rows;
    }

    void Append(const LoggedEvent& event) {
        if (isBroken) {
            return;
        }
        // Names come from the ad networks' messages: bound as values, never part of the SQL.
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        const bool ok = Bind(insert, 1, event.loggedAt) && Bind(insert, 2, event.name) && Bind(insert, 3, session) &&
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
    // Unique per logger even for two opened in the same millisecond by one process.
    static std::atomic<int> opened{0};
    logger->store->session = std::to_string(::getpid()) + "@" + NowText() + "#" + std::to_string(++opened);
    logger->store->Open(file);
    return logger;
}

std::vector<LoggedEvent> DesktopAnalytics::GetEvents() const {
    // Read back rather than kept: a process that plays for hours must not grow by every event.
    std::vector<LoggedEvent> all = store->Read();
    all.insert(all.end(), unstored.begin(), unstored.end());
    return all;
}

bool DesktopAnalytics::IsStoring() const { return !store->isBroken; }

void DesktopAnalytics::LogEvent(std::string_view name) {
    LoggedEvent event{NowText(), std::string(name)};
    Engine::Log::Info("Analytics event: " + event.name);
    store->Append(event);
    if (store->isBroken) {
        if (unstored.size() >= MaxEventsInMemory) {
            unstored.pop_front();
        }
        unstored.push_back(std::move(event));
    }
}

} // namespace Sdk::Analytics
