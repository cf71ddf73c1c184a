/*
 * Checks that the in-memory store and the SQLite store answer the same calls alike, and then how
 * the SQLite store copes with its file: reopened, holding foreign rows, damaged, locked, read-only
 * or unable to grow. The shared tests run once per kind of store through a parameterized fixture.
 * The others work on a file in a temporary folder, close the store by leaving its scope, and open
 * the file again to see what really reached the disk. Log messages are part of the expected
 * result, so a capture starts before the Open it watches. Steps that would disturb the test
 * process, such as exiting without cleanup or lowering a limit, run in a child process.
 */
#include "support/SettingsTestSupport.h"

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"

#include "support/RawSqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Engine::LogLevel;
using Engine::MemorySettingsStore;
using Engine::SettingsOpenStatus;
using Engine::SettingsStore;
using Engine::SettingsValue;
using Engine::SqliteSettingsStore;
using SettingsTests::ChildChecks;
using SettingsTests::RunInChild;
using SettingsTests::TempFolder;

// Counts entries of exactly this level. Contains can tell that a message was logged, but not that
// it was logged just once.
std::size_t CountLevel(const Engine::Log::Capture& capture, LogLevel level) {
    std::size_t count = 0;
    for (const Engine::LogEntry& entry : capture.Entries()) {
        count += entry.level == level ? 1 : 0;
    }
    return count;
}

using TestSupport::ExecRaw;

// ---------------------------------------------------------------------------------------------
// Both stores behave the same to the game.

