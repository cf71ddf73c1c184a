// The one way into an SQLite file: what opening makes of every kind of file it may meet, and the
// small wrappers the stores build on.
#include "engine/storage/DamagedFiles.h"

#include "engine/storage/Storage.h"

#include "support/RawSqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Engine::Storage::Database;
using StorageTests::Damage;
using StorageTests::Then;
using Engine::Storage::OpenStatus;
using Engine::Storage::Statement;
using Engine::Storage::Transaction;
using Engine::Storage::ValueType;
using SettingsTests::ChildChecks;
using SettingsTests::ReadBytes;
using SettingsTests::RunInChild;
using SettingsTests::TempFolder;
using SettingsTests::WriteBytes;

using TestSupport::ExecRaw;

// Both statements have to change the file, so a connection that opened but can't write fails here.
// The test below calls it on databases that should take writes and prints the last error when it
// returns false.
bool Writes(Database& database) {
    return database.Exec("CREATE TABLE IF NOT EXISTS t (v)") && database.Exec("INSERT INTO t VALUES (1)");
}

// A database whose header is whole but whose later pages are not: only the integrity check
// catches it.
void WriteBrokenPages(const std::string& file) {
    // Two thousand rows of 100 digits come to 200,000 bytes of text, so the table spreads over
    // many pages. With journal_mode=DELETE the rows go into the main file, with no write-ahead
    // log, which is what lets ReadBytes pick them up.
    ExecRaw(file, "PRAGMA journal_mode=DELETE; CREATE TABLE t (v); "
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO t SELECT printf('%0100d', i) FROM n");
    std::string bytes = ReadBytes(file);
    // At SQLite's default page size of 4096 the second page starts at offset 4096. The damage
    // begins 100 bytes into it, at 4196, and hits every seventh byte from there on (4196, 4203,
    // 4210), so the first page with the file header and the schema stays whole.
    for (std::size_t i = 4096 + 100; i < bytes.size(); i += 7) {
        bytes[i] = static_cast<char>(0xA5);
    }
    WriteBytes(file, bytes);
}

// Runs one loop over the common cases and the ones added here. Each case gets fresh folders, has
// its damage made, is opened once and checked by its expected outcome, then has the link target
// checked, and is opened again unless it was to be left alone.
TEST(StorageOpen, EveryKindOfFileIsUsedMovedAsideOrLeftAlone) {
    // One guard covers the whole loop, so the sixty seconds are shared by all the cases together.
    const StorageTests::HangGuard guard;
    std::vector<Damage> cases = StorageTests::CommonDamages();
    const std::vector<Damage> more = {
        {"no file yet", [](const std::string&, const std::string&) {}, Then::Used},
        {"broken pages", [](const std::string& file, const std::string&) { WriteBrokenPages(file); },
         Then::MovedAside},
        // SQLite would create the file where the link leads.
        {"link to a file not there yet",
         [](const std::string& file, const std::string& outside) {
             // The target doesn't exist, so there are no bytes to compare and the case names no
             // target. What shows a write through the link is later.db turning up in the outside
             // folder, which is checked after the switch.
             fs::create_symlink(outside + "/later.db", file);
         },
         Then::MovedAside},
        // Relative, through a second link: still leads out.
        {"chain of links out",
         [](const std::string& file, const std::string& outside) {
             WriteBytes(outside + "/notes.txt", "a text of the user's\n");
             fs::create_symlink(outside + "/notes.txt", outside + "/hop");
             // A relative link is resolved from the folder that holds it: data/store.db leads to
             // outside/hop, and that leads to outside/notes.txt. Looking at the first link alone
             // gives the hop, not the file at the end, whose bytes are the ones compared.
             fs::create_symlink("../outside/hop", file);
         },
         Then::MovedAside, "notes.txt"},
        {"link in a loop",
         [](const std::string& file, const std::string&) {
             // store.db leads to store.db.loop, which leads back to store.db, so following the
             // links ends in an error rather than in a missing file.
             fs::create_symlink(fs::path(file).filename().string() + ".loop", file);
             fs::create_symlink(fs::path(file).filename(), file + ".loop");
         },
         Then::MovedAside},
        // The player's own arrangement inside the folder is written through.
        {"link within its folder",
         [](const std::string& file, const std::string&) {
             // The real file is a proper database next to the link. No target is named for this
             // case, because its bytes are expected to change when the store writes.
             ExecRaw(file + ".real", "CREATE TABLE kept (v)");
             fs::create_symlink(fs::path(file).filename().string() + ".real", file);
         },
         Then::Used},
        {"link to a folder below its own",
         [](const std::string& file, const std::string&) {
             fs::create_directories(file + ".d");
             // real.db isn't there yet, just like later.db above, but this link stays below the
             // data folder. A missing target is therefore no reason by itself to move a link
             // aside; where it leads decides.
             fs::create_symlink(fs::path(file).filename().string() + ".d/real.db", file);
         },
         Then::Used},
        // Named as if below, but climbing out.
        {"link climbing out through a folder below",
         [](const std::string& file, const std::string& outside) {
             // The folder has to exist, since the system walks the path step by step:
             // data/store.db.d, back to data, back to the root, then outside/notes.txt. Comparing
             // the start of the path as text would take it for a file below the data folder.
             fs::create_directories(file + ".d");
             WriteBytes(outside + "/notes.txt", "a text of the user's\n");
             fs::create_symlink(fs::path(file).filename().string() + ".d/../../outside/notes.txt", file);
         },
         Then::MovedAside, "notes.txt"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const StorageTests::DamageFolders folders;
        const std::string file = folders.Data("store.db");
        c.make(file, folders.Outside());
        const std::string target = folders.Target(c);
        // Read before the open, so that the comparison after it shows any write made through the
        // link.
        const std::string targetBytes = target.empty() ? "" : ReadBytes(target);
        // The overload taking an error code doesn't throw. The looped link can't be resolved, and
        // the plain overload would throw on it and end the test.
        std::error_code noFile;
        // A FIFO is not a regular file and so is not read here, where reading would block. For a
        // link this follows to the target, but the bytes are compared below just when the moved
        // entry is itself a regular file.
        const std::string fileBytes = fs::is_regular_file(file, noFile) ? ReadBytes(file) : "";

        Engine::Storage::OpenResult opened = Engine::Storage::Open(file);
        switch (c.then) {
        case Then::Used:
            EXPECT_EQ(opened.status, OpenStatus::Opened) << opened.error;
            ASSERT_NE(opened.database, nullptr);
            EXPECT_TRUE(Writes(*opened.database)) << opened.database->GetLastError();
            // An empty movedTo tells that the file was used where it was, with no rename behind
            // the caller's back.
            EXPECT_TRUE(opened.movedTo.empty());
            break;
        case Then::MovedAside:
            EXPECT_EQ(opened.status, OpenStatus::MovedAside) << opened.error;
            // The number is 1 in each case because the folders are new and hold no earlier damaged
            // file.
            EXPECT_EQ(opened.movedTo, file + ".damaged-1");
            EXPECT_FALSE(opened.error.empty());
            ASSERT_NE(opened.database, nullptr);
            EXPECT_TRUE(Writes(*opened.database)) << opened.database->GetLastError();
            EXPECT_FALSE(fs::is_symlink(file)) << "a new file of its own in its place";
            // Looks at the entry itself without following it. The moved link to later.db still
            // leads nowhere, so a plain exists on it would say false although the move was done.
            EXPECT_TRUE(fs::exists(fs::symlink_status(file + ".damaged-1")));
            // Moved links and FIFOs are left out: a link has no bytes of its own to compare, and
            // reading a FIFO would wait for a writer.
            if (fs::is_regular_file(fs::symlink_status(file + ".damaged-1"))) {
                EXPECT_TRUE(ReadBytes(file + ".damaged-1") == fileBytes) << "the damaged bytes kept for a look";
            }
            break;
        case Then::LeftAlone:
            EXPECT_EQ(opened.status, OpenStatus::Unavailable);
            EXPECT_EQ(opened.database, nullptr);
            EXPECT_FALSE(opened.error.empty());
            EXPECT_TRUE(fs::is_directory(file + "/inside"));
            break;
        }
        // Closes the database first, so that the checks below see the files after the store is
        // done and the second open stands for a later launch, not for another connection beside
        // this one.
        opened.database.reset();
        if (!target.empty()) {
            EXPECT_TRUE(ReadBytes(target) == targetBytes) << "the link's target is left as it was";
            EXPECT_FALSE(fs::exists(target + "-wal"));
        }
        // Checked in every case, though just one of them links to this name.
        EXPECT_FALSE(fs::exists(folders.Outside() + "/later.db"));
        // The next launch uses what this one left.
        if (c.then != Then::LeftAlone) {
            // Opened, not MovedAside, is expected even where the first open moved something: the
            // new file must be accepted as it stands, or each launch would set aside the one
            // before.
            Engine::Storage::OpenResult again = Engine::Storage::Open(file);
            EXPECT_EQ(again.status, OpenStatus::Opened) << again.error;
        }
    }
}

TEST(StorageOpen, ALinkOutOfItsFolderIsToldAsSuchNotAsDamage) {
    TempFolder folder;
    WriteBytes(folder.File("elsewhere.txt"), "text");
    fs::create_directories(folder.File("data"));
    const std::string file = folder.File("data/store.db");
    fs::create_symlink(folder.File("elsewhere.txt"), file);

    const Engine::Storage::OpenResult opened = Engine::Storage::Open(file);
    EXPECT_EQ(opened.why, Engine::Storage::NotOurs::LinkOutOfFolder);
    const std::string line = Engine::Storage::DescribeMovedAside("Store file", file, opened);
    // Searching backwards from position 0 can match at 0 alone, so this checks that the line
    // starts with the text. The next two checks look for the link's target and the new name
    // anywhere in it.
    EXPECT_EQ(line.rfind("Store file is a link out of its folder, not written through: " + file, 0), 0u) << line;
    EXPECT_NE(line.find(folder.File("elsewhere.txt")), std::string::npos) << line;
    EXPECT_NE(line.find("moved aside to " + file + ".damaged-1"), std::string::npos) << line;

    // A block of one repeated byte lacks the text SQLite files start with, so this is plain damage
    // with no link involved. The expected line stops at the opening bracket and leaves the wording
    // of the reason free.
    WriteBytes(folder.File("data/other.db"), std::string(4096, '\x11'));
    const Engine::Storage::OpenResult damaged = Engine::Storage::Open(folder.File("data/other.db"));
    EXPECT_EQ(damaged.why, Engine::Storage::NotOurs::Damaged);
    EXPECT_EQ(Engine::Storage::DescribeMovedAside("Store file", folder.File("data/other.db"), damaged)
                  .rfind("Store file is damaged: " + folder.File("data/other.db") + " (", 0),
              0u);
}

TEST(StorageOpen, ReadOnlyFileIsReadWhenAllowedAndNeverMoved) {
    TempFolder folder;
    const std::string file = folder.File("store.db");
    ExecRaw(file, "CREATE TABLE t (v); INSERT INTO t VALUES ('saved')");
    chmod(file.c_str(), 0444);
    // Without write permission on the folder an ordinary account can neither create a journal
    // there nor rename the file, so moving it aside is ruled out as well as writing to it.
    chmod(folder.Path().c_str(), 0555);
    RunInChild(
        [&](ChildChecks& checks) {
            Engine::Storage::OpenResult refused = Engine::Storage::Open(file);
            checks.Expect(refused.status == OpenStatus::Unavailable, "unavailable unless reading is allowed");
            checks.Expect(refused.database == nullptr, "no database");
            checks.Expect(!refused.error.empty(), "a reason");

            Engine::Storage::OpenResult read = Engine::Storage::Open(file, {.isReadingAllowed = true, .prepare = {}});
            checks.Expect(read.status == OpenStatus::ReadOnly, "read only");
            // The null test comes first here and in the checks below, so a failed open is reported
            // as failed checks instead of crashing the child.
            checks.Expect(read.database != nullptr && !read.database->IsWritable(), "told as not writable");
            std::string value;
            checks.Expect(read.database != nullptr && read.database->QueryText("SELECT v FROM t", value) &&
                              value == "saved",
                          "saved rows read");
            checks.Expect(read.database != nullptr && !read.database->Exec("INSERT INTO t VALUES (2)"),
                          "writes refused");
        },
        true);
    // An ordinary account can't delete entries from a folder it may not write to, so the
    // permission is given back before the folder is cleared.
    chmod(folder.Path().c_str(), 0755);
    EXPECT_FALSE(fs::exists(file + ".damaged-1"));
}

TEST(StorageOpen, AFileHeldByAnotherConnectionIsLockedAndLeftAlone) {
    TempFolder folder;
    const std::string file = folder.File("store.db");
    ExecRaw(file, "CREATE TABLE t (v)");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // The transaction is left open on purpose, which keeps the exclusive lock held while the store
    // tries to open the file.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    // Reading is allowed here, yet the outcome must be Locked and not ReadOnly: a file that is
    // busy for the moment is not to be treated as one that can't be written.
    const Engine::Storage::OpenResult opened = Engine::Storage::Open(file, {.isReadingAllowed = true, .prepare = {}});
    EXPECT_EQ(opened.status, OpenStatus::Locked) << opened.error;
    EXPECT_EQ(opened.database, nullptr);
    EXPECT_FALSE(fs::exists(file + ".damaged-1"));
    // Closing the connection rolls back its open transaction and releases the lock.
    sqlite3_close(holder);
}

TEST(StorageOpen, TheStoresOwnFirstStepsAreTheOpeningsLastAndRunAgainOnANewFile) {
    TempFolder folder;
    const std::string file = folder.File("store.db");
    // Any failure there but damage leaves the file where it is, with the reason.
    Engine::Storage::OpenOptions refusing;
    // The table is created, then the NULL breaks its constraint, so the step returns false on a
    // healthy file. SQLite's message names the NOT NULL constraint, which is how the test knows
    // that the reason reached the caller.
    refusing.prepare = [](Database& database) {
        return database.Exec("CREATE TABLE t (v NOT NULL); INSERT INTO t VALUES (NULL)");
    };
    const Engine::Storage::OpenResult refused = Engine::Storage::Open(file, refusing);
    EXPECT_EQ(refused.status, OpenStatus::Unavailable);
    EXPECT_EQ(refused.database, nullptr);
    EXPECT_NE(refused.error.find("NOT NULL"), std::string::npos) << refused.error;
    EXPECT_FALSE(fs::exists(file + ".damaged-1"));

    // A damaged file: the steps run on the new one.
    WriteBytes(file, std::string(4096, '\x33'));
    std::vector<bool> seenWritable;
    Engine::Storage::OpenOptions options;
    // Notes one entry per call. The expected list holds a single true, so the steps ran once, on a
    // writable database, and not on the damaged file first.
    options.prepare = [&](Database& database) {
        seenWritable.push_back(database.IsWritable());
        return database.Exec("CREATE TABLE IF NOT EXISTS t (v)");
    };
    const Engine::Storage::OpenResult opened = Engine::Storage::Open(file, options);
    EXPECT_EQ(opened.status, OpenStatus::MovedAside);
    EXPECT_EQ(seenWritable, std::vector<bool>{true});
    ASSERT_NE(opened.database, nullptr);
    EXPECT_EQ(opened.database->HasTable("t"), true);
    EXPECT_EQ(opened.database->HasTable("u"), false);
}

TEST(StorageOpenForReading, NothingIsCreatedChangedOrMoved) {
    TempFolder folder;
    const std::string file = folder.File("store.db");
    // Opening a missing file for writing would create it; for reading, it has to fail and leave
    // the folder empty.
    EXPECT_EQ(Engine::Storage::OpenForReading(file).status, OpenStatus::Unavailable);
    EXPECT_FALSE(fs::exists(file));

    WriteBytes(file, std::string(4096, '\x44'));
    const Engine::Storage::OpenResult damaged = Engine::Storage::OpenForReading(file);
    EXPECT_EQ(damaged.status, OpenStatus::Unavailable);
    EXPECT_FALSE(damaged.error.empty());
    EXPECT_EQ(ReadBytes(file), std::string(4096, '\x44'));
    EXPECT_FALSE(fs::exists(file + ".damaged-1"));

    fs::remove(file);
    // The file goes beside the temporary folder, since a link must lead out of the store's own
    // folder to count. It carries that folder's name to keep it apart from files of other runs.
    WriteBytes(folder.File("../outside-" + fs::path(folder.Path()).filename().string()), "text");
    const std::string outside = fs::weakly_canonical(folder.File("..")).string() + "/outside-" +
                                fs::path(folder.Path()).filename().string();
    fs::create_symlink(outside, file);
    const Engine::Storage::OpenResult link = Engine::Storage::OpenForReading(file);
    EXPECT_EQ(link.status, OpenStatus::Unavailable);
    EXPECT_TRUE(fs::is_symlink(file));
    // It lies outside the temporary folder, so it is removed by hand. The checks before it are
    // EXPECTs, which don't leave the test early, so this line is reached even when one fails.
    fs::remove(outside);

    // Removes the link itself. If it stayed, ExecRaw would follow it and create the database
    // outside.
    fs::remove(file);
    ExecRaw(file, "CREATE TABLE t (v); INSERT INTO t VALUES (3)");
    Engine::Storage::OpenResult read = Engine::Storage::OpenForReading(file);
    ASSERT_EQ(read.status, OpenStatus::ReadOnly) << read.error;
    std::string value;
    EXPECT_TRUE(read.database->QueryText("SELECT v FROM t", value));
    // The stored value is the integer 3; QueryText hands it over as text.
    EXPECT_EQ(value, "3");
    EXPECT_FALSE(read.database->IsWritable());
}

TEST(StorageStatement, ValuesGoInBoundAndComeOutWhole) {
    std::unique_ptr<Database> database = Database::OpenMemory();
    ASSERT_NE(database, nullptr);
    // Column v has no declared type, so SQLite converts nothing on the way in and the types read
    // back below are the ones that were bound.
    ASSERT_TRUE(database->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
    Statement insert = database->PrepareLasting("INSERT INTO t (v) VALUES (?1)");
    ASSERT_TRUE(insert);
    // The length 24 counts the 23 characters written, including the NUL after the a, plus the
    // literal's closing NUL. Code that stops at a NUL would return just "a", and SQL built by
    // pasting the text in would run the DROP.
    const std::string withNul("a\0b'); DROP TABLE t; --", 24);
    // SQLite refuses to bind to a statement that has been stepped and not reset, so these lines
    // also need Run to leave the statement ready for the next value.
    EXPECT_TRUE(insert.BindInt(1, INT64_MIN) && insert.Run());
    EXPECT_TRUE(insert.BindReal(1, 0.25) && insert.Run());
    EXPECT_TRUE(insert.BindText(1, withNul) && insert.Run());
    // A default string_view has a null data pointer, which SQLite would store as NULL if passed on
    // unchanged. The fourth entry of the types below expects Text, so empty text must stay apart
    // from NULL.
    EXPECT_TRUE(insert.BindText(1, std::string_view()) && insert.Run());
    EXPECT_TRUE(insert.BindNull(1) && insert.Run());
    EXPECT_EQ(database->GetLastInsertId(), 5);
    // Counts the rows of the latest insert, not of all five.
    EXPECT_EQ(database->GetChanges(), 1);
    // A parameter the SQL does not have.
    EXPECT_FALSE(insert.BindInt(2, 1));
    EXPECT_NE(database->GetLastError().find("range"), std::string::npos) << database->GetLastError();

    Statement select = database->Prepare("SELECT v FROM t ORDER BY id");
    ASSERT_TRUE(select);
    const ValueType types[] = {ValueType::Integer, ValueType::Real, ValueType::Text, ValueType::Text,
                               ValueType::Null};
    for (const ValueType type : types) {
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.GetType(0), type);
    }
    // Step returns false both at the end and on failure; IsDone tells the two apart, as the broken
    // statement further down shows.
    EXPECT_FALSE(select.Step());
    EXPECT_TRUE(select.IsDone());
    // Stepped again after its end, it starts over.
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetInt(0), INT64_MIN);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetReal(0), 0.25);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetText(0), withNul);
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetText(0), "");
    ASSERT_TRUE(select.Step());
    // The NULL row reads as empty text, the same as the row before it, so a caller that cares
    // about the difference has to ask GetType.
    EXPECT_EQ(select.GetText(0), "");

    // SQL that doesn't compile gives a statement that tests false. Stepping it must fail quietly,
    // and IsDone stays false so that the failure isn't taken for an empty result.
    Statement broken = database->Prepare("SELECT FROM nowhere");
    EXPECT_FALSE(broken);
    EXPECT_FALSE(broken.Step());
    EXPECT_FALSE(broken.IsDone());
    EXPECT_FALSE(database->GetLastError().empty());
}

