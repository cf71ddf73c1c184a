// The cost of saving progress: one settings write as the game makes it (written through, kill
// safe), the longest saved value (a run's answer list), a read, and what an fsync on every
// write would add (the durability the store deliberately does not buy).
//
// The file lives under the system's temporary folder: point TMPDIR at the disk to measure
// (a tmpfs makes every fsync free).
#include "BenchFolder.h"

#include "engine/settings/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

void BM_SettingsWriteInt(benchmark::State& state) {
    BenchFolder folder("oddcard-settings-bench");
    auto store = Engine::SqliteSettingsStore::Open(folder.File("settings.db"));
    int stage = 0;
    for (auto _ : state) {
        store->SetInt("StageNumber", ++stage);
    }
    if (store->GetUnsavedCount() != 0) {
        state.SkipWithError("writes were not saved");
    }
}
BENCHMARK(BM_SettingsWriteInt);

// "CorrectCount" at the end of a 200-stage run, rewritten whole after every answer.
void BM_SettingsWriteLongList(benchmark::State& state) {
    BenchFolder folder("oddcard-settings-bench");
    auto store = Engine::SqliteSettingsStore::Open(folder.File("settings.db"));
    std::string list = "{\"target\":[";
    for (int i = 0; i < 200; ++i) {
        list += i == 0 ? "" : ",";
        list += i % 3 == 0 ? "false" : "true";
    }
    list += "]}";
    for (auto _ : state) {
        store->SetString("CorrectCount", list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_SettingsWriteLongList);

void BM_SettingsReadInt(benchmark::State& state) {
    BenchFolder folder("oddcard-settings-bench");
    auto store = Engine::SqliteSettingsStore::Open(folder.File("settings.db"));
    store->SetInt("StageNumber", 42);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt("StageNumber", 1));
    }
}
BENCHMARK(BM_SettingsReadInt);

// The same single-row write through SQLite directly, with the given synchronous mode: NORMAL
// is what the store does, FULL adds an fsync of the log to every write.
void BM_RawSqliteWrite(benchmark::State& state, const char* synchronous) {
    BenchFolder folder("oddcard-settings-bench");
    sqlite3* db = nullptr;
    sqlite3_open(folder.File("raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, synchronous, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('StageNumber', ?1)", -1, &upsert,
                       nullptr);
    int stage = 0;
    for (auto _ : state) {
        sqlite3_bind_int(upsert, 1, ++stage);
        if (sqlite3_step(upsert) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        sqlite3_reset(upsert);
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK_CAPTURE(BM_RawSqliteWrite, synchronous_normal, "PRAGMA synchronous=NORMAL");
BENCHMARK_CAPTURE(BM_RawSqliteWrite, synchronous_full, "PRAGMA synchronous=FULL");

} // namespace
