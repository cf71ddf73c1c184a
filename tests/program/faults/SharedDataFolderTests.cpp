// Two launches on one data folder. Each process keeps its own copy of the settings and writes
// it through, so a second game on the folder would overwrite what the first saved: the second
// launch is refused at start (status 3, one line saying why) and the first plays on untouched.
// A game that was killed never keeps the next launch out.
//
// Seen to fail with the lock not taken: both launches of the pair reported 15 clears and the
// file kept 15; the launch beside a running game played instead of ending with status 3.
#include "program/faults/ProgramProcess.h"

#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FaultTests::CaseFolder;
using FaultTests::CountOf;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;
using nlohmann::json;

constexpr auto Patience = 120s;
constexpr int InUseStatus = 3;

const char* const NoAppOpenAdvert = R"({"appOpen": {"fillRate": 0}})";

struct Launch {
    int status = -1;
    std::vector<std::string> output;
    std::string errors;
};

Launch RunToEnd(const std::vector<std::string>& arguments, const fs::path& errorFile) {
    ProgramProcess program(arguments, errorFile);
    program.CloseInput();
    Launch launch;
    launch.output = program.ReadAllLines(Patience);
    launch.status = program.Wait(Patience).value_or(-1);
    launch.errors = ReadFile(errorFile);
    return launch;
}

std::string InUseMessage(const std::string& shownDataDir) {
    return "the data folder " + shownDataDir + " is in use by another running game";
}
std::string InUseMessage(const fs::path& dataDir) { return InUseMessage(dataDir.string()); }

// Holds the folder as a running game does: started, answering a script, not yet ended.
std::unique_ptr<ProgramProcess> HoldFolder(const fs::path& dataDir, const fs::path& errorFile) {
    auto holder = std::make_unique<ProgramProcess>(
        std::vector<std::string>{"--headless", "--ads", NoAppOpenAdvert, "--data-dir", dataDir.string(), "--script", "-"},
        errorFile);
    holder->Send(R"({"waitFor": "TitlePresenter/startButton", "timeout": 30})");
    const auto answer = holder->ReadAnswer(Patience);
    EXPECT_TRUE(answer && (*answer)["ok"] == true) << ReadFile(errorFile);
    return holder;
}

int SavedInt(const fs::path& dataDir, const std::string& key) {
    return Engine::SqliteSettingsStore::Open((dataDir / "settings.db").string())->GetInt(key, 0);
}

int SavedListLength(const fs::path& dataDir, const std::string& key) {
    const json list = json::parse(
        Engine::SqliteSettingsStore::Open((dataDir / "settings.db").string())->GetString(key, ""), nullptr, false);
    return list.is_object() && list.contains("target") ? static_cast<int>(list["target"].size()) : 0;
}

TEST(ProgramSharedDataFolder, ALaunchBesideARunningGameIsRefusedAndTheRunningOneLosesNothing) {
    const fs::path folder = CaseFolder("shared-folder");
    const fs::path dataDir = folder / "data";
    std::unique_ptr<ProgramProcess> holder = HoldFolder(dataDir, folder / "holder.txt");

    // Each kind of launch: a script, the bot, a window (refused before any window is opened).
    const std::vector<std::vector<std::string>> others = {
        {"--headless", "--script", "-"},
        {"--headless", "--autoplay", "--runs", "3"},
        {"--autoplay", "--quit-after", "5"},
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        SCOPED_TRACE(others[i][1]);
        std::vector<std::string> arguments = others[i];
        arguments.insert(arguments.end(), {"--data-dir", dataDir.string()});
        const Launch second = RunToEnd(arguments, folder / ("second-" + std::to_string(i) + ".txt"));
        EXPECT_EQ(second.status, InUseStatus) << second.errors;
        EXPECT_EQ(CountOf(second.errors, InUseMessage(dataDir)), 1) << second.errors;
        EXPECT_TRUE(second.output.empty()) << "nothing reported as played";
    }

    // The running game plays on and keeps what it saves.
    holder->Send(R"({"setPref": {"TotalClearCount": 41}})");
    holder->Send(R"({"quit": true})");
    holder->CloseInput();
    holder->ReadAllLines(Patience);
    EXPECT_EQ(holder->Wait(Patience), 0);
    EXPECT_EQ(SavedInt(dataDir, "TotalClearCount"), 41);
    EXPECT_EQ(CountOf(ReadFile(dataDir / "oddcard.log"), InUseMessage(dataDir)), 3) << "each refusal in the log";

    // Once it has ended, the folder is free again; and a killed game frees it too.
    holder = HoldFolder(dataDir, folder / "killed.txt");
    holder->Kill();
    ASSERT_TRUE(holder->Wait(Patience).has_value());
    const Launch after = RunToEnd({"--headless", "--ads", NoAppOpenAdvert, "--data-dir", dataDir.string(), "--quit-after", "3"},
                                  folder / "after-kill.txt");
    EXPECT_EQ(after.status, 0) << after.errors;
    EXPECT_EQ(CountOf(after.errors, "in use by another running game"), 0) << after.errors;
}

