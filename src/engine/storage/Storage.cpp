#include "engine/storage/Storage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Engine::Storage {

namespace {

namespace fs = std::filesystem;

// Short enough not to stall start-up or a frame noticeably; long enough to ride out another
// process's single write (a few milliseconds under a write-ahead log). The same for every file,
// so one slow store cannot hold the game up longer than another.
constexpr int BusyTimeoutMilliseconds = 250;

Failure Classify(int code) {
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Failure::None;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Failure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Failure::Locked;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Failure::Unwritable;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE: return Failure::Refused;
    default: return Failure::Other;
    }
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A file name as an SQLite URI: everything but the unreserved characters is escaped.
std::string ToUri(const std::string& file, std::string_view query) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : file) {
        const bool isPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (isPlain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 0x0f];
        }
    }
    uri += '?';
    uri += query;
    return uri;
}

// Why `file` is a symbolic link the game must not write through, or nothing. A link to a file
// in the same folder (or one below it) is the player's own arrangement and is used; a link out of the folder may
// be another program's database (which would get the game's tables and a write-ahead log for
// good) or any other file of the user's, so it is never opened. A link that leads nowhere
// resolvable counts as leading out.
std::optional<std::string> LinkOutOfFolder(const std::string& file) {
    std::error_code error;
    fs::path path = fs::absolute(file, error);
    if (error || !fs::is_symlink(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    // Followed by hand, not by canonical(): a link to a file not made yet still leads somewhere,
    // and SQLite would create the file there.
    constexpr int MaxLinks = 40;
    for (int followed = 0; !error && fs::is_symlink(fs::symlink_status(path, error)); ++followed) {
        const fs::path target = fs::read_symlink(path, error);
        path = target.is_absolute() ? target : path.parent_path() / target;
        if (followed == MaxLinks) {
            return "a symbolic link in a loop";
        }
    }
    const fs::path targetFolder = fs::weakly_canonical(path.parent_path(), error);
    if (error) {
        return "a symbolic link that cannot be followed: " + error.message();
    }
    const fs::path within = targetFolder.lexically_relative(folder);
    if (within.empty() || *within.begin() == "..") {
        return "a symbolic link to " + (targetFolder / path.filename()).string();
    }
    return std::nullopt;
}

// What a file of this mode is, for the log; empty for a regular file or a folder.
std::string KindOf(mode_t mode) {
    if (S_ISREG(mode) || S_ISDIR(mode)) {
        return "";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    return "not a regular file";
}

} // namespace

std::optional<Unfit> CheckPlace(const std::string& file) {
    if (const std::optional<std::string> link = LinkOutOfFolder(file)) {
        return Unfit{NotOurs::LinkOutOfFolder, *link};
    }
    // Followed: a link within the folder to a FIFO is a FIFO all the same.
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) {
        if (std::string kind = KindOf(status.st_mode); !kind.empty()) {
            return Unfit{NotOurs::NotAFile, std::move(kind)};
        }
    }
    return std::nullopt;
}

namespace {

// The database's own place and those of the files SQLite keeps beside it. SQLite opens these
// by their names, and reads a journal it finds before anything else: a FIFO there would hold
// the open as surely as one in the file's place. The game makes them as plain files, so a link
// among them is not its own either.
std::optional<Unfit> CheckDatabasePlace(const std::string& file) {
    if (std::optional<Unfit> unfit = CheckPlace(file)) {
        return unfit;
    }
    struct stat status {};
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string companion = file + suffix;
        if (::lstat(companion.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            const std::string kind = KindOf(status.st_mode);
            return Unfit{NotOurs::NotAFile,
                         companion + " is " + (kind.empty() ? std::string("a folder") : kind)};
        }
    }
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Statement

Statement::~Statement() { sqlite3_finalize(statement); }

Statement::Statement(Statement&& other) noexcept
    : database(std::exchange(other.database, nullptr)), statement(std::exchange(other.statement, nullptr)),
      isDone(other.isDone) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement);
        database = std::exchange(other.database, nullptr);
        statement = std::exchange(other.statement, nullptr);
        isDone = other.isDone;
    }
    return *this;
}

bool Statement::BindInt(int index, std::int64_t value) {
    const int code = statement != nullptr ? sqlite3_bind_int64(statement, index, value) : SQLITE_MISUSE;
    return code == SQLITE_OK || (database != nullptr && database->Fail(code));
}

bool Statement::BindReal(int index, double value) {
    const int code = statement != nullptr ? sqlite3_bind_double(statement, index, value) : SQLITE_MISUSE;
    return code == SQLITE_OK || (database != nullptr && database->Fail(code));
}

