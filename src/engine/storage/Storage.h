// Storage: the one way into an SQLite file. Every store the game keeps on disk (settings, the
// points ledger, the remote configuration's values, analytics events, the window's place) opens
// its file here and talks to it through the small wrappers below.
//
// Implements: opening a file safely (its folder made; extended result codes; one busy time-out;
// a file SQLite would quietly open read-only told as such; a write-ahead log with the matching
// synchronous level; a quick integrity check before anything is trusted), and a file that is not
// the store's to use moved aside to "<file>.damaged-<n>" with its journal, so the store starts
// again with a new one: a damaged file (random bytes, a broken page), a symbolic link to a
// file outside the file's own folder and the folders below it, which is never written through
// (the link is moved, its target left as it is), or something that is not a regular file at all
// (a FIFO, whose open would wait for a writer for ever; a device; a socket), in the file's place
// or in its journal's, which is never opened. A file that cannot be written may be opened for
// reading instead.
// Statements with bound parameters, stepped row by row; transactions that roll back unless
// committed; an in-memory database for a store that has no file.
// Does not: log (each store tells the player's log in its own words what it found), decide a
// schema, or share one connection between threads (one owner at a time; a store used from
// several threads holds its own lock around it).
// Needs: SQLite 3, included by Storage.cpp only.
#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine::Storage {

// What a failure means to a store, whatever SQLite's code for it.
enum class Failure {
    None,
    // Not a database, or one with broken pages.
    Damaged,
    // Another process holds a lock past the busy time-out.
    Locked,
    // Read-only file or folder, no room, no such folder, an I/O error.
    Unwritable,
    // A constraint of the schema refused the change (a NOT NULL column, a CHECK).
    Refused,
    Other,
};

enum class ValueType { Integer, Real, Text, Blob, Null };

class Database;

// One prepared statement. Parameters are numbered from 1, as `?1` in the SQL; columns from 0.
// A statement must not outlive its database.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False when it did not prepare; the database holds the reason.
    explicit operator bool() const { return statement != nullptr; }

    // Each false (the reason recorded on the database) when the value cannot be bound.
    bool BindInt(int index, std::int64_t value);
    bool BindReal(int index, double value);
    // Text is copied: the view may end before the statement runs.
    bool BindText(int index, std::string_view text);
    bool BindNull(int index);

    // One step: true with a row to read, false at the end or on a failure (IsDone tells them
    // apart). After the end or a failure the next Step starts the statement over.
    bool Step();
    bool IsDone() const { return isDone; }
    // Steps to the end of a statement that returns no rows, then readies it for the next use
    // (bindings cleared). False on a failure.
    bool Run();
    // Ready for the next use, bindings cleared.
    void Reset();

    ValueType GetType(int column) const;
    std::int64_t GetInt(int column) const;
    double GetReal(int column) const;
    // The column as text, whole even with NUL bytes inside; "" for NULL.
    std::string GetText(int column) const;

private:
    friend class Database;
    Statement(Database* database, sqlite3_stmt* statement) : database(database), statement(statement) {}

    Database* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool isDone = false;
};

// Statements between Begin and Commit take effect together or not at all. Destroyed without a
// successful Commit, it rolls back.
class Transaction {
public:
    // BEGIN IMMEDIATE: the write lock is taken now (waiting up to the busy time-out), so a
    // transaction that began does not fail half-way for another writer.
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when it could not begin; the database holds the reason.
    explicit operator bool() const { return isOpen; }
    // False (and rolled back) when the changes could not be made lasting.
    bool Commit();

private:
    Database& database;
    bool isOpen = false;
};

// One open database file (or memory). Made by Open or OpenMemory; never moves, so statements
// can point back at it.
class Database {
public:
    // A database that lives as long as this object: for a store asked to keep nothing on disk,
    // or one whose file cannot be used. Empty only when SQLite cannot allocate it.
    static std::unique_ptr<Database> OpenMemory();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL without parameters or rows (schema, pragmas). False on a failure.
    bool Exec(const char* sql);
    // For one use; check the result with `if (statement)`.
    Statement Prepare(const char* sql);
    // For a statement kept for the life of the store and run many times.
    Statement PrepareLasting(const char* sql);
    // The first column of the first row of a statement without parameters; "" when there is no
    // row. False on a failure.
    bool QueryText(const char* sql, std::string& text);
    // Whether the schema has a table of this name (another program's file may not).
    std::optional<bool> HasTable(std::string_view name);

    // Rows changed by the last statement that changed rows.
    int GetChanges() const;
    std::int64_t GetLastInsertId() const;

