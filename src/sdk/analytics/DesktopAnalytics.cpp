#include "sdk/analytics/DesktopAnalytics.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace Sdk::Analytics {

namespace {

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
    std::unique_ptr<Engine::Storage::Database> database;
    Engine::Storage::Statement insert;
    Engine::Storage::Statement select;
    // Tells this process's rows from those of earlier sessions (and of another game writing
    // the same file at the same time).
    std::string session;
    // Events are no longer stored once anything fails.
    bool isBroken = false;
    Engine::Log::Once failure;

    // Statements before the database they belong to.
    ~Store() {
        insert = {};
        select = {};
    }

    // Logged once: a logger that cannot write must not flood the log with every event.
    void Fail(const std::string& what, const std::string& reason) {
        failure.Error("Analytics events could not be " + what + " " + name + ": " + reason +
                      "; this session's events are kept in memory only");
        isBroken = true;
    }

    // The table in place (with the session column of later versions) and the two statements.
    bool Prepare(Engine::Storage::Database& opened) {
        if (!opened.Exec(CreateTableSql) || !HasSessionColumn(opened)) {
            return false;
        }
        insert = opened.PrepareLasting(InsertSql);
        select = opened.PrepareLasting(SelectSessionSql);
        return insert && select;
    }

    bool Open(const std::string& file) {
        name = file.empty() ? std::string("memory") : file;
        if (file.empty()) {
            database = Engine::Storage::Database::OpenMemory();
            if (database == nullptr || !Prepare(*database)) {
                Fail("stored in", database != nullptr ? database->GetLastError() : "out of memory");
                return false;
            }
            return true;
        }
        Engine::Storage::OpenResult opened = Engine::Storage::Open(
            file, {.isReadingAllowed = false,
                   .prepare = [this](Engine::Storage::Database& database) { return Prepare(database); }});
        if (opened.status == Engine::Storage::OpenStatus::MovedAside) {
            Engine::Log::Error(Engine::Storage::DescribeMovedAside("Analytics file", file, opened) +
                               ", starting a new one");
        }
        database = std::move(opened.database);
        if (database == nullptr) {
            insert = {};
            select = {};
            Fail("stored in", opened.error);
            return false;
        }
        return true;
    }

    static bool HasSessionColumn(Engine::Storage::Database& database) {
        std::string present;
        return database.QueryText(HasSessionSql, present) && (!present.empty() || database.Exec(AddSessionSql));
    }

    // This session's rows, oldest first; empty when the table cannot be read.
    std::vector<LoggedEvent> Read() {
        std::vector<LoggedEvent> rows;
        if (!select) {
            return rows;
        }
        select.Reset();
        if (!select.BindText(1, session)) {
            return rows;
        }
        while (select.Step()) {
            rows.push_back({select.GetText(0), select.GetText(1)});
        }
        select.Reset();
        return rows;
    }

    void Append(const LoggedEvent& event) {
        if (isBroken) {
            return;
        }
        // Names come from the ad networks' messages: bound as values, never part of the SQL.
        const bool ok = insert.BindText(1, event.loggedAt) && insert.BindText(2, event.name) &&
                        insert.BindText(3, session) && insert.Run();
        if (!ok) {
            insert.Reset();
            Fail("written to", database->GetLastError());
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