bool Statement::BindText(int index, std::string_view text) {
    // sqlite3_bind_text64 takes the length as it is: a view longer than SQLite's limit is
    // refused (SQLITE_TOOBIG), never cut short by a narrowing cast.
    // An empty view may have no data at all, which SQLite would take for NULL.
    const char* data = text.data() != nullptr ? text.data() : "";
    const int code = statement != nullptr
                         ? sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
                         : SQLITE_MISUSE;
    return code == SQLITE_OK || (database != nullptr && database->Fail(code));
}

bool Statement::BindNull(int index) {
    const int code = statement != nullptr ? sqlite3_bind_null(statement, index) : SQLITE_MISUSE;
    return code == SQLITE_OK || (database != nullptr && database->Fail(code));
}

bool Statement::Step() {
    if (statement == nullptr) {
        isDone = false;
        return false;
    }
    if (isDone) {
        sqlite3_reset(statement);
    }
    const int code = sqlite3_step(statement);
    isDone = code == SQLITE_DONE;
    if (code == SQLITE_ROW) {
        return true;
    }
    if (!isDone) {
        database->Fail(code);
        // Ready to start over; the failure is already recorded.
        sqlite3_reset(statement);
    }
    return false;
}

bool Statement::Run() {
    while (Step()) {
    }
    const bool ok = isDone;
    Reset();
    return ok;
}

void Statement::Reset() {
    if (statement != nullptr) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    isDone = false;
}

ValueType Statement::GetType(int column) const {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return ValueType::Integer;
    case SQLITE_FLOAT: return ValueType::Real;
    case SQLITE_TEXT: return ValueType::Text;
    case SQLITE_BLOB: return ValueType::Blob;
    default: return ValueType::Null;
    }
}

std::int64_t Statement::GetInt(int column) const { return sqlite3_column_int64(statement, column); }

double Statement::GetReal(int column) const { return sqlite3_column_double(statement, column); }

