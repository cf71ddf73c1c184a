// One open SQLite file with the error bookkeeping every store of the game keeps: the last
// failure's code and SQLite's own words, for the log. The settings store and the points ledger
// both build on it.
//
// Includes sqlite3.h: only code that talks to SQLite itself includes this header.
// Not thread-safe; one owner at a time.
#pragma once

#include <sqlite3.h>

#include <string>

namespace Engine {

struct SqliteConnection {
    sqlite3* db = nullptr;
    int lastCode = SQLITE_OK;
    std::string lastError;

    SqliteConnection() = default;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    // A derived store finalizes its statements in its own destructor, before this closes.
    ~SqliteConnection() { sqlite3_close_v2(db); }

    // Records the failure; always false, so a call reads `return code == SQLITE_OK || Fail(code);`.
    bool Fail(int code) {
        lastCode = code;
        lastError = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        return false;
    }

    bool Exec(const char* sql) {
        const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        return code == SQLITE_OK || Fail(code);
    }

    // The first column of the first row of a statement without parameters ("" if no row).
    bool QueryText(const char* sql, std::string& text) {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        text.clear();
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) {
                const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                text = column != nullptr ? column : "";
            }
        }
        const bool ok = code == SQLITE_ROW || code == SQLITE_DONE || Fail(code);
        sqlite3_finalize(statement);
        return ok;
    }
};

} // namespace Engine