TEST(StorageTransaction, AllOrNothing) {
    std::unique_ptr<Database> database = Database::OpenMemory();
    ASSERT_TRUE(database->Exec("CREATE TABLE t (v NOT NULL)"));
    std::string count;
    {
        Transaction transaction(*database);
        ASSERT_TRUE(transaction);
        EXPECT_TRUE(database->Exec("INSERT INTO t VALUES (1)"));
        // Left without a commit: rolled back.
    }
    ASSERT_TRUE(database->QueryText("SELECT count(*) FROM t", count));
    EXPECT_EQ(count, "0");
    {
        Transaction transaction(*database);
        EXPECT_TRUE(database->Exec("INSERT INTO t VALUES (1)"));
        // SQLite undoes just the statement that broke the constraint and keeps the transaction
        // open. The rows 1 and 2 on either side of it are committed, which gives the count of 2
        // below.
        EXPECT_FALSE(database->Exec("INSERT INTO t VALUES (NULL)"));
        EXPECT_EQ(database->GetLastFailure(), Engine::Storage::Failure::Refused);
        EXPECT_TRUE(database->Exec("INSERT INTO t VALUES (2)"));
        EXPECT_TRUE(transaction.Commit());
        EXPECT_FALSE(transaction.Commit()) << "once";
    }
    ASSERT_TRUE(database->QueryText("SELECT count(*) FROM t", count));
    EXPECT_EQ(count, "2");
    {
        Transaction outer(*database);
        // No transaction inside another.
        Transaction inner(*database);
        // SQLite refuses a BEGIN inside an open transaction, so the inner object tests false and
        // its Commit reports failure instead of committing the outer one's work.
        EXPECT_FALSE(inner);
        EXPECT_FALSE(inner.Commit());
    }
}

} // namespace
