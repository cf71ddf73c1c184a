/*
 * Reads and writes one rectangle as a single row of an SQLite table, and tests a rectangle against
 * a list of displays. Load and Save each open their own connection, so the file path is all they
 * share. Both carry one SQLite result code from step to step, and the next step runs only while it
 * is still SQLITE_OK. Load checks types and ranges before it hands a rectangle out; Save stores
 * what it is given.
 */
#include "backends/sdl/WindowPlacement.h"

#include "engine/log/Log.h"
#include "engine/storage/Storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Backends {
namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// The CHECK on the primary key limits the table to one row, so Save's INSERT OR REPLACE with id 1
// overwrites the last placement instead of adding to it.
constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS window_state ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), "
    "x INTEGER NOT NULL, y INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL)";

Database OpenDatabase(const std::string& file, int flags, int& code) {
    sqlite3* raw = nullptr;
    code = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails. It is owned at once so that it
    // gets closed, and returned either way so that Problem can read its message.
    Database db(raw);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(db.get(), 200);
    }
    return db;
}

// The handle is null when SQLite could not allocate one; the code's general text then stands in.
// Call this before the database is closed, since the message belongs to the connection.
std::string Problem(sqlite3* db, int code) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(code); }

// Only these codes let Save replace the file. A locked, read-only or full one gives other codes
// and stays where it is.
bool IsDamaged(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

void ReportBadRow(const std::string& file, const std::string& why) {
    Engine::Log::Warning("window placement in " + file + " ignored: " + why);
}

} // namespace

std::optional<ScreenRect> WindowPlacementStore::Load() const {
    std::error_code missing;
    // With the error_code overload a path that cannot be examined does not throw; it counts as
    // missing, without a log line.
    if (!std::filesystem::exists(file, missing)) {
        return std::nullopt;
    }
    int code = SQLITE_OK;
    Database db = OpenDatabase(file, SQLITE_OPEN_READONLY, code);
    sqlite3_stmt* raw = nullptr;
    if (code == SQLITE_OK) {
        code = sqlite3_prepare_v2(db.get(), "SELECT x, y, width, height FROM window_state WHERE id = 1", -1, &raw,
                                  nullptr);
    }
    Statement query(raw);
    if (code == SQLITE_OK) {
        code = sqlite3_step(query.get());
    }
    // The table is there but holds no row 1. A missing table fails in the prepare step instead and
    // is logged below.
    if (code == SQLITE_DONE) {
        return std::nullopt;
    }
    if (code != SQLITE_ROW) {
        Engine::Log::Warning("window placement in " + file + " cannot be read (" + Problem(db.get(), code) +
                             "); the window opens at its default place");
        return std::nullopt;
    }
    std::array<long long, 4> values{};
    constexpr std::array<const char*, 4> Names{"x", "y", "width", "height"};
    for (int column = 0; column < 4; ++column) {
        // SQLite columns can hold other types than declared, and sqlite3_column_int64 would
        // quietly convert text or a fraction, so the stored type is checked first.
        if (sqlite3_column_type(query.get(), column) != SQLITE_INTEGER) {
            ReportBadRow(file, std::string(Names[static_cast<std::size_t>(column)]) + " is not a whole number");
            return std::nullopt;
        }
        values[static_cast<std::size_t>(column)] = sqlite3_column_int64(query.get(), column);
    }
    const auto [x, y, width, height] = values;
    if (std::max(std::abs(x), std::abs(y)) > MaxCoordinate) {
        ReportBadRow(file, "position " + std::to_string(x) + ", " + std::to_string(y) + " is off any desktop");
        return std::nullopt;
    }
    // Both limits are themselves allowed: 100 x 16384 passes, 99 x 600 does not. The comparison
    // uses the 64-bit values, before the casts below narrow them to int.
    if (std::min(width, height) < MinSize || std::max(width, height) > MaxSize) {
        ReportBadRow(file, "size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
        return std::nullopt;
    }
    return ScreenRect{.position = {static_cast<int>(x), static_cast<int>(y)},
                      .size = {static_cast<int>(width), static_cast<int>(height)}};
}

bool WindowPlacementStore::Save(const ScreenRect& placement) const {
    std::string problem;
    // The second attempt is reached only after a damaged file was moved aside; any other failure
    // ends the loop at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int code = SQLITE_OK;
        Database db = OpenDatabase(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, code);
        if (code == SQLITE_OK) {
            code = sqlite3_exec(db.get(), CreateTable, nullptr, nullptr, nullptr);
        }
        sqlite3_stmt* raw = nullptr;
        if (code == SQLITE_OK) {
            code = sqlite3_prepare_v2(db.get(),
                                      "INSERT OR REPLACE INTO window_state (id, x, y, width, height) "
                                      "VALUES (1, ?, ?, ?, ?)",
                                      -1, &raw, nullptr);
        }
        Statement insert(raw);
        if (code == SQLITE_OK) {
            sqlite3_bind_int(insert.get(), 1, placement.position.x);
            sqlite3_bind_int(insert.get(), 2, placement.position.y);
            sqlite3_bind_int(insert.get(), 3, placement.size.x);
            sqlite3_bind_int(insert.get(), 4, placement.size.y);
            code = sqlite3_step(insert.get());
            if (code == SQLITE_DONE) {
                return true;
            }
        }
        problem = Problem(db.get(), code);
        if (attempt > 0 || !IsDamaged(code)) {
            break;
        }
        // Only the window's place is in there: a fresh file loses nothing worth keeping.
        insert.reset();
        // The statement goes before its connection, because sqlite3_close_v2 keeps a connection
        // open while statements remain, and the file should be closed before it is moved.
        db.reset();
        if (const auto moved = Engine::Storage::MoveAside(file); !moved.IsOk()) {
            problem += "; it could not be moved aside: " + moved.Error();
            break;
        }
        Engine::Log::Warning(file + " was not a readable database; moved aside and started again");
    }
    Engine::Log::Warning("window placement not remembered in " + file + ": " + problem);
    return false;
}

bool IsReachable(const ScreenRect& window, std::span<const ScreenRect> displays) {
    // A strip this big of the top edge can be grabbed with the pointer.
    constexpr int GripWidth = 64;
    constexpr int GripHeight = 24;
    for (const ScreenRect& display : displays) {
        const int left = std::max(window.position.x, display.position.x);
        // On a display 1920 wide at x 0, a window 200 wide at x -136 leaves right - left = 64 and
        // passes; at x -137 it leaves 63 and fails. Overlaps with two displays are not added up.
        const int right = std::min(window.position.x + window.size.x, display.position.x + display.size.x);
        const int top = window.position.y;
        const bool topOnDisplay = top >= display.position.y && top + GripHeight <= display.position.y + display.size.y;
        if (right - left >= GripWidth && topOnDisplay) {
            return true;
        }
    }
    return false;
}

} // namespace Backends
