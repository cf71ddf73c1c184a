#include "sdk/history/DesktopRunHistory.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <filesystem>
#include <system_error>

namespace Sdk::History {

namespace {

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

// The schema in place; runs on a read-only file too, where it only checks what is there.
bool Prepare(Engine::Storage::Database& database) {
    if (!database.IsWritable()) {
        std::string ignored;
        return database.QueryText("SELECT count(*) FROM sqlite_master", ignored);
    }
    return database.Exec(CreateSql);
}

// Every row, oldest first. A row no version of the game wrote (a finish time it cannot read) is
// left in the file and counted in `skipped`.
bool Load(Engine::Storage::Database& database, std::vector<RunRecord>& runs, int& skipped) {
    const std::optional<bool> hasTable = database.HasTable("runs");
    if (!hasTable) {
        return false;
    }
    if (!*hasTable) {
        return true;
    }
    Engine::Storage::Statement select = database.Prepare(SelectSql);
    if (!select) {
        return false;
    }
    while (select.Step()) {
        const std::optional<Engine::LocalTime> finishedAt =
            select.GetType(0) == Engine::Storage::ValueType::Text ? ParseFinishedAt(select.GetText(0)) : std::nullopt;
        if (!finishedAt) {
            ++skipped;
            continue;
        }
        RunRecord run;
        run.finishedAt = *finishedAt;
        run.stages = static_cast<int>(select.GetInt(1));
        run.firstAnswersRight = static_cast<int>(select.GetInt(2));
        run.ratePercent = static_cast<float>(select.GetReal(3));
        if (select.GetType(4) != Engine::Storage::ValueType::Null) {
            run.brainAge = static_cast<int>(select.GetInt(4));
        }
        run.answerSeconds = static_cast<float>(select.GetReal(5));
        runs.push_back(run);
    }
    return select.IsDone();
}

void WarnSkipped(int skipped, const std::string& file) {
    if (skipped > 0) {
        Engine::Log::Warning(std::to_string(skipped) + " rows of " + file +
                             " have no readable finish time; they are left out");
    }
}

} // namespace

struct DesktopRunHistory::Connection {
    std::unique_ptr<Engine::Storage::Database> database;
    Engine::Storage::Statement insert;

    bool Insert(const RunRecord& run) {
        return insert.BindText(1, FormatFinishedAt(run.finishedAt)) && insert.BindInt(2, ToUnixSeconds(run.finishedAt)) &&
               insert.BindInt(3, run.stages) && insert.BindInt(4, run.firstAnswersRight) &&
               insert.BindReal(5, static_cast<double>(run.ratePercent)) &&
               (run.brainAge ? insert.BindInt(6, *run.brainAge) : insert.BindNull(6)) &&
               insert.BindReal(7, static_cast<double>(run.answerSeconds)) && insert.Run();
    }

    // One run is one statement, whole or not there; several (some left over from a failed
    // write) go in one transaction, so the file never holds part of them.
    bool InsertAll(const std::vector<RunRecord>& runs) {
        if (runs.size() == 1) {
            const bool ok = Insert(runs.front());
            insert.Reset();
            return ok;
        }
        Engine::Storage::Transaction transaction(*database);
        if (!transaction) {
            return false;
        }
        for (const RunRecord& run : runs) {
            if (!Insert(run)) {
                insert.Reset();
                return false;
            }
        }
        return transaction.Commit();
    }
};

DesktopRunHistory::DesktopRunHistory(std::string file) : file(std::move(file)) {}

DesktopRunHistory::~DesktopRunHistory() = default;

std::unique_ptr<DesktopRunHistory> DesktopRunHistory::Open(const std::string& file) {
    std::unique_ptr<DesktopRunHistory> store(new DesktopRunHistory(file));
    Engine::Storage::OpenResult opened = Engine::Storage::Open(file, {.isReadingAllowed = true, .prepare = Prepare});
    switch (opened.status) {
    case Engine::Storage::OpenStatus::Opened: break;
    case Engine::Storage::OpenStatus::MovedAside:
        Engine::Log::Error(Engine::Storage::DescribeMovedAside("Run history file", file, opened) +
                           ", starting a new history");
        store->damagedFile = opened.movedTo;
        break;
    case Engine::Storage::OpenStatus::ReadOnly:
        Engine::Log::Error("Run history file cannot be written: " + file + " (" + opened.error +
                           "); its runs are read, this session's are kept in memory only");
        break;
    case Engine::Storage::OpenStatus::Locked:
    case Engine::Storage::OpenStatus::Unavailable:
        Engine::Log::Error("Run history file cannot be used: " + file + " (" + opened.error +
                           "); this session's runs are kept in memory only");
        break;
    }
    if (opened.database == nullptr) {
        return store;
    }
    store->connection = std::make_unique<Connection>();
    store->connection->database = std::move(opened.database);
    if (store->connection->database->IsWritable()) {
        store->connection->insert = store->connection->database->PrepareLasting(InsertSql);
    }
    return store;
}

bool DesktopRunHistory::IsStoring() const {
    return connection != nullptr && connection->insert && !writeFailure.IsSaid();
}

bool DesktopRunHistory::Append(const RunRecord& run) {
    unsaved.push_back(run);
    if (connection == nullptr || !connection->insert) {
        return false;
    }
    if (connection->InsertAll(unsaved)) {
        unsaved.clear();
        if (writeFailure.Forget()) {
            Engine::Log::Info("Runs are recorded in " + file + " again");
        }
        return true;
    }
    // Once per failing stretch: a full disk must not log at every run.
    writeFailure.Error("A run could not be recorded in " + file + " (" + connection->database->GetLastError() +
                       "); it is kept in memory and recorded with the next run that succeeds");
    return false;
}

std::vector<RunRecord> DesktopRunHistory::LoadAll() const {
    std::vector<RunRecord> runs;
    if (connection != nullptr) {
        int skipped = 0;
        if (!Load(*connection->database, runs, skipped)) {
            Engine::Log::Warning("Run history could not be read from " + file + " (" +
                                 connection->database->GetLastError() + ")");
        }
        WarnSkipped(skipped, file);
    }
    if (!unsaved.empty()) {
        runs.insert(runs.end(), unsaved.begin(), unsaved.end());
        SortOldestFirst(runs);
    }
    return runs;
}

std::optional<std::vector<RunRecord>> DesktopRunHistory::ReadFile(const std::string& file, std::string& error) {
    std::vector<RunRecord> runs;
    Engine::Storage::OpenResult opened = Engine::Storage::OpenForReading(file);
    if (opened.database == nullptr) {
        // Nothing recorded yet: no file, and none is made.
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
            return runs;
        }
        error = opened.error;
        return std::nullopt;
    }
    int skipped = 0;
    if (!Load(*opened.database, runs, skipped)) {
        error = opened.database->GetLastError();
        return std::nullopt;
    }
    WarnSkipped(skipped, file);
    return runs;
}

} // namespace Sdk::History
