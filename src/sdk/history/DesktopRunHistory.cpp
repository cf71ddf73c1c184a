#include "sdk/history/DesktopRunHistory.h"

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/settings/SqliteConnection.h"

#include <filesystem>
#include <system_error>

namespace Sdk::History {

namespace {

namespace fs = std::filesystem;

// Short enough not to hold up the result's first frame; long enough to ride out another
// process's single write.
constexpr int BusyTimeoutMilliseconds = 250;

constexpr const char* CreateSql = "CREATE TABLE IF NOT EXISTS runs ("
                                  "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "finished_at TEXT NOT NULL, "
                                  "finished_utc INTEGER NOT NULL, "
                                  "stages INTEGER NOT NULL, "
                                  "first_answers_right INTEGER NOT NULL, "
                                  "rate_percent REAL NOT NULL, "
                                  "brain_age INTEGER, "
                                  "answer_seconds REAL NOT NULL);"
                                  "CREATE INDEX IF NOT EXISTS runs_by_finish ON runs (finished_utc, id)";
constexpr const char* InsertSql = "INSERT INTO runs (finished_at, finished_utc, stages, first_answers_right, "
                                  "rate_percent, brain_age, answer_seconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* SelectSql = "SELECT finished_at, stages, first_answers_right, rate_percent, brain_age, "
                                  "answer_seconds FROM runs ORDER BY finished_utc, id";

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

struct DesktopRunHistory::Connection : Engine::SqliteConnection {
    sqlite3_stmt* insert = nullptr;
    bool isWritable = false;

    ~Connection() { sqlite3_finalize(insert); }

    bool Connect(const std::string& name, int flags) {
        const int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (code != SQLITE_OK) {
            return Fail(code);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMilliseconds);
        return true;
    }

    bool IsWhole() {
        std::string verdict;
        if (!QueryText("PRAGMA quick_check", verdict)) {
            return false;
        }
        if (verdict != "ok") {
            lastCode = SQLITE_CORRUPT;
            lastError = "integrity check: " + verdict.substr(0, 160);
            return false;
        }
        return true;
    }

