// A writer process is killed (SIGKILL) at many points; every write it saw return must be in the
// file afterwards, with its value.
#include "support/SettingsTestSupport.h"

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

using Engine::MemorySettingsStore;
using Engine::SettingsStore;
using Engine::SqliteSettingsStore;

constexpr int Slots = 16;

// Write number `i` of a round: each slot in turn, cycling through every kind of change, so a
// key changes its type and is deleted along the way.
void ApplyWrite(SettingsStore& store, int round, int i) {
    const std::string key = "round" + std::to_string(round) + ".slot" + std::to_string(i % Slots);
    switch ((i / Slots + i) % 4) {
    case 0: store.SetInt(key, i); break;
    case 1: store.SetFloat(key, static_cast<float>(i) + 0.5f); break;
    case 2: store.SetString(key, "value " + std::to_string(i)); break;
    default: store.DeleteKey(key); break;
    }
}

using Values = std::map<std::string, Engine::SettingsValue, std::less<>>;

std::string FirstDifference(const Values& found, const Values& expected) {
    for (const auto& [key, value] : expected) {
        const auto match = found.find(key);
        if (match == found.end()) {
            return "missing " + key;
        }
        if (match->second != value) {
            return "other value in " + key;
        }
    }
    for (const auto& entry : found) {
        if (expected.find(entry.first) == expected.end()) {
            return "unexpected " + entry.first;
        }
    }
    return "no difference";
}

// Forks a writer that reports the number of each write once it has returned, kills it after
// `killAfter` reports, and gives the number of writes reported before it died.
int WriteUntilKilled(const std::string& file, int round, int killAfter) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return 0;
    }
    const pid_t writer = fork();
    if (writer < 0) {
        ADD_FAILURE() << "fork";
        return 0;
    }
    if (writer == 0) {
        close(fds[0]);
        auto store = SqliteSettingsStore::Open(file);
        for (std::int32_t i = 0; i < 1'000'000; ++i) {
            ApplyWrite(*store, round, i);
            if (::write(fds[1], &i, sizeof i) != sizeof i) {
                _exit(1);
            }
        }
        _exit(0);
    }
    close(fds[1]);
    int reported = 0;
    auto readReport = [&] {
        std::int32_t number = -1;
        std::size_t got = 0;
        while (got < sizeof number) {
            const ssize_t count = ::read(fds[0], reinterpret_cast<char*>(&number) + got, sizeof number - got);
            if (count <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(count);
        }
        EXPECT_EQ(number, reported);
        ++reported;
        return true;
    };
    while (reported < killAfter && readReport()) {
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    // Reports written before the kill landed are still in the pipe.
    while (readReport()) {
    }
    close(fds[0]);
    return reported;
}

TEST(SqliteSettingsStoreKill, EveryWriteThatReturnedSurvivesAKill) {
    SettingsTests::TempFolder folder;
    const std::string file = folder.File("settings.db");
    std::mt19937 random(20240611);
    // What the file must hold: every earlier round, as it ended.
    MemorySettingsStore saved;

    for (int round = 0; round < 40; ++round) {
        // Zero kills the writer while it may still be opening (and recovering) the file.
        const int killAfter = static_cast<int>(random() % 300);
        const int reported = WriteUntilKilled(file, round, killAfter);

        // The write after the last report may have finished too; nothing later can have started.
        MemorySettingsStore returned = saved;
        for (int i = 0; i < reported; ++i) {
            ApplyWrite(returned, round, i);
        }
        MemorySettingsStore oneMore = returned;
        ApplyWrite(oneMore, round, reported);

        Engine::Log::Capture log;
        auto store = SqliteSettingsStore::Open(file);
        ASSERT_EQ(store->GetOpenStatus(), Engine::SettingsOpenStatus::Opened) << "round " << round;
        ASSERT_TRUE(store->GetAll() == returned.GetAll() || store->GetAll() == oneMore.GetAll())
            << "round " << round << ": killed after " << reported << " reported writes; "
            << FirstDifference(store->GetAll(), returned.GetAll());
        EXPECT_TRUE(log.Entries().empty());
        saved = store->GetAll() == returned.GetAll() ? returned : oneMore;
    }
}

} // namespace