struct StoreKind {
    const char* name;
    // Gets the test's folder, so that a store with a file can put it there; the memory store
    // ignores it.
    std::function<std::unique_ptr<SettingsStore>(const TempFolder&)> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the store's name for the parameter
// instead of its raw bytes.
void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

class EveryStore : public ::testing::TestWithParam<StoreKind> {
protected:
    // The order of these members matters. The store's initializer uses folder, so folder comes
    // first; destruction runs backwards, so the store is closed while its folder object still
    // exists. The capture starts last and does not see messages from opening the store.
    TempFolder folder;
    std::unique_ptr<SettingsStore> store = GetParam().make(folder);
    Engine::Log::Capture log;
};

// The last argument names the instances Memory and Sqlite instead of 0 and 1. GoogleTest needs
// such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, EveryStore,
                         ::testing::Values(StoreKind{"Memory", [](const TempFolder&) {
                                                         return std::make_unique<MemorySettingsStore>();
                                                     }},
                                           StoreKind{"Sqlite", [](const TempFolder& folder) {
                                                         return SqliteSettingsStore::Open(folder.File("settings.db"));
                                                     }}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(EveryStore, AbsentKeysReadAsTheFallbackAndAreNotCreated) {
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetInt("missing", 1), 1);
    EXPECT_EQ(store->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store->GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetString("missing", "none"), "none");
    // Checked after the reads, so a fallback that was stored as a side effect would show here.
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_FALSE(store->GetValue("missing").has_value());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_P(EveryStore, AWriteReplacesTheKeyWhateverItsType) {
    store->SetInt("key", 7);
    EXPECT_EQ(store->GetInt("key"), 7);
    store->SetFloat("key", 0.25f);
    EXPECT_EQ(store->GetFloat("key"), 0.25f);
    store->SetString("key", "text");
    // GetValue compares the held type along with the content, so a text left under another type
    // would not pass.
    EXPECT_EQ(store->GetValue("key"), SettingsValue(std::string("text")));
    store->DeleteKey("key");
    EXPECT_FALSE(store->HasKey("key"));
    // The key is already gone; deleting it a second time must do nothing.
    store->DeleteKey("key");
    EXPECT_EQ(store->GetInt("key", 3), 3);
}

TEST_P(EveryStore, AMistypedReadGivesTheFallbackAndWarnsOncePerKey) {
    store->SetString("StageNumber", "12");
    store->SetInt("AnswerTime", 3);
    // No conversion is made in either direction: the string "12" does not read as 12, and further
    // down the int 3 does not read as 3.0f.
    EXPECT_EQ(store->GetInt("StageNumber", 1), 1);
    EXPECT_EQ(store->GetInt("StageNumber", 1), 1);
    EXPECT_EQ(store->GetFloat("StageNumber", 1.0f), 1.0f);
    EXPECT_EQ(store->GetFloat("AnswerTime", 0.5f), 0.5f);
    EXPECT_EQ(store->GetString("AnswerTime", "x"), "x");
    // Five mistyped reads give two warnings, because the count is per key and not per type asked
    // for: StageNumber is read twice as int and once as float, AnswerTime once as float and once
    // as string.
    EXPECT_EQ(CountLevel(log, LogLevel::Warning), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"StageNumber\" holds a string but was read as an int"));

    // A rewrite may go wrong again, and is reported again.
    store->SetString("StageNumber", "13");
    EXPECT_EQ(store->GetInt("StageNumber", 1), 1);
    EXPECT_EQ(CountLevel(log, LogLevel::Warning), 3u);
}

// ---------------------------------------------------------------------------------------------
// The file.

TEST(SqliteSettingsStore, ReopeningSeesEveryWrite) {
    TempFolder folder;
    const std::string file = folder.File("data/settings.db");
    // Keys are outside input: quotes, SQL, NUL bytes and non-ASCII must stay plain data.
    const std::vector<std::string> keys = {
        "StageNumber", "", "it's", "'); DROP TABLE settings; --", std::string("nul\0key", 7),
        "ключ", std::string(1000, 'k'), "a", "b", "c"};
    // Values at the edges of each type. The text with a NUL inside is built with its length, 3,
    // since a plain literal would end at the NUL. NaN cannot join this list: it does not equal
    // itself, so the comparison at the end would fail.
    const std::vector<SettingsValue> values = {
        0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
        0.1f, -0.0f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
        std::string(), std::string("{\"target\":[true,false,true]}"), std::string("x\0y", 3),
        std::string("日本語"), std::string(100000, 's')};

    // The model: it receives the same changes as the file store and tells what the file must hold
    // afterwards.
    MemorySettingsStore expected;
    {
        auto store = SqliteSettingsStore::Open(file);
        ASSERT_EQ(store->GetOpenStatus(), SettingsOpenStatus::Opened);
        // The fixed seed gives the same sequence in each run, so a failure can be repeated.
        std::mt19937 random(7);
        for (int i = 0; i < 400; ++i) {
            const std::string& key = keys[random() % keys.size()];
            // About one change in eight is a deletion, roughly 50 of the 400, so keys also vanish
            // and come back with other types.
            if (random() % 8 == 0) {
                store->DeleteKey(key);
                expected.DeleteKey(key);
                continue;
            }
            const SettingsValue& value = values[random() % values.size()];
            std::visit(
                [&](const auto& held) {
                    using T = std::decay_t<decltype(held)>;
                    // The choice has to be made at compile time: the lambda is compiled for each
                    // held type, and SetInt with a string would not compile.
                    if constexpr (std::is_same_v<T, int>) {
                        store->SetInt(key, held);
                    } else if constexpr (std::is_same_v<T, float>) {
                        store->SetFloat(key, held);
                    } else {
                        store->SetString(key, held);
                    }
                },
                value);
            expected.Set(key, value);
        }
        // Checked before the store closes, so the writes must have been saved as they were made
        // and not left for the destructor.
        EXPECT_EQ(store->GetUnsavedCount(), 0u);
    }
    Engine::Log::Capture log;
    auto reopened = SqliteSettingsStore::Open(file);
    EXPECT_EQ(reopened->GetOpenStatus(), SettingsOpenStatus::Opened);
    for (const std::string& key : keys) {
        // A key that was deleted or never written gives an empty optional on both sides, so this
        // also finds keys that should be gone.
        EXPECT_EQ(reopened->GetValue(key), expected.GetValue(key)) << "key " << key;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(SqliteSettingsStore, RowsOfAnotherKindAreReportedAndLeftInTheFile) {
    TempFolder folder;
    const std::string file = folder.File("settings.db");
    {
        auto store = SqliteSettingsStore::Open(file);
        store->SetInt("StageNumber", 4);
    }
    // Three rows of a kind the store does not hold: a blob, an integer above the int maximum of
    // 2147483647, and a NULL. They are added while no store has the file open.
    ExecRaw(file, "INSERT INTO settings VALUES ('Blob', x'00ff'), ('Huge', 9000000000), ('Null', NULL)");

    Engine::Log::Capture log;
    {
        auto store = SqliteSettingsStore::Open(file);
        EXPECT_EQ(store->GetOpenStatus(), SettingsOpenStatus::Opened);
        EXPECT_EQ(store->GetInt("StageNumber"), 4);
        EXPECT_FALSE(store->HasKey("Huge"));
        // The oversized number is neither cut down nor clamped; the key reads as absent and gives
        // the fallback.
        EXPECT_EQ(store->GetInt("Huge", 1), 1);
        // One warning for each foreign row. Reading "Huge" just before has not added a fourth.
        EXPECT_EQ(CountLevel(log, LogLevel::Warning), 3u);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Huge\" in " + file));
        // Written by the game, the key is the game's again.
        store->SetInt("Huge", 2);
    }
    auto store = SqliteSettingsStore::Open(file);
    EXPECT_EQ(store->GetInt("Huge"), 2);
    EXPECT_FALSE(store->HasKey("Blob"));
}

// A store with a few pages' worth of values, closed cleanly.
void WriteSampleStore(const std::string& file) {
    auto store = SqliteSettingsStore::Open(file);
    // 300 values of 100 characters are 30,000 bytes, which takes the file well past the 8192 bytes
    // that the overwriting case below relies on.
    for (int i = 0; i < 300; ++i) {
        store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    }
}

TEST(SqliteSettingsStore, ADamagedFileIsMovedAsideAndANewOneStarted) {
    struct Case {
        const char* name;
        // Leaves a damaged file at the given path. From the second case on, the healthy store of
        // the round before is still there when this is called.
        std::function<void(const std::string& file)> damage;
    };
    const std::vector<Case> cases = {
        {"text", [](const std::string& file) { SettingsTests::WriteBytes(file, std::string(50, 'x') + " not a database"); }},
        {"truncated",
         [](const std::string& file) {
             WriteSampleStore(file);
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"header only",
         [](const std::string& file) {
             WriteSampleStore(file);
             std::filesystem::resize_file(file, 100);
         }},
        {"overwritten page",
         [](const std::string& file) {
             WriteSampleStore(file);
             std::string bytes = SettingsTests::ReadBytes(file);
             // Replaces bytes 4104 to 8191 with a fixed pattern; the cast keeps the low eight
             // bits, so 4104 * 7 = 28728 becomes 56. The first 4096 bytes stay as they were, so
             // the file still starts like a database and the damage shows only further in.
             for (std::size_t i = 4096 + 8; i < 8192; ++i) {
                 bytes[i] = static_cast<char>(i * 7);
             }
             SettingsTests::WriteBytes(file, bytes);
         }},
        // The newest values are still in the write-ahead log of a killed process; left beside
        // the new database, that log would bring pages of the old one back into it.
        {"header overwritten after a kill",
         [](const std::string& file) {
             RunInChild([&](ChildChecks&) {
                 WriteSampleStore(file + ".tmp");
                 // The sample was closed by its own function, so its values are in the database
                 // file; this second store is opened to leave one newer value in the log.
                 auto store = SqliteSettingsStore::Open(file + ".tmp");
                 store->SetInt("key0", 1);
                 // _exit runs no destructors, so the store is not closed and its write-ahead log
                 // stays beside the file, as after a kill.
                 _exit(0);
             });
             std::filesystem::rename(file + ".tmp", file);
             // SQLite finds the log by the database's name plus "-wal", so the two have to be
             // renamed together to stay a pair.
             std::filesystem::rename(file + ".tmp-wal", file + "-wal");
             std::filesystem::remove(file + ".tmp-shm");
             std::string bytes = SettingsTests::ReadBytes(file);
             // The replacement text is exactly 16 characters, as long as the signature a SQLite
             // file begins with, so nothing behind it moves.
             bytes.replace(0, 16, "no longer sqlite");
             SettingsTests::WriteBytes(file, bytes);
         }},
    };
    // One file damaged again and again: each copy goes to the next free name, with the
    // write-ahead log that belongs to it.
    TempFolder folder;
    const std::string file = folder.File("settings.db");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised before its first use: the first case expects the copy ".damaged-1". The same
        // number is stored as StageNumber, so a value left from an earlier round would be noticed.
        ++n;
        c.damage(file);
        const std::string damagedBytes = SettingsTests::ReadBytes(file);
        // Looked up before Open, because opening and closing the damaged database can use up the
        // log.
        const bool hasLog = std::filesystem::exists(file + "-wal");
        const std::string aside = file + ".damaged-" + std::to_string(n);

        Engine::Log::Capture log;
        {
            auto store = SqliteSettingsStore::Open(file);
            EXPECT_EQ(store->GetOpenStatus(), SettingsOpenStatus::RecoveredFromDamage);
            EXPECT_EQ(store->GetDamagedFile(), aside);
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Settings file is damaged: " + file));
            EXPECT_TRUE(store->GetAll().empty());
            store->SetInt("StageNumber", n);
        }
        // Closing the damaged database folds its log into it first, so only a file without a
        // log is moved byte for byte.
        EXPECT_TRUE(std::filesystem::exists(aside));
        if (!hasLog) {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files.
            EXPECT_TRUE(SettingsTests::ReadBytes(aside) == damagedBytes);
        }

        // The second opening must be an ordinary one: the replacement is a sound database, and the
        // recovery is not reported again.
        auto store = SqliteSettingsStore::Open(file);
        EXPECT_EQ(store->GetOpenStatus(), SettingsOpenStatus::Opened);
        EXPECT_EQ(store->GetInt("StageNumber"), n);
    }
}

TEST(SqliteSettingsStore, AFileLockedByAnotherProcessIsLeftAlone) {
    TempFolder folder;
    const std::string file = folder.File("settings.db");
    {
        auto store = SqliteSettingsStore::Open(file);
        store->SetInt("StageNumber", 5);
    }

    // Another process takes the file for itself and keeps it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The store above is closed by now, which matters because an SQLite connection must not be
    // carried across a fork.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // In exclusive locking mode SQLite keeps its file lock after the COMMIT. The UPDATE makes
        // it take the write lock, and setting value to itself leaves the saved 5 as it was.
        const int code = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                          "UPDATE settings SET value = value WHERE key = 'StageNumber'; COMMIT;",
                                      nullptr, nullptr, nullptr);
        const char status = code == SQLITE_OK ? 'L' : 'F';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &status, 1);
        // Keeps the process alive, and the lock with it, until the parent kills it.
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a holder that dies before reporting makes the read below
    // return 0 and fail the test, where otherwise it would wait forever.
    close(ready[1]);
    char status = 0;
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    close(ready[0]);
    ASSERT_EQ(status, 'L');

    {
        Engine::Log::Capture log;
        auto store = SqliteSettingsStore::Open(file);
        EXPECT_EQ(store->GetOpenStatus(), SettingsOpenStatus::Locked);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Settings file is locked by another process: " + file));
        // The session goes on in memory.
        store->SetInt("StageNumber", 9);
        EXPECT_EQ(store->GetInt("StageNumber"), 9);
        // The write after the failed opening must not log an error of its own.
        EXPECT_EQ(CountLevel(log, LogLevel::Error), 1u);
    }
    kill(holder, SIGKILL);
    // The lock ends with the process, so the file is opened again only after the holder is known
    // to be gone.
    waitpid(holder, nullptr, 0);

    // A locked file must not be taken for a damaged one and moved aside.
    EXPECT_FALSE(std::filesystem::exists(file + ".damaged-1"));
    auto store = SqliteSettingsStore::Open(file);
    EXPECT_EQ(store->GetOpenStatus(), SettingsOpenStatus::Opened);
    // Still 5: the 9 set while the file was locked lived in memory and went with that store.
    EXPECT_EQ(store->GetInt("StageNumber"), 5);
}

