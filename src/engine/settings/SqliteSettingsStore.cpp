#include "engine/settings/SettingsStore.h"

#include "engine/log/Log.h"
#include "engine/settings/SqliteConnection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Engine {

namespace detail {

// One open database with the two statements every change uses. Keys and values only ever
// reach SQLite as bound parameters.
struct SettingsConnection : SqliteConnection {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    bool isWritable = false;

    SettingsConnection() = default;

    // Closing the last connection also folds the write-ahead log back into the database file.
    ~SettingsConnection() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
    }

    bool Prepare(const char* sql, sqlite3_stmt** statement) {
        const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        return code == SQLITE_OK || Fail(code);
    }

    // Runs a prepared statement to its end and readies it for the next use.
    bool Run(sqlite3_stmt* statement) {
        const int code = sqlite3_step(statement);
        const bool ok = code == SQLITE_DONE || Fail(code);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return ok;
    }

    bool Load(MemorySettingsStore& into, const std::string& file) {
        sqlite3_stmt* select = nullptr;
        int code = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select, nullptr);
        while (code == SQLITE_OK && (code = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const std::string key(keyText != nullptr ? keyText : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            bool isKnown = true;
            switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 number = sqlite3_column_int64(select, 1);
                isKnown = std::in_range<int>(number);
                if (isKnown) {
                    into.SetInt(key, static_cast<int>(number));
                }
                break;
            }
            case SQLITE_FLOAT: into.SetFloat(key, static_cast<float>(sqlite3_column_double(select, 1))); break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                into.SetString(key, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
                break;
            }
            default: isKnown = false; break;
            }
            // A row this store cannot have written (another tool's) is reported and left in the
            // file; the game's next write of the key replaces it.
            if (!isKnown) {
                Log::Warning("Setting \"" + key + "\" in " + file +
                             " is not an int, float or string; it is ignored");
            }
            code = SQLITE_OK;
        }
        const bool ok = code == SQLITE_DONE || Fail(code);
        sqlite3_finalize(select);
        return ok;
    }

    bool BindKey(sqlite3_stmt* statement, std::string_view key) {
        const int code = sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return code == SQLITE_OK || Fail(code);
    }

    bool Upsert(std::string_view key, const SettingsValue& value) {
        if (!BindKey(upsert, key)) {
            return false;
        }
        const int code = std::visit(
            [this](const auto& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, int>) {
                    return sqlite3_bind_int(upsert, 2, held);
                } else if constexpr (std::is_same_v<T, float>) {
                    return sqlite3_bind_double(upsert, 2, static_cast<double>(held));
                } else {
                    return sqlite3_bind_text(upsert, 2, held.data(), static_cast<int>(held.size()), SQLITE_TRANSIENT);
                }
            },
            value);
        if (code != SQLITE_OK) {
            sqlite3_clear_bindings(upsert);
            return Fail(code);
        }
        return Run(upsert);
    }

    bool Erase(std::string_view key) { return BindKey(erase, key) && Run(erase); }

    // Writes the current value (or the absence) of each key. Several keys (changes left over
    // from a failed write) go in one transaction, so the file never holds half of them.
    bool Write(const MemorySettingsStore& values, const std::set<std::string, std::less<>>& keys) {
        const bool isBatch = keys.size() > 1;
        if (isBatch && !Exec("BEGIN IMMEDIATE")) {
            return false;
        }
        for (const std::string& key : keys) {
            const auto found = values.GetAll().find(key);
            const bool ok = found != values.GetAll().end() ? Upsert(key, found->second) : Erase(key);
            if (!ok) {
                if (isBatch) {
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                return false;
            }
        }
        if (isBatch && !Exec("COMMIT")) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return true;
    }
};

} // namespace detail

namespace {

namespace fs = std::filesystem;
using detail::SettingsConnection;

// Short enough not to stall start-up noticeably; long enough to ride out another process's
// single write.
constexpr int BusyTimeoutMilliseconds = 250;

// No declared type on `value`: SQLite keeps each value's own type (INTEGER, REAL, TEXT), and
// that is what tells the three kinds of setting apart on reading.
constexpr const char* CreateTableSql =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

enum class OpenFailure { Damaged, Locked, Unwritable };

OpenFailure Classify(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return OpenFailure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return OpenFailure::Locked;
    // Read-only file or folder, no room, no such folder, an I/O error.
    default: return OpenFailure::Unwritable;
    }
}

// The outcome of one way of opening the file: a connection with every value loaded, or the
// failure.
struct Attempt {
    std::unique_ptr<SettingsConnection> connection;
    MemorySettingsStore values;
    int code = SQLITE_OK;
    std::string error;
};

