// SQL run straight on a file, past the game's stores, as another program (or another process)
// would: to plant rows no store writes, or to look at what one wrote.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace TestSupport {

inline void ExecRaw(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace TestSupport
