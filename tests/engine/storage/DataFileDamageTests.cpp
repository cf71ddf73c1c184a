// Every store the game keeps in the data folder, each given every kind of bad file it may find
// there: they share one way of opening, so they must all come out of it the same way.
#include "engine/storage/DamagedFiles.h"

#include "backends/sdl/WindowPlacement.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "sdk/analytics/DesktopAnalytics.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"
#include "sdk/reward/DesktopReward.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SettingsTests::ChildChecks;
using SettingsTests::ReadBytes;
using SettingsTests::RunInChild;
using SettingsTests::TempFolder;
using SettingsTests::WriteBytes;
using StorageTests::Damage;
using StorageTests::Then;

// One store as a launch of the game uses it: opened on the file, given the launch's value, and
// closed. True when the launch's value (and so every earlier one) can be read back by the
// next launch.
struct StoreKind {
    const char* file;
    // The store's own name in its log lines.
    const char* label;
    std::function<void(const std::string& file, int launch)> play;
    std::function<bool(const std::string& file, int launch)> isKept;
};

// Whatever the level: a store whose file holds nothing worth keeping only warns.
bool IsLogged(const Engine::Log::Capture& log, const std::string& text) {
    return log.Contains(Engine::LogLevel::Error, text) || log.Contains(Engine::LogLevel::Warning, text);
}

int CountRows(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::string ActionCode(int launch) { return "LAUNCH_" + std::string(8, 'A') + std::to_string(launch % 10); }

Backends::ScreenRect WindowAt(int launch) { return {.position = {launch * 10, launch * 20}, .size = {540, 960}}; }

// Nothing to fetch: only the kept values.
Sdk::RemoteConfig::DesktopRemoteConfigOptions CacheOnly(const std::string& file) {
    Sdk::RemoteConfig::DesktopRemoteConfigOptions options;
    options.storePath = file;
    return options;
}

const std::vector<StoreKind>& Stores() {
    static const std::vector<StoreKind> stores = {
        {"settings.db", "Settings file",
         [](const std::string& file, int launch) { Engine::SqliteSettingsStore::Open(file)->SetInt("Launch", launch); },
         [](const std::string& file, int launch) {
             return Engine::SqliteSettingsStore::Open(file)->GetInt("Launch") == launch;
         }},
        {"reward.db", "Points ledger",
         [](const std::string& file, int launch) {
             Sdk::Reward::DesktopReward::Open(file)->ReportAction(ActionCode(launch));
         },
         [](const std::string& file, int launch) {
             const auto items = Sdk::Reward::DesktopReward::Open(file)->GetUnclaimedItems();
             return !items.empty() && items.back().actionCode == ActionCode(launch);
         }},
        {"analytics.db", "Analytics file",
         [](const std::string& file, int launch) {
             Sdk::Analytics::DesktopAnalytics::Open(file)->LogEvent("Launch" + std::to_string(launch));
         },
         [](const std::string& file, int launch) {
             return CountRows(file, "SELECT count(*) FROM analytics_events WHERE name = 'Launch" +
                                        std::to_string(launch) + "'") == 1;
         }},
        {"remoteconfig.db", "Remote config store",
         [](const std::string& file, int launch) {
             Sdk::RemoteConfig::DesktopRemoteConfig config(CacheOnly(file));
             config.Activate({{"Launch", std::to_string(launch)}});
         },
         [](const std::string& file, int launch) {
             const Sdk::RemoteConfig::DesktopRemoteConfig config(CacheOnly(file));
             return config.GetString("Launch") == std::to_string(launch);
         }},
        {"window.db", "Window place file",
         [](const std::string& file, int launch) {
             const Backends::WindowPlacementStore store(file);
             store.Load();
             store.Save(WindowAt(launch));
         },
         [](const std::string& file, int launch) {
             return Backends::WindowPlacementStore(file).Load() == WindowAt(launch);
         }},
    };
    return stores;
}

constexpr const char* kLinkText = " is a link out of its folder, not written through: ";

TEST(DataFileDamage, EveryStoreMovesAsideWhatIsNotItsToUseAndStoresAgain) {
    const StorageTests::HangGuard guard;
    for (const StoreKind& store : Stores()) {
        for (const Damage& damage : StorageTests::CommonDamages()) {
            SCOPED_TRACE(std::string(store.file) + ", " + damage.name);
            const StorageTests::DamageFolders folders;
            const std::string file = folders.Data(store.file);
            damage.make(file, folders.Outside());
            const std::string target = folders.Target(damage);
            const std::string targetBytes = target.empty() ? "" : ReadBytes(target);

            Engine::Log::Capture log;
            store.play(file, 1);
            const bool isMovedAside = fs::exists(fs::symlink_status(file + ".damaged-1"));
            switch (damage.then) {
            case Then::Used:
                EXPECT_TRUE(store.isKept(file, 1));
                EXPECT_FALSE(isMovedAside);
                break;
            case Then::MovedAside: {
                EXPECT_TRUE(isMovedAside);
                const std::string why = *damage.told != '\0' ? damage.told : target.empty() ? " is damaged: " : kLinkText;
                EXPECT_TRUE(IsLogged(log, store.label + why + file));
                EXPECT_TRUE(store.isKept(file, 1)) << "this launch keeps its value";
                break;
            }
            case Then::LeftAlone:
                EXPECT_FALSE(isMovedAside);
                EXPECT_FALSE(store.isKept(file, 1));
                EXPECT_TRUE(fs::is_directory(file + "/inside"));
                EXPECT_TRUE(IsLogged(log, file));
                break;
            }
            if (!target.empty()) {
                EXPECT_TRUE(ReadBytes(target) == targetBytes) << "the link's target is left as it was";
                EXPECT_FALSE(fs::exists(target + "-wal"));
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file + ".damaged-1"))) << "the link itself moved";
            }
            // Every later launch finds a file of its own and keeps its value.
            if (damage.then != Then::LeftAlone) {
                log.Clear();
                store.play(file, 2);
                EXPECT_TRUE(store.isKept(file, 2));
                EXPECT_FALSE(fs::exists(file + ".damaged-2"));
                EXPECT_FALSE(IsLogged(log, file)) << "nothing more to tell";
            }
        }
    }
}

TEST(DataFileDamage, AReadOnlyFileIsLeftAsItWasAndTheGamePlaysOn) {
    for (const StoreKind& store : Stores()) {
        SCOPED_TRACE(store.file);
        TempFolder folder;
        const std::string file = folder.File(store.file);
        store.play(file, 1);
        ASSERT_TRUE(store.isKept(file, 1));
        // Closed cleanly: everything is in the file itself.
        const std::string bytes = ReadBytes(file);
        chmod(file.c_str(), 0444);
        chmod(folder.Path().c_str(), 0555);
        RunInChild(
            [&](ChildChecks& checks) {
                Engine::Log::Capture log;
                store.play(file, 2);
                checks.Expect(IsLogged(log, file), "logged with the file's name");
                checks.Expect(!store.isKept(file, 2), "nothing written");
            },
            true);
        chmod(folder.Path().c_str(), 0755);
        EXPECT_TRUE(ReadBytes(file) == bytes);
        EXPECT_FALSE(fs::exists(file + ".damaged-1"));
        // Writable again before it is looked into: a store that must write (the points ledger)
        // would refuse the file as it was, for any account but root.
        chmod(file.c_str(), 0644);
        EXPECT_TRUE(store.isKept(file, 1)) << "the earlier launch's value is still there";
    }
}

} // namespace