Attempt Failed(const SettingsConnection& connection) {
    Attempt attempt;
    attempt.code = connection.lastCode;
    attempt.error = connection.lastError;
    return attempt;
}

// Opens `name` with `flags`. Its statements then give extended result codes and wait a little
// for another process's lock instead of failing at once.
bool Connect(SettingsConnection& connection, const std::string& name, int flags) {
    const int code = sqlite3_open_v2(name.c_str(), &connection.db, flags, nullptr);
    if (code != SQLITE_OK) {
        return connection.Fail(code);
    }
    sqlite3_extended_result_codes(connection.db, 1);
    sqlite3_busy_timeout(connection.db, BusyTimeoutMilliseconds);
    return true;
}

// A few pages at most: checking them all at every launch costs well under a millisecond and
// catches a truncated or overwritten file before the game relies on it.
bool IsWhole(SettingsConnection& connection) {
    std::string verdict;
    if (!connection.QueryText("PRAGMA quick_check", verdict)) {
        return false;
    }
    if (verdict != "ok") {
        // The verdict lists every bad page, one a line; the first few say enough.
        constexpr std::size_t MaxVerdictLength = 160;
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > MaxVerdictLength) {
            verdict = verdict.substr(0, MaxVerdictLength) + "...";
        }
        connection.lastCode = SQLITE_CORRUPT;
        connection.lastError = "integrity check: " + verdict;
        return false;
    }
    return true;
}

Attempt OpenForWriting(const std::string& file) {
    auto connection = std::make_unique<SettingsConnection>();
    if (!Connect(*connection, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        return Failed(*connection);
    }
    // SQLite quietly opens a file it may not write for reading only.
    if (sqlite3_db_readonly(connection->db, "main") == 1) {
        connection->lastCode = SQLITE_READONLY;
        connection->lastError = "no permission to write the file";
        return Failed(*connection);
    }
    // Durability. A write-ahead log with synchronous=NORMAL: a change is in the log, handed to
    // the operating system, before the setter returns, so killing or crashing the process never
    // loses it. What it does not promise: after a power cut or a kernel crash the latest changes
    // (those the operating system had not yet written out, typically under half a minute's) may
    // be missing; the file itself stays a whole, consistent database. synchronous=FULL would add
    // an fsync to every change: up to milliseconds on a phone's flash, on the main thread, at the
    // moment an answer is judged, only to guard stage progress against the phone itself dying.
    std::string journalMode;
    if (!connection->QueryText("PRAGMA journal_mode=WAL", journalMode)) {
        return Failed(*connection);
    }
    // Some file systems cannot hold a write-ahead log. With a rollback journal only FULL keeps
    // the file whole through a power cut, so pay for the fsync there.
    const char* synchronous = journalMode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!connection->Exec(synchronous) || !IsWhole(*connection) || !connection->Exec(CreateTableSql)) {
        return Failed(*connection);
    }
    Attempt attempt;
    if (!connection->Load(attempt.values, file) ||
        !connection->Prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", &connection->upsert) ||
        !connection->Prepare("DELETE FROM settings WHERE key = ?1", &connection->erase)) {
        return Failed(*connection);
    }
    connection->isWritable = true;
    attempt.connection = std::move(connection);
    return attempt;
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

Attempt ReadWith(const std::string& file, const std::string& name, int flags) {
    auto connection = std::make_unique<SettingsConnection>();
    std::string table;
    if (!Connect(*connection, name, flags) || !IsWhole(*connection) ||
        !connection->QueryText("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'settings'", table)) {
        return Failed(*connection);
    }
    Attempt attempt;
    if (!table.empty() && !connection->Load(attempt.values, file)) {
        return Failed(*connection);
    }
    attempt.connection = std::move(connection);
    return attempt;
}

// For a file whose folder cannot be written. A write-ahead-log database needs its shared-memory
// file beside it: after an unclean exit that file is there and a plain read-only open works;
// after a clean close it is gone and cannot be created, but then everything is in the database
// file itself, which can be read as immutable.
Attempt OpenForReading(const std::string& file) {
    Attempt attempt = ReadWith(file, file, SQLITE_OPEN_READONLY);
    if (attempt.connection != nullptr) {
        return attempt;
    }
    Attempt immutable = ReadWith(file, ToUri(file, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    return immutable.connection != nullptr ? std::move(immutable) : std::move(attempt);
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

std::optional<std::string> MoveDamagedDatabaseAside(const std::string& file, std::string& error) {
    for (int n = 1; n < 10000; ++n) {
        const std::string target = file + ".damaged-" + std::to_string(n);
        if (Exists(target) || Exists(target + "-wal") || Exists(target + "-journal")) {
            continue;
        }
        std::error_code failure;
        fs::rename(file, target, failure);
        if (failure) {
            error = failure.message();
            return std::nullopt;
        }
        for (const char* suffix : {"-wal", "-journal"}) {
            if (Exists(file + suffix)) {
                fs::rename(file + suffix, target + suffix, failure);
            }
        }
        fs::remove(file + "-shm", failure);
        return target;
    }
    error = "no free name";
    return std::nullopt;
}

SqliteSettingsStore::SqliteSettingsStore(std::string file) : file(std::move(file)) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    // A last chance for changes a full disk refused earlier.
    if (connection != nullptr && connection->isWritable && !unsaved.empty()) {
        connection->Write(values, unsaved);
    }
}

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const std::string& file) {
    std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(file));
    const fs::path folder = fs::path(file).parent_path();
    if (!folder.empty()) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }

    Attempt attempt = OpenForWriting(file);
    if (attempt.connection == nullptr && Classify(attempt.code) == OpenFailure::Damaged) {
        std::string moveError;
        const std::optional<std::string> movedTo = MoveDamagedDatabaseAside(file, moveError);
        if (!movedTo) {
            Log::Error("Settings file is damaged and could not be moved aside: " + file + " (" + attempt.error +
                       "; " + moveError + "); settings are kept in memory only");
            return store;
        }
        Log::Error("Settings file is damaged: " + file + " (" + attempt.error + "); moved aside to " + *movedTo +
                   ", starting with empty settings");
        store->damagedFile = *movedTo;
        attempt = OpenForWriting(file);
        if (attempt.connection == nullptr) {
            Log::Error("Settings file cannot be created: " + file + " (" + attempt.error +
                       "); settings are kept in memory only");
            return store;
        }
        store->openStatus = SettingsOpenStatus::RecoveredFromDamage;
    } else if (attempt.connection == nullptr && Classify(attempt.code) == OpenFailure::Locked) {
        // A lock means a live process (locks die with their owner): the file is fine, only busy.
        Log::Error("Settings file is locked by another process: " + file + " (" + attempt.error +
                   "); this session's settings are kept in memory only");
        store->openStatus = SettingsOpenStatus::Locked;
        return store;
    } else if (attempt.connection == nullptr) {
        Attempt reading = OpenForReading(file);
        if (reading.connection == nullptr) {
            Log::Error("Settings file cannot be opened: " + file + " (" + attempt.error +
                       "); settings are kept in memory only");
            return store;
        }
        Log::Error("Settings file cannot be written: " + file + " (" + attempt.error +
                   "); saved settings are read, changes are kept in memory only");
        store->values = std::move(reading.values);
        store->openStatus = SettingsOpenStatus::ReadOnly;
        return store;
    } else {
        store->openStatus = SettingsOpenStatus::Opened;
    }
    store->values = std::move(attempt.values);
    store->connection = std::move(attempt.connection);
    return store;
}

