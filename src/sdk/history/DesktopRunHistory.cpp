#include "sdk/history/DesktopRunHistory.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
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

// The largest brain age any answer table gives, with room to spare; an age is in years.
constexpr std::int64_t MaxBrainAge = 150;

bool IsNumber(Engine::Storage::ValueType type) {
    return type == Engine::Storage::ValueType::Integer || type == Engine::Storage::ValueType::Real;
}

// The run a row holds, or nothing when it holds what no version of the game wrote: a finish
// time it cannot read, or a value outside what a run can have (a stage count below 1, more
// first answers right than stages, a rate outside 0 to 100 %, an age no answer table gives,
// negative or endless seconds). Read as stored, before any narrowing, so that 4294967326
// stages is refused rather than read as 30.
std::optional<RunRecord> FromRow(const Engine::Storage::Statement& row) {
    using Engine::Storage::ValueType;
    const std::optional<Engine::LocalTime> finishedAt =
        row.GetType(0) == ValueType::Text ? ParseFinishedAt(row.GetText(0)) : std::nullopt;
    if (!finishedAt || row.GetType(1) != ValueType::Integer || row.GetType(2) != ValueType::Integer ||
        !IsNumber(row.GetType(3)) || !IsNumber(row.GetType(5)) ||
        (row.GetType(4) != ValueType::Null && row.GetType(4) != ValueType::Integer)) {
        return std::nullopt;
    }
    const std::int64_t stages = row.GetInt(1);
    const std::int64_t right = row.GetInt(2);
    const double rate = row.GetReal(3);
    const double seconds = row.GetReal(5);
    const bool plausible = stages >= 1 && stages <= std::numeric_limits<std::int32_t>::max() && right >= 0 &&
                           right <= stages && std::isfinite(rate) && rate >= 0.0 && rate <= 100.0 &&
                           std::isfinite(seconds) && seconds >= 0.0 &&
                           seconds <= static_cast<double>(std::numeric_limits<float>::max());
    if (!plausible) {
        return std::nullopt;
    }
    RunRecord run;
    if (row.GetType(4) == ValueType::Integer) {
        const std::int64_t age = row.GetInt(4);
        if (age < 0 || age > MaxBrainAge) {
            return std::nullopt;
        }
        run.brainAge = static_cast<int>(age);
    }
    run.finishedAt = *finishedAt;
    run.stages = static_cast<int>(stages);
    run.firstAnswersRight = static_cast<int>(right);
    run.ratePercent = static_cast<float>(rate);
    run.answerSeconds = static_cast<float>(seconds);
    return run;
}

// Every row, oldest first. A row no version of the game wrote is left in the file and counted
// in `skipped`.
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
        if (std::optional<RunRecord> run = FromRow(select)) {
            runs.push_back(*run);
        } else {
            ++skipped;
        }
    }
    return select.IsDone();
}

// What can still be read of a damaged record, walked by row id rather than through the index,
// so that a broken page costs only the rows it held: where a read fails, the next start that
// reads is searched for (doubling the jump, then halving back), and the walk goes on from
// there. Rows come out in the order they were added; the caller sorts.
std::vector<RunRecord> Salvage(Engine::Storage::Database& database) {
    std::vector<RunRecord> runs;
    Engine::Storage::Statement select = database.Prepare(
        "SELECT finished_at, stages, first_answers_right, rate_percent, brain_age, answer_seconds, id "
        "FROM runs NOT INDEXED WHERE id >= ?1 ORDER BY id");
    if (!select) {
        return runs;
    }
    using Limits = std::numeric_limits<std::int64_t>;
    // Whether a walk that starts at `start` can read its first row (or find none left).
    const auto readsFrom = [&select](std::int64_t start) {
        select.Reset();
        const bool ok = select.BindInt(1, start) && (select.Step() || select.IsDone());
        select.Reset();
        return ok;
    };
    std::int64_t next = Limits::min();
    while (true) {
        select.Reset();
        if (!select.BindInt(1, next)) {
            break;
        }
        bool inOrder = true;
        while (select.Step()) {
            const std::int64_t id = select.GetInt(6);
            // A broken page can point back at rows already read; never walk in a circle.
            if (id < next) {
                inOrder = false;
                break;
            }
            if (std::optional<RunRecord> run = FromRow(select)) {
                runs.push_back(*run);
            }
            if (id == Limits::max()) {
                return runs;
            }
            next = id + 1;
        }
        if (inOrder && select.IsDone()) {
            break;
        }
        // `next` does not read: the smallest start past it that does.
        std::int64_t bad = next;
        std::int64_t jump = 1;
        std::optional<std::int64_t> good;
        while (bad <= Limits::max() - jump) {
            if (readsFrom(bad + jump)) {
                good = bad + jump;
                break;
            }
            bad += jump;
            jump = jump <= Limits::max() / 2 ? jump * 2 : jump;
        }
        if (!good) {
            break;
        }
        while (*good - bad > 1) {
            const std::int64_t middle = bad + (*good - bad) / 2;
            (readsFrom(middle) ? *good : bad) = middle;
        }
        next = *good;
    }
    return runs;
}

std::string SkippedText(int skipped, const std::string& file) {
    return std::to_string(skipped) + " rows of " + file +
           " hold what no version of the game wrote (an unreadable finish time, or a stage count, "
           "answer count, rate, brain age or answer time no run can have); they are left out";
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
    case Engine::Storage::OpenStatus::MovedAside: store->damagedFile = opened.movedTo; break;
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
    if (opened.status == Engine::Storage::OpenStatus::MovedAside) {
        store->KeepWhatIsLeft(opened);
    }
    return store;
}

// The runs are the player's: what can still be read of a damaged file goes into the new one
// before anything else is written, and the log says how many were kept.
void DesktopRunHistory::KeepWhatIsLeft(const Engine::Storage::OpenResult& opened) {
    const std::string moved = Engine::Storage::DescribeMovedAside("Run history file", file, opened);
    std::vector<RunRecord> kept;
    // Only damage leaves rows to read: a link out of the folder is not read through, and a FIFO
    // or a device is never opened.
    const bool isDamaged = opened.why == Engine::Storage::NotOurs::Damaged;
    if (isDamaged) {
        Engine::Storage::OpenResult damaged = Engine::Storage::OpenDamagedForReading(opened.movedTo);
        if (damaged.database != nullptr) {
            kept = Salvage(*damaged.database);
        }
    }
    if (kept.empty()) {
        Engine::Log::Error(moved + (!isDamaged ? ", starting a new history"
                                               : "; no run could be read from it, a new history starts"));
        return;
    }
    SortOldestFirst(kept);
    const std::string count = std::to_string(kept.size());
    if (connection->insert && connection->InsertAll(kept)) {
        Engine::Log::Error(moved + "; the " + count + " runs still readable in it are kept in the new history");
        return;
    }
    Engine::Log::Error(moved + "; the " + count + " runs still readable in it could not be written to the new file (" +
                       connection->database->GetLastError() + "), they are kept for this session only");
    unsaved = std::move(kept);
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
        // Read at every visit of the history screen; said the first time.
        if (skipped > 0) {
            skippedRows.Warning(SkippedText(skipped, file));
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
    if (skipped > 0) {
        Engine::Log::Warning(SkippedText(skipped, file));
    }
    return runs;
}

} // namespace Sdk::History