TEST(SqliteSettingsStore, AReadOnlyFolderServesTheSavedValuesAndKeepsChangesInMemory) {
    struct Case {
        const char* name;
        // Leaves the file in the folder (or not) before the folder becomes read-only.
        std::function<void(const std::string& file)> prepare;
        SettingsOpenStatus status;
        // What StageNumber must read as. In the case without a file this is 1, the fallback passed
        // to GetInt.
        int savedStage;
    };
    const std::vector<Case> cases = {
        {"closed cleanly",
         [](const std::string& file) { SqliteSettingsStore::Open(file)->SetInt("StageNumber", 6); },
         SettingsOpenStatus::ReadOnly, 6},
        // The last write is only in the write-ahead log the process left behind.
        {"after a kill",
         [](const std::string& file) {
             RunInChild([&](ChildChecks&) {
                 auto store = SqliteSettingsStore::Open(file);
                 store->SetInt("StageNumber", 7);
                 // Leaves without closing the store, so the 7 stays in the log and has to be read
                 // from there although the folder cannot be written.
                 _exit(0);
             });
         },
         SettingsOpenStatus::ReadOnly, 7},
        {"no file yet", [](const std::string&) {}, SettingsOpenStatus::Unavailable, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder.File("settings.db");
        c.prepare(file);
        // The files too: a user may write files it owns in a folder it cannot write.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            chmod(entry.path().c_str(), 0444);
        }
        // Without write permission on the folder, SQLite cannot create the log and index files it
        // keeps beside a database.
        chmod(folder.Path().c_str(), 0555);

        // The superuser is not held back by permission bits, so the checks run without privileges;
        // otherwise the folder would still be writable when the tests run as root.
        RunInChild(
            [&](ChildChecks& checks) {
                Engine::Log::Capture log;
                auto store = SqliteSettingsStore::Open(file);
                checks.Expect(store->GetOpenStatus() == c.status, "open status");
                checks.Expect(store->GetInt("StageNumber", 1) == c.savedStage, "saved stage");
                checks.Expect(log.Contains(LogLevel::Error, file), "error with the path");
                store->SetInt("StageNumber", 20);
                store->SetString("Note", "kept");
                checks.Expect(store->GetInt("StageNumber") == 20, "changed value served");
                checks.Expect(store->GetString("Note") == "kept", "new value served");
                // Two keys were changed, and both count as unsaved: the one that replaces a saved
                // value and the one that is new.
                checks.Expect(store->GetUnsavedCount() == 2, "unsaved count");
                checks.Expect(CountLevel(log, LogLevel::Error) == 1, "one error only");
            },
            /*asUnprivileged=*/true);

        // Permissions are given back first, so that the Open below is an ordinary one and shows
        // what the file itself holds.
        chmod(folder.Path().c_str(), 0755);
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            chmod(entry.path().c_str(), 0644);
        }
        auto store = SqliteSettingsStore::Open(file);
        // The 20 must not have reached the file: the saved 6 or 7 is still there, or the fallback
        // where no file existed.
        EXPECT_EQ(store->GetInt("StageNumber", 1), c.savedStage);
        EXPECT_FALSE(store->HasKey("Note"));
    }
}

