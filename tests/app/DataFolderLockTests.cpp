// One game per data folder, whatever stands at the lock's place: a second holder is kept out
// while the first lives, a lock file that cannot be used is set right rather than given up on,
// and nothing is made where a link at the lock's place leads.
#include "app/DataFolderLock.h"

#include "engine/log/Log.h"

#include "support/SettingsTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using App::DataFolderLock;
using Outcome = DataFolderLock::Outcome;
using SettingsTests::ChildChecks;
using SettingsTests::RunInChild;
using SettingsTests::TempFolder;
using SettingsTests::WriteBytes;

TEST(DataFolderLock, ASecondHolderIsKeptOutWhateverStandsAtTheLocksPlace) {
    struct Case {
        const char* what;
        std::function<void(const std::string& lock, const std::string& outside)> make;
        // Moved aside to oddcard.lock.damaged-1 for a new one.
        bool isMovedAside;
    };
    const Case cases[] = {
        {"no lock file yet", [](const std::string&, const std::string&) {}, false},
        {"an earlier launch's lock file", [](const std::string& lock, const std::string&) { WriteBytes(lock, ""); }, false},
        {"a folder", [](const std::string& lock, const std::string&) { fs::create_directories(lock + "/inside"); }, true},
        {"a FIFO", [](const std::string& lock, const std::string&) { ::mkfifo(lock.c_str(), 0644); }, true},
        // Opened through, the lock would make its file where the link leads.
        {"a link to nothing yet",
         [](const std::string& lock, const std::string& outside) { fs::create_symlink(outside + "/made.lock", lock); }, true},
        {"a link to a file of the user's",
         [](const std::string& lock, const std::string& outside) {
             WriteBytes(outside + "/notes.txt", "the user's own\n");
             fs::create_symlink(outside + "/notes.txt", lock);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        const std::string dataDir = root.File("data");
        fs::create_directories(dataDir);
        fs::create_directories(root.File("outside"));
        const std::string lock = dataDir + "/" + DataFolderLock::FileName;
        c.make(lock, root.File("outside"));

        Engine::Log::Capture log;
        DataFolderLock first;
        ASSERT_EQ(first.Take(dataDir), Outcome::Held) << first.Error();
        EXPECT_EQ(fs::exists(fs::symlink_status(lock + ".damaged-1")), c.isMovedAside);
        EXPECT_EQ(log.Contains(Engine::LogLevel::Warning, "moved aside to " + lock + ".damaged-1; a new one is taken"),
                  c.isMovedAside);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << "a lock file of the game's own";
        // flock belongs to an open of the file: a second open, here in this process, is another game.
        DataFolderLock second;
        EXPECT_EQ(second.Take(dataDir), Outcome::InUse);
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock + ".damaged-2"))) << "a held lock is never moved aside";
        EXPECT_FALSE(fs::exists(root.File("outside/made.lock"))) << "nothing made where a link leads";
        if (fs::exists(root.File("outside/notes.txt"))) {
            EXPECT_EQ(SettingsTests::ReadBytes(root.File("outside/notes.txt")), "the user's own\n");
        }
    }
}

// The lock file may be one this account cannot open (mode 000, another user's). Before, the
// game then played on with a warning and a second launch beside it did too, each writing its
// own copy of the settings over the other's.
TEST(DataFolderLock, ALockFileThisAccountCannotOpenStillKeepsASecondGameOut) {
    TempFolder root;
    const std::string dataDir = root.File("data");
    fs::create_directories(dataDir);
    // The folder is the other account's to write, as its own data folder would be.
    ::chmod(dataDir.c_str(), 0777);
    const std::string lock = dataDir + "/" + DataFolderLock::FileName;
    WriteBytes(lock, "");
    ::chmod(lock.c_str(), 0);
    RunInChild(
        [&](ChildChecks& checks) {
            DataFolderLock first;
            checks.Expect(first.Take(dataDir) == Outcome::Held, "the first launch holds the folder: " + first.Error());
            DataFolderLock second;
            checks.Expect(second.Take(dataDir) == Outcome::InUse, "the second launch is kept out");
        },
        true);
}

// With no lock at all to be had, the folder is not shared: the launch is refused, with why.
TEST(DataFolderLock, AFolderThatCannotBeLockedIsRefusedNotShared) {
    TempFolder root;
    const std::string dataDir = root.File("data");
    fs::create_directories(dataDir);
    ::chmod(dataDir.c_str(), 0);
    RunInChild(
        [&](ChildChecks& checks) {
            DataFolderLock lock;
            checks.Expect(lock.Take(dataDir) == Outcome::Refused, "refused");
            checks.Expect(lock.Error().find("cannot lock the data folder " + dataDir) == 0, "says why: " + lock.Error());
        },
        true);
    ::chmod(dataDir.c_str(), 0755);
}

} // namespace