    // Durability as the settings store keeps it: a write-ahead log with synchronous=NORMAL puts
    // every committed row beyond a kill or a crash of the process; a rollback journal needs FULL
    // for the same.
    bool OpenForWriting(const std::string& file) {
        if (!Connect(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
            return false;
        }
        if (sqlite3_db_readonly(db, "main") == 1) {
            lastCode = SQLITE_READONLY;
            lastError = "no permission to write the file";
            return false;
        }
        std::string journalMode;
        if (!QueryText("PRAGMA journal_mode=WAL", journalMode)) {
            return false;
        }
        const char* synchronous = journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
        if (!Exec(synchronous) || !IsWhole() || !Exec(CreateSql)) {
            return false;
        }
        const int code = sqlite3_prepare_v3(db, InsertSql, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        if (code != SQLITE_OK) {
            return Fail(code);
        }
        isWritable = true;
        return true;
    }

    bool Insert(const RunRecord& run) {
        const std::string finishedAt = FormatFinishedAt(run.finishedAt);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        sqlite3_bind_text(insert, 1, finishedAt.data(), static_cast<int>(finishedAt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, ToUnixSeconds(run.finishedAt));
        sqlite3_bind_int(insert, 3, run.stages);
        sqlite3_bind_int(insert, 4, run.firstAnswersRight);
        sqlite3_bind_double(insert, 5, static_cast<double>(run.ratePercent));
        if (run.brainAge) {
            sqlite3_bind_int(insert, 6, *run.brainAge);
        } else {
            sqlite3_bind_null(insert, 6);
        }
        sqlite3_bind_double(insert, 7, static_cast<double>(run.answerSeconds));
        const int code = sqlite3_step(insert);
        sqlite3_reset(insert);
        return code == SQLITE_DONE || Fail(code);
    }

    // Several runs (some left over from a failed write) in one transaction, so the file never
    // holds part of them.
    bool InsertAll(const std::vector<RunRecord>& runs) {
        if (runs.size() == 1) {
            return Insert(runs.front());
        }
        if (!Exec("BEGIN IMMEDIATE")) {
            return false;
        }
        for (const RunRecord& run : runs) {
            if (!Insert(run)) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
        }
        if (!Exec("COMMIT")) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }

    // Every row, oldest first. A row no version of the game wrote (a finish time it cannot read)
    // is left in the file and counted in `skipped`.
    bool Load(std::vector<RunRecord>& runs, int& skipped) {
        std::string table;
        if (!QueryText("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'runs'", table)) {
            return false;
        }
        if (table.empty()) {
            return true;
        }
        sqlite3_stmt* select = nullptr;
        int code = sqlite3_prepare_v2(db, SelectSql, -1, &select, nullptr);
        while (code == SQLITE_OK && (code = sqlite3_step(select)) == SQLITE_ROW) {
            code = SQLITE_OK;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const std::optional<Engine::LocalTime> finishedAt =
                text != nullptr ? ParseFinishedAt(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 0))))
                                : std::nullopt;
            if (!finishedAt) {
                ++skipped;
                continue;
            }
            RunRecord run;
            run.finishedAt = *finishedAt;
            run.stages = sqlite3_column_int(select, 1);
            run.firstAnswersRight = sqlite3_column_int(select, 2);
            run.ratePercent = static_cast<float>(sqlite3_column_double(select, 3));
            if (sqlite3_column_type(select, 4) != SQLITE_NULL) {
                run.brainAge = sqlite3_column_int(select, 4);
            }
            run.answerSeconds = static_cast<float>(sqlite3_column_double(select, 5));
            runs.push_back(run);
        }
        const bool ok = code == SQLITE_DONE || Fail(code);
        sqlite3_finalize(select);
        return ok;
    }
};

DesktopRunHistory::DesktopRunHistory(std::string file) : file(std::move(file)) {}

DesktopRunHistory::~DesktopRunHistory() = default;

std::unique_ptr<DesktopRunHistory> DesktopRunHistory::Open(const std::string& file) {
    std::unique_ptr<DesktopRunHistory> store(new DesktopRunHistory(file));
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
    auto connection = std::make_unique<Connection>();
    if (!connection->OpenForWriting(file)) {
        const int code = connection->lastCode & 0xff;
        const std::string reason = connection->lastError;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            std::string moveError;
            const std::optional<std::string> movedTo = Engine::MoveDamagedDatabaseAside(file, moveError);
            if (!movedTo) {
                Engine::Log::Error("Run history file is damaged and could not be moved aside: " + file + " (" +
                                   reason + "; " + moveError + "); this session's runs are kept in memory only");
                return store;
            }
            Engine::Log::Error("Run history file is damaged: " + file + " (" + reason + "); moved aside to " +
                               *movedTo + ", starting a new history");
            store->damagedFile = *movedTo;
            connection = std::make_unique<Connection>();
            if (!connection->OpenForWriting(file)) {
                Engine::Log::Error("Run history file cannot be created: " + file + " (" + connection->lastError +
                                   "); this session's runs are kept in memory only");
                return store;
            }
        } else {
            // Locked, read-only or unwritable: what is in the file is still shown.
            Engine::Log::Error("Run history file cannot be written: " + file + " (" + reason +
                               "); its runs are read, this session's are kept in memory only");
            auto reading = std::make_unique<Connection>();
            if (Exists(file) && reading->Connect(file, SQLITE_OPEN_READONLY) && reading->IsWhole()) {
                store->connection = std::move(reading);
            }
            return store;
        }
    }
    store->connection = std::move(connection);
    return store;
}

bool DesktopRunHistory::IsStoring() const {
    return connection != nullptr && connection->isWritable && !isWriteFailureReported;
}

bool DesktopRunHistory::Append(const RunRecord& run) {
    unsaved.push_back(run);
    if (connection == nullptr || !connection->isWritable) {
        return false;
    }
    if (connection->InsertAll(unsaved)) {
        unsaved.clear();
        if (isWriteFailureReported) {
            Engine::Log::Info("Runs are recorded in " + file + " again");
            isWriteFailureReported = false;
        }
        return true;
    }
    // Once per failing stretch: a full disk must not log at every run.
    if (!isWriteFailureReported) {
        Engine::Log::Error("A run could not be recorded in " + file + " (" + connection->lastError +
                           "); it is kept in memory and recorded with the next run that succeeds");
        isWriteFailureReported = true;
    }
    return false;
}

std::vector<RunRecord> DesktopRunHistory::LoadAll() const {
    std::vector<RunRecord> runs;
    if (connection != nullptr) {
        int skipped = 0;
        if (!connection->Load(runs, skipped)) {
            Engine::Log::Warning("Run history could not be read from " + file + " (" + connection->lastError + ")");
        } else if (skipped > 0) {
            Engine::Log::Warning(std::to_string(skipped) + " rows of " + file +
                                 " have no readable finish time; they are left out");
        }
    }
    if (!unsaved.empty()) {
        runs.insert(runs.end(), unsaved.begin(), unsaved.end());
        SortOldestFirst(runs);
    }
    return runs;
}

std::optional<std::vector<RunRecord>> DesktopRunHistory::ReadFile(const std::string& file, std::string& error) {
    std::vector<RunRecord> runs;
    if (!Exists(file)) {
        return runs;
    }
    // Opened for writing where it may be (never created), only so that closing it folds its
    // write-ahead log back and leaves the folder as it was; read-only where it may not.
    auto reading = std::make_unique<Connection>();
    if (!reading->Connect(file, SQLITE_OPEN_READWRITE)) {
        reading = std::make_unique<Connection>();
        reading->Connect(file, SQLITE_OPEN_READONLY);
    }
    int skipped = 0;
    if (reading->db == nullptr || reading->lastCode != SQLITE_OK || !reading->IsWhole() ||
        !reading->Load(runs, skipped)) {
        error = reading->lastError;
        return std::nullopt;
    }
    if (skipped > 0) {
        Engine::Log::Warning(std::to_string(skipped) + " rows of " + file +
                             " have no readable finish time; they are left out");
    }
    return runs;
}

} // namespace Sdk::History