TEST(SqliteSettingsStore, AFullDiskIsReportedOnceAndTheChangesAreSavedWhenThereIsRoomAgain) {
    TempFolder folder;
    const std::string file = folder.File("settings.db");
    constexpr int NoteCount = 40;
    RunInChild([&](ChildChecks& checks) {
        // A file size limit stands in for a full disk: writes past it fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        Engine::Log::Capture log;
        // Opened before the limit is lowered, so the trouble starts with the writes and not with
        // creating the file.
        auto store = SqliteSettingsStore::Open(file);
        checks.Expect(store->GetOpenStatus() == SettingsOpenStatus::Opened, "opened");
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        // Only the soft limit goes down. The hard limit stays, so the process may raise the soft
        // one again later without privileges.
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);

        // The notes alone hold 40 * 1500 = 60,000 bytes, and pages and the write-ahead log add to
        // that, so some writes hit the limit of 65,536 bytes per file.
        for (int i = 0; i < NoteCount; ++i) {
            store->SetString("Note" + std::to_string(i), std::string(1500, 'n'));
        }
        checks.Expect(store->GetUnsavedCount() > 0, "some changes could not be saved");
        // Many writes fail in a row, but the log gets one error for the whole stretch.
        checks.Expect(CountLevel(log, LogLevel::Error) == 1, "reported once");
        checks.Expect(log.Contains(LogLevel::Error, "Settings could not be saved to " + file), "error with the path");
        bool isEveryNoteServed = true;
        for (int i = 0; i < NoteCount; ++i) {
            isEveryNoteServed = isEveryNoteServed && store->GetString("Note" + std::to_string(i)).size() == 1500;
        }
        checks.Expect(isEveryNoteServed, "every value served from memory");

        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        // Raising the limit saves nothing by itself here; the test makes one more write and
        // expects the waiting notes to be saved along with it.
        store->SetInt("StageNumber", 3);
        checks.Expect(store->GetUnsavedCount() == 0, "everything saved once there is room");
        checks.Expect(log.Contains(LogLevel::Info, "Settings are saved to " + file + " again"), "recovery logged");
    });

    // Opened by the parent after the child is done, so the values can come from the file alone,
    // including the notes whose first write had failed.
    auto store = SqliteSettingsStore::Open(file);
    EXPECT_EQ(store->GetInt("StageNumber"), 3);
    for (int i = 0; i < NoteCount; ++i) {
        EXPECT_EQ(store->GetString("Note" + std::to_string(i)).size(), 1500u) << i;
    }
}

} // namespace