void SqliteSettingsStore::Save(std::string_view key) {
    if (unsaved.find(key) == unsaved.end()) {
        unsaved.emplace(key);
    }
    // Read-only, locked or missing files were reported once when opened.
    if (connection == nullptr || !connection->isWritable) {
        return;
    }
    if (connection->Write(values, unsaved)) {
        unsaved.clear();
        if (isWriteFailureReported) {
            Log::Info("Settings are saved to " + file + " again");
            isWriteFailureReported = false;
        }
        return;
    }
    // Once per failing stretch: a full disk would otherwise log at every answer.
    if (!isWriteFailureReported) {
        Log::Error("Settings could not be saved to " + file + " (" + connection->lastError +
                   "); changes are kept in memory and saved with the next change that succeeds");
        isWriteFailureReported = true;
    }
}

int SqliteSettingsStore::GetInt(std::string_view key, int fallback) const { return values.GetInt(key, fallback); }

float SqliteSettingsStore::GetFloat(std::string_view key, float fallback) const {
    return values.GetFloat(key, fallback);
}

std::string SqliteSettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    return values.GetString(key, fallback);
}

std::optional<SettingsValue> SqliteSettingsStore::GetValue(std::string_view key) const { return values.GetValue(key); }

bool SqliteSettingsStore::HasKey(std::string_view key) const { return values.HasKey(key); }

void SqliteSettingsStore::SetInt(std::string_view key, int value) {
    values.SetInt(key, value);
    Save(key);
}

void SqliteSettingsStore::SetFloat(std::string_view key, float value) {
    values.SetFloat(key, value);
    Save(key);
}

void SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    values.SetString(key, value);
    Save(key);
}

void SqliteSettingsStore::DeleteKey(std::string_view key) {
    values.DeleteKey(key);
    Save(key);
}

} // namespace Engine