std::string Statement::GetText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) {
        return {};
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& database) : database(database), isOpen(database.Exec("BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
    if (isOpen) {
        // The reason the changes are dropped is already recorded; ROLLBACK's own outcome would
        // only hide it.
        sqlite3_exec(database.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool Transaction::Commit() {
    if (!isOpen) {
        return false;
    }
    if (!database.Exec("COMMIT")) {
        // A COMMIT that fails (no room for the log, a lock) leaves the transaction open.
        if (sqlite3_get_autocommit(database.db) == 0) {
            sqlite3_exec(database.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        isOpen = false;
        return false;
    }
    isOpen = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::string file, sqlite3* db, bool isWritable)
    : file(std::move(file)), db(db), isWritable(isWritable) {}

// Closing the last connection also folds the write-ahead log back into the database file.
// sqlite3_close_v2 waits for any statement still alive before it lets go.
Database::~Database() { sqlite3_close_v2(db); }

bool Database::Fail(int code) {
    lastCode = code;
    lastError = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // sqlite3_errmsg tells the connection's latest error, which a failed bind does not set.
    if (lastError == "not an error") {
        lastError = sqlite3_errstr(code);
    }
    return false;
}

void Database::Fail(int code, std::string error) {
    lastCode = code;
    lastError = std::move(error);
}

Failure Database::GetLastFailure() const { return Classify(lastCode); }

bool Database::Exec(const char* sql) {
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || Fail(code);
}

Statement Database::PrepareWith(const char* sql, unsigned int flags) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(db, sql, -1, flags, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        Fail(code);
        return {};
    }
    if (statement == nullptr) {
        // Only a comment or white space: nothing to run is a mistake in the store's SQL.
        Fail(SQLITE_MISUSE, "no statement in \"" + std::string(sql) + "\"");
        return {};
    }
    return Statement(this, statement);
}

Statement Database::Prepare(const char* sql) { return PrepareWith(sql, 0); }

Statement Database::PrepareLasting(const char* sql) { return PrepareWith(sql, SQLITE_PREPARE_PERSISTENT); }

bool Database::QueryText(const char* sql, std::string& text) {
    text.clear();
    Statement statement = Prepare(sql);
    if (!statement) {
        return false;
    }
    if (statement.Step()) {
        text = statement.GetText(0);
        return true;
    }
    return statement.IsDone();
}

std::optional<bool> Database::HasTable(std::string_view name) {
    Statement query = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!query || !query.BindText(1, name)) {
        return std::nullopt;
    }
    if (query.Step()) {
        return true;
    }
    return query.IsDone() ? std::optional<bool>(false) : std::nullopt;
}

int Database::GetChanges() const { return sqlite3_changes(db); }

std::int64_t Database::GetLastInsertId() const { return sqlite3_last_insert_rowid(db); }

// ---------------------------------------------------------------------------------------------
// Opening

// The steps of opening, with access to Database's insides.
struct Opener {
    struct Attempt {
        std::unique_ptr<Database> database;
        int code = SQLITE_OK;
        std::string error;
    };

    static Attempt Failed(int code, std::string error) {
        Attempt attempt;
        attempt.code = code;
        attempt.error = std::move(error);
        return attempt;
    }

    static Attempt Failed(const Database& database) { return Failed(database.lastCode, database.lastError); }

    // Opens `name` with `flags`. Its statements then give extended result codes and wait a
    // little for another process's lock instead of failing at once.
    static Attempt Connect(const std::string& file, const std::string& name, int flags) {
        sqlite3* db = nullptr;
        const int code = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        Attempt attempt;
        attempt.database.reset(new Database(file, db, (flags & SQLITE_OPEN_READWRITE) != 0));
        if (code != SQLITE_OK) {
            attempt.database->Fail(code);
            return Failed(*attempt.database);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BusyTimeoutMilliseconds);
        return attempt;
    }

    // Reads every page's header and the free lists: well under a millisecond for the game's small
    // files, a few for a large analytics table, and it catches a truncated or overwritten file
    // before a store relies on it.
    static bool IsWhole(Database& database) {
        std::string verdict;
        if (!database.QueryText("PRAGMA quick_check", verdict)) {
            return false;
        }
        if (verdict != "ok") {
            // The verdict lists every bad page, one a line; the first few say enough.
            constexpr std::size_t MaxVerdictLength = 160;
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');
            if (verdict.size() > MaxVerdictLength) {
                verdict = verdict.substr(0, MaxVerdictLength) + "...";
            }
            database.Fail(SQLITE_CORRUPT, "integrity check: " + verdict);
            return false;
        }
        return true;
    }

    static Attempt ForWriting(const std::string& file) {
        Attempt attempt = Connect(file, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (attempt.database == nullptr || attempt.code != SQLITE_OK) {
            return attempt;
        }
        Database& database = *attempt.database;
        // SQLite quietly opens a file it may not write for reading only.
        if (sqlite3_db_readonly(database.db, "main") == 1) {
            return Failed(SQLITE_READONLY, "no permission to write the file");
        }
        // Checked before anything is written: switching the journal rewrites the file's header,
        // and the bytes of a damaged file are kept as they were found.
        if (!IsWhole(database)) {
            return Failed(database);
        }
        // Durability. A write-ahead log with synchronous=NORMAL: a change is in the log, handed
        // to the operating system, before the call that made it returns, so killing or crashing
        // the process never loses it. What it does not promise: after a power cut or a kernel
        // crash the latest changes (those the operating system had not yet written out,
        // typically under half a minute's) may be missing; the file itself stays a whole,
        // consistent database. synchronous=FULL would add an fsync to every change: up to
        // milliseconds on a phone's flash, on the main thread, at the moment an answer is judged.
        std::string journalMode;
        if (!database.QueryText("PRAGMA journal_mode=WAL", journalMode)) {
            return Failed(database);
        }
        // Some file systems cannot hold a write-ahead log. With a rollback journal only FULL keeps
        // the file whole through a power cut, so pay for the fsync there.
        const char* synchronous = journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
        if (!database.Exec(synchronous)) {
            return Failed(database);
        }
        return attempt;
    }

    static Attempt ReadWith(const std::string& file, const std::string& name, int flags) {
        Attempt attempt = Connect(file, name, flags);
        if (attempt.code != SQLITE_OK) {
            return attempt;
        }
        if (!IsWhole(*attempt.database)) {
            return Failed(*attempt.database);
        }
        return attempt;
    }

    // For a file whose folder cannot be written. A write-ahead-log database needs its
    // shared-memory file beside it: after an unclean exit that file is there and a plain
    // read-only open works; after a clean close it is gone and cannot be created, but then
    // everything is in the database file itself, which can be read as immutable.
    static Attempt ForReading(const std::string& file) {
        Attempt attempt = ReadWith(file, file, SQLITE_OPEN_READONLY);
        if (attempt.code == SQLITE_OK) {
            return attempt;
        }
        Attempt immutable = ReadWith(file, ToUri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        return immutable.code == SQLITE_OK ? std::move(immutable) : std::move(attempt);
    }

    // The store's own steps on an opened file; their failure is the attempt's.
    static Attempt Ready(Attempt attempt, const OpenOptions& options) {
        if (attempt.code != SQLITE_OK || !options.prepare || options.prepare(*attempt.database)) {
            return attempt;
        }
        return Failed(*attempt.database);
    }

    static OpenResult Result(Attempt attempt, OpenStatus status) {
        OpenResult result;
        result.status = status;
        result.database = std::move(attempt.database);
        return result;
    }
};

OpenResult Open(const std::string& file, const OpenOptions& options) {
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }

    OpenResult result;
    int code = SQLITE_OK;
    // Damaged, or a link the game must not write through: moved aside for a new file.
    bool isNotOurs = false;
    Opener::Attempt attempt;
    if (std::optional<Unfit> unfit = CheckDatabasePlace(file)) {
        isNotOurs = true;
        result.why = unfit->why;
        result.error = std::move(unfit->error);
    } else {
        attempt = Opener::Ready(Opener::ForWriting(file), options);
        if (attempt.code == SQLITE_OK) {
            return Opener::Result(std::move(attempt), OpenStatus::Opened);
        }
        code = attempt.code;
        isNotOurs = Classify(code) == Failure::Damaged;
        result.error = attempt.error;
        attempt.database.reset();
    }

    if (isNotOurs) {
        const Result<std::string> movedTo = MoveAside(file);
        if (!movedTo.IsOk()) {
            result.error += "; it could not be moved aside: " + movedTo.Error();
            return result;
        }
        result.movedTo = movedTo.Value();
        attempt = Opener::Ready(Opener::ForWriting(file), options);
        if (attempt.code != SQLITE_OK) {
            result.error += "; no new file could be created: " + attempt.error;
            return result;
        }
        result.database = std::move(attempt.database);
        result.status = OpenStatus::MovedAside;
        return result;
    }
    if (Classify(code) == Failure::Locked) {
        // A lock means a live process (locks die with their owner): the file is fine, only busy.
        result.status = OpenStatus::Locked;
        return result;
    }
    if (options.isReadingAllowed) {
        attempt = Opener::Ready(Opener::ForReading(file), options);
        if (attempt.code == SQLITE_OK) {
            result.database = std::move(attempt.database);
            result.status = OpenStatus::ReadOnly;
        }
    }
    return result;
}

OpenResult OpenForReading(const std::string& file) {
    OpenResult result;
    if (std::optional<Unfit> unfit = CheckDatabasePlace(file)) {
        result.why = unfit->why;
        result.error = std::move(unfit->error);
        return result;
    }
    Opener::Attempt attempt = Opener::ForReading(file);
    if (attempt.code != SQLITE_OK) {
        result.error = attempt.error;
        result.status = Classify(attempt.code) == Failure::Locked ? OpenStatus::Locked : OpenStatus::Unavailable;
        return result;
    }
    result.database = std::move(attempt.database);
    result.status = OpenStatus::ReadOnly;
    return result;
}

OpenResult OpenDamagedForReading(const std::string& file) {
    OpenResult result;
    // Only a damaged regular file has rows left to read; nothing else is opened.
    if (std::optional<Unfit> unfit = CheckDatabasePlace(file)) {
        result.why = unfit->why;
        result.error = std::move(unfit->error);
        return result;
    }
    // Without a write-ahead log beside it everything is in the file itself: read as immutable,
    // so not even a shared-memory file is left next to it. With one, its rows are read too.
    const bool hasLog = Exists(file + "-wal");
    Opener::Attempt attempt =
        hasLog ? Opener::Connect(file, file, SQLITE_OPEN_READONLY)
               : Opener::Connect(file, ToUri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (attempt.code != SQLITE_OK && hasLog) {
        attempt = Opener::Connect(file, ToUri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
    if (attempt.code != SQLITE_OK) {
        result.error = attempt.error;
        return result;
    }
    result.database = std::move(attempt.database);
    result.status = OpenStatus::ReadOnly;
    return result;
}

std::unique_ptr<Database> Database::OpenMemory() {
    Opener::Attempt attempt = Opener::Connect(":memory:", ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return attempt.code == SQLITE_OK ? std::move(attempt.database) : nullptr;
}

std::string DescribeMovedAside(std::string_view label, const std::string& file, const OpenResult& result) {
    std::string text(label);
    switch (result.why) {
    case NotOurs::Damaged: text += " is damaged: "; break;
    case NotOurs::LinkOutOfFolder: text += " is a link out of its folder, not written through: "; break;
    case NotOurs::NotAFile: text += " is not a regular file, not opened: "; break;
    }
    text += file + " (" + result.error + ")";
    if (!result.movedTo.empty()) {
        text += "; moved aside to " + result.movedTo;
    }
    return text;
}

Result<std::string> MoveAside(const std::string& file) {
    for (int n = 1; n < 10000; ++n) {
        const std::string target = file + ".damaged-" + std::to_string(n);
        if (Exists(target) || Exists(target + "-wal") || Exists(target + "-journal")) {
            continue;
        }
        std::error_code failure;
        // rename moves a symbolic link itself: its target is never touched.
        fs::rename(file, target, failure);
        if (failure) {
            return Result<std::string>::Failure(failure.message());
        }
        for (const char* suffix : {"-wal", "-journal"}) {
            if (Exists(file + suffix)) {
                fs::rename(file + suffix, target + suffix, failure);
            }
        }
        fs::remove(file + "-shm", failure);
        return target;
    }
    return Result<std::string>::Failure("no free name");
}

} // namespace Engine::Storage