// A lock file that cannot be opened (here a folder in its place) is no reason to share the
// folder. Before, both launches played, with a warning each, each saving over the other.
TEST(ProgramSharedDataFolder, ALockFileThatCannotBeOpenedStillKeepsTheSecondLaunchOut) {
    const fs::path folder = CaseFolder("shared-folder-broken-lock");
    const fs::path dataDir = folder / "data";
    fs::create_directories(dataDir / "oddcard.lock" / "inside");
    std::unique_ptr<ProgramProcess> holder = HoldFolder(dataDir, folder / "holder.txt");
    EXPECT_NE(ReadFile(folder / "holder.txt").find("moved aside to " + (dataDir / "oddcard.lock.damaged-1").string()),
              std::string::npos)
        << ReadFile(folder / "holder.txt");
    const Launch second = RunToEnd({"--headless", "--script", "-", "--data-dir", dataDir.string()}, folder / "second.txt");
    EXPECT_EQ(second.status, InUseStatus) << second.errors;
    EXPECT_EQ(CountOf(second.errors, InUseMessage(dataDir)), 1) << second.errors;
    EXPECT_TRUE(fs::is_directory(dataDir / "oddcard.lock.damaged-1" / "inside")) << "kept as it was, aside";
    holder->Send(R"({"quit": true})");
    holder->CloseInput();
    holder->ReadAllLines(Patience);
    EXPECT_EQ(holder->Wait(Patience), 0);
}

// The folder's name comes from the command line: a line break or a terminal escape in it
// reaches the log and standard error escaped, never as a line or a control sequence of its own.
TEST(ProgramSharedDataFolder, TheRefusalNamesAnOddFolderEscaped) {
    const fs::path folder = CaseFolder("shared-folder-odd-name");
    const fs::path dataDir = folder / "odd\nname\x1b[2J";
    std::unique_ptr<ProgramProcess> holder = HoldFolder(dataDir, folder / "holder.txt");
    const Launch second = RunToEnd({"--headless", "--script", "-", "--data-dir", dataDir.string()}, folder / "second.txt");
    EXPECT_EQ(second.status, InUseStatus) << second.errors;
    const std::string shown = (folder / "odd\\nname\\x1b[2J").string();
    EXPECT_EQ(CountOf(second.errors, InUseMessage(shown)), 1) << second.errors;
    EXPECT_EQ(second.errors.find('\x1b'), std::string::npos) << second.errors;
    holder->Send(R"({"quit": true})");
    holder->CloseInput();
    holder->ReadAllLines(Patience);
    EXPECT_EQ(holder->Wait(Patience), 0);
}

// Two bots started at once on one folder: whichever order they come in, every clear a launch
// reports is in the file, and every finished run among the best rates.
TEST(ProgramSharedDataFolder, TwoBotsAtOnceLoseNoReportedClear) {
    const fs::path folder = CaseFolder("shared-folder-pair");
    const fs::path dataDir = folder / "data";
    const fs::path config = folder / "five-stages.json";
    std::ofstream(config) << R"({"AndroidTotalStage": 5})";
    const auto launch = [&](int which) {
        return std::async(std::launch::async, [&, which] {
            return RunToEnd({"--headless", "--autoplay", "--runs", "3", "--data-dir", dataDir.string(), "--config-url",
                             "file://" + config.string()},
                            folder / ("bot-" + std::to_string(which) + ".txt"));
        });
    };
    auto first = launch(0);
    auto second = launch(1);
    int reportedClears = 0;
    int finishedRuns = 0;
    int refused = 0;
    for (const Launch& bot : {first.get(), second.get()}) {
        if (bot.status == InUseStatus) {
            ++refused;
            EXPECT_EQ(CountOf(bot.errors, InUseMessage(dataDir)), 1) << bot.errors;
            EXPECT_TRUE(bot.output.empty());
            continue;
        }
        ASSERT_EQ(bot.status, 0) << bot.errors;
        ASSERT_FALSE(bot.output.empty());
        const json summary = json::parse(bot.output.back());
        ASSERT_EQ(summary["ok"], true) << bot.output.back();
        reportedClears += summary["stages"].get<int>();
        finishedRuns += summary["runs"].get<int>();
    }
    EXPECT_LE(refused, 1);
    EXPECT_EQ(finishedRuns, 3 * (2 - refused));
    EXPECT_EQ(SavedInt(dataDir, "TotalClearCount"), reportedClears);
    EXPECT_EQ(SavedListLength(dataDir, "CorrectRanking"), finishedRuns);
}

} // namespace