    // False for a file opened for reading only.
    bool IsWritable() const { return isWritable; }
    // The file's name as given, or ":memory:".
    const std::string& GetFile() const { return file; }
    // The last failure of this database, for the log.
    Failure GetLastFailure() const;
    const std::string& GetLastError() const { return lastError; }

private:
    friend class Statement;
    friend class Transaction;
    friend struct Opener;
    Database(std::string file, sqlite3* db, bool isWritable);
    // Records SQLite's code and words for it; always false, so a call reads
    // `return code == SQLITE_OK || Fail(code);`.
    bool Fail(int code);
    void Fail(int code, std::string error);
    Statement PrepareWith(const char* sql, unsigned int flags);

    std::string file;
    sqlite3* db = nullptr;
    bool isWritable = false;
    int lastCode = 0;
    std::string lastError;
};

enum class OpenStatus {
    // Opened or created, ready for writing.
    Opened,
    // The file was not the store's to use (damaged, or a link out of its folder): it was moved
    // to `movedTo` and a new, empty file is in use.
    MovedAside,
    // The file or its folder cannot be written (and reading was allowed): the saved rows can be
    // read, nothing can be written.
    ReadOnly,
    // Another process holds the file past the busy time-out. It is left untouched.
    Locked,
    // Nothing usable: no file could be opened or created, or one not the store's to use could
    // not be moved aside (`error` says which).
    Unavailable,
};

struct OpenOptions {
    // A file that cannot be written is opened for reading instead (status ReadOnly) rather than
    // given up (status Unavailable).
    bool isReadingAllowed = false;
    // The store's own first steps on the opened file (its schema, a first read), as part of the
    // opening: a Damaged failure there moves the file aside like any other damage, and the
    // steps run again on the new file (so they start by forgetting what an earlier run read).
    // Runs on a read-only database too (IsWritable tells). False: the reason is on the database.
    std::function<bool(Database&)> prepare;
};

// Why a file was not the store's to use.
enum class NotOurs {
    // Not a database, or one with broken pages.
    Damaged,
    // A symbolic link out of the file's folder.
    LinkOutOfFolder,
    // A FIFO, a device or a socket, in the file's place or in its journal's.
    NotAFile,
};

struct OpenResult {
    // Empty when the status is Locked or Unavailable.
    std::unique_ptr<Database> database;
    OpenStatus status = OpenStatus::Unavailable;
    // Why the file could not be used as it was, for the log: SQLite's words or the check's.
    // Empty when Opened.
    std::string error;
    // Where the file was moved (MovedAside, or Unavailable after the move when no new file could
    // be created); empty otherwise.
    std::string movedTo;
    // Why the file was moved aside (MovedAside), or why it was not opened (Unavailable).
    NotOurs why = NotOurs::Damaged;
};

// What stands at `file` when the game must not open it: a symbolic link out of the file's folder, or something that is neither a
// regular file nor a folder. Looked at without opening anything, so it cannot block. Nothing
// for no file at all, a regular file (through a link within its folder too) or a folder (whose
// open fails at once by itself).
struct Unfit {
    NotOurs why = NotOurs::NotAFile;
    // For the log: "a symbolic link to ...", "a FIFO"; for a database also what stands beside it
    // ("....db-journal is a FIFO").
    std::string error;
};
std::optional<Unfit> CheckPlace(const std::string& file);

// The start of a store's log line for a file moved aside, in one wording for every store:
// "<label> is damaged: <file> (<why>); moved aside to <where>", or for a link "<label> is a link
// out of its folder, not written through: ...", or for something that is not a file "<label> is
// not a regular file, not opened: ...". The store adds what it does next.
std::string DescribeMovedAside(std::string_view label, const std::string& file, const OpenResult& result);

// Opens `file` for writing, creating it and its folder when missing. Never throws; every
// outcome is in the result, nothing is logged.
OpenResult Open(const std::string& file, const OpenOptions& options = {});

// Opens an existing `file` for reading only: nothing is created, changed or moved, even when the
// file is damaged (status Unavailable, with the reason), a link out of its folder or not a
// regular file (not read either: Unavailable). A write-ahead-log file whose folder is read-only is read as it stands.
OpenResult OpenForReading(const std::string& file);

// Opens a file already moved aside as damaged, read only and without the integrity check, so a
// store can read what is left of it (the rows on pages that are still whole) into its new file.
// Reads may fail part-way with a Damaged failure; nothing is ever written to it. One that is a
// link out of its folder or not a regular file is not opened (Unavailable).
OpenResult OpenDamagedForReading(const std::string& file);

// Moves `file`, with the journal or write-ahead log that belongs to it, to the first free
// "<file>.damaged-<n>": left beside a new database, an old log would be replayed into it. A
// symbolic link is moved itself, never its target. Returns the new name, or why it could not.
Result<std::string> MoveAside(const std::string& file);

} // namespace Engine::Storage
