// Saved progress against what happens to a real player's files: the program killed in the
// middle of a run (and of its settings writes), its settings file cut short, overwritten with
// junk or held by another process, its folder read-only and its disk full. Each time the game
// must keep every write it had finished, say what went wrong in its log, and play on.
//
// Seen to fail with their fault put back (by hand, not committed):
// - the kill test, with SqliteSettingsStore::Save writing only every 50th change (a buffered
//   store): markers the script saw answered were missing from the file;
// - the damaged-file cases, with the damaged file deleted instead of moved aside: no copy of
//   the damaged bytes was left;
// - the full-disk case, with the failure reported at every write: 56 errors instead of one.
#include "program/faults/ProgramProcess.h"

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Engine::SettingsOpenStatus;
using Engine::SqliteSettingsStore;
using FaultTests::CaseFolder;
using FaultTests::ChildLimits;
using FaultTests::CountOf;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;
using nlohmann::json;

// A program run ends well before this, even in the sanitized build.
constexpr auto Patience = 120s;

// No app-open advert over the title: these sessions are about the saved files, and their
// scripts press the title's start at once.
const char* const NoAppOpenAdvert = R"({"appOpen": {"fillRate": 0}})";

std::vector<std::string> Arguments(const fs::path& dataDir, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--headless", "--ads", NoAppOpenAdvert, "--data-dir", dataDir.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The values a settings file holds, read the way the next launch reads them.
struct SavedFile {
    SettingsOpenStatus status;
    std::map<std::string, Engine::SettingsValue, std::less<>> values;
    std::vector<std::string> log;
};

SavedFile ReadSaved(const fs::path& file) {
    Engine::Log::Capture log;
    auto store = SqliteSettingsStore::Open(file.string());
    SavedFile saved{store->GetOpenStatus(), store->GetAll(), {}};
    for (const Engine::LogEntry& entry : log.Entries()) {
        saved.log.push_back(entry.text);
    }
    return saved;
}

int IntOf(const SavedFile& saved, const std::string& key, int fallback) {
    const auto found = saved.values.find(key);
    return found != saved.values.end() && std::holds_alternative<int>(found->second) ? std::get<int>(found->second)
                                                                                    : fallback;
}

// The number of entries of a saved list (its text as the game writes it).
int ListLength(const SavedFile& saved, const std::string& key) {
    const auto found = saved.values.find(key);
    if (found == saved.values.end()) {
        return 0;
    }
    const json list = json::parse(std::get<std::string>(found->second), nullptr, false);
    return list.is_object() && list.contains("target") ? static_cast<int>(list["target"].size()) : -1;
}

// Sends one script line and waits for its answer; nothing when the program is gone.
std::optional<json> Ask(ProgramProcess& program, const std::string& line) {
    if (!program.Send(line)) {
        return std::nullopt;
    }
    return program.ReadAnswer(Patience);
}

TEST(ProgramKill, EveryWriteThatReturnedIsThereAndTheRunGoesOn) {
    const fs::path dataDir = CaseFolder("kill");
    const fs::path settings = dataDir / "settings.db";
    std::mt19937 random(6021);
    // Every marker the script saw answered, over all rounds: they must all be in the file.
    std::map<std::string, int> answeredMarkers;
    int lastAnsweredClears = 0;
    int lastAnsweredStage = 1;
    int stageAtFirstKill = 0;

    constexpr int Rounds = 14;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The bot plays the run on; the script between its frames writes markers and reads the
        // game's own counters, each answer telling that a write (the game's or the script's) has
        // returned.
        ProgramProcess program(Arguments(dataDir, {"--seed", std::to_string(round + 1), "--autoplay", "--runs", "1",
                                                   "--miss-rate", "0.3", "--script", "-"}),
                               dataDir / ("stderr-" + std::to_string(round) + ".txt"));
        // Anything from "at once" (the file may still be opening) to well into the run.
        const int killAfter = round == 0 ? 0 : static_cast<int>(random() % 400);
        for (int i = 0; i < killAfter; ++i) {
            const std::string key = "FaultMarker" + std::to_string(round) + "_" + std::to_string(i % 37);
            const int value = round * 1000 + i;
            const auto written = Ask(program, R"({"setPref": {")" + key + R"(": )" + std::to_string(value) + "}}");
            ASSERT_TRUE(written && (*written)["ok"] == true) << (written ? written->dump() : "no answer");
            answeredMarkers[key] = value;
            if (i % 10 == 9) {
                const auto clears = Ask(program, R"({"pref": "TotalClearCount"})");
                const auto stage = Ask(program, R"({"pref": "StageNumber"})");
                ASSERT_TRUE(clears && stage);
                lastAnsweredClears = (*clears)["value"].is_number() ? (*clears)["value"].get<int>() : 0;
                lastAnsweredStage = (*stage)["value"].is_number() ? (*stage)["value"].get<int>() : 1;
            }
        }
        // One more write in flight, and the kill a random moment later: often in the middle of
        // a settings write, the script's or the game's.
        program.Send(R"({"setPref": {"FaultInFlight": )" + std::to_string(round) + "}}");
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        program.Kill();
        ASSERT_TRUE(program.Wait(Patience).has_value());

        const SavedFile saved = ReadSaved(settings);
        ASSERT_EQ(saved.status, SettingsOpenStatus::Opened) << "the file after a kill is whole and writable";
        EXPECT_TRUE(saved.log.empty()) << saved.log.front();
        for (const auto& [key, value] : answeredMarkers) {
            ASSERT_EQ(IntOf(saved, key, -1), value) << key << ": a write that had returned was lost";
        }
        // The game's own writes that the script saw.
        EXPECT_GE(IntOf(saved, "TotalClearCount", 0), lastAnsweredClears);
        const int stage = IntOf(saved, "StageNumber", 1);
        EXPECT_GE(stage, lastAnsweredStage);
        // The first answers of every stage of the run, one a stage, the current one perhaps
        // already given: the counters were written together, not half.
        const int answers = ListLength(saved, "CorrectCount");
        EXPECT_TRUE(answers == stage - 1 || answers == stage) << answers << " answers at stage " << stage;
        if (round == 1) {
            stageAtFirstKill = stage;
        }
    }
    // The launches after the kills continued the run (the bot answers the title's continue
    // question by continuing) instead of starting it over.
    EXPECT_GT(IntOf(ReadSaved(settings), "StageNumber", 1), stageAtFirstKill);
    EXPECT_FALSE(fs::exists(dataDir / "settings.db.damaged-1"));
}

// A settings file from an earlier session, with enough rows to span several pages.
void WriteEarlierSession(const fs::path& file) {
    auto store = SqliteSettingsStore::Open(file.string());
    store->SetInt("StageNumber", 12);
    store->SetInt("TotalClearCount", 40);
    for (int i = 0; i < 200; ++i) {
        store->SetString("Filler" + std::to_string(i), std::string(100, 'f'));
    }
}

// The program started on a data folder, run by a short script: up to the title, a change
// saved, the run started. Gives the answers and standard error.
struct Session {
    std::vector<json> answers;
    std::string errors;
    std::optional<int> status;
};

const char* const PlayAndSave = R"({"waitFor": "TitlePresenter/startButton", "timeout": 30}
{"pref": "StageNumber"}
{"setPref": {"TotalClearCount": 77}}
{"pref": "TotalClearCount"}
{"press": "TitlePresenter/startButton"}
{"waitFor": "SelectPresenter/howToOkButton", "timeout": 10}
{"press": "SelectPresenter/howToOkButton"}
{"waitFor": "ConfirmPresenter/missPopup", "timeout": 10}
{"quit": true}
)";

// With a run to continue: the title's start asks, and the answer is yes.
const char* const ContinueAndSave = R"({"waitFor": "TitlePresenter/startButton", "timeout": 30}
{"pref": "StageNumber"}
{"setPref": {"TotalClearCount": 77}}
{"pref": "TotalClearCount"}
{"press": "TitlePresenter/startButton"}
{"waitFor": "DialogPresenter/yesButton", "timeout": 10}
{"press": "DialogPresenter/yesButton"}
{"waitFor": "SelectPresenter", "timeout": 10}
{"quit": true}
)";

// Makes every store of a data folder and leaves the earlier session's settings as they were.
const char* const ReadOnlyFirst = R"({"waitFor": "TitlePresenter/startButton", "timeout": 30}
{"pref": "StageNumber"}
{"pref": "TotalClearCount"}
{"wait": 0.5}
{"wait": 0.5}
{"wait": 0.5}
{"wait": 0.5}
{"wait": 0.5}
{"quit": true}
)";

Session RunSession(const fs::path& dataDir, const std::string& name, const std::string& script,
                   ChildLimits limits = {}) {
    const fs::path scriptFile = dataDir.parent_path() / (name + ".jsonl");
    std::ofstream(scriptFile) << script;
    const fs::path errorFile = dataDir.parent_path() / (name + ".stderr.txt");
    ProgramProcess program(Arguments(dataDir, {"--seed", "3", "--script", scriptFile.string()}), errorFile, limits);
    Session session;
    for (const std::string& line : program.ReadAllLines(Patience)) {
        session.answers.push_back(json::parse(line, nullptr, false));
    }
    session.status = program.Wait(Patience);
    session.errors = ReadFile(errorFile);
    return session;
}

// Every answer was ok, the run started (the miss popup of a stage left to run out).
void ExpectPlayedOn(const Session& session) {
    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.answers.size(), 9u) << session.errors;
    for (const json& answer : session.answers) {
        EXPECT_EQ(answer["ok"], true) << answer.dump();
    }
}

TEST(ProgramDamagedSettings, TheFileIsKeptAsideAndTheGameStartsWithDefaults) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& bytes)> damage;
    };
    const Case cases[] = {
        {"truncated", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 3); }},
        {"garbage", [](const std::string& bytes) {
             std::mt19937 random(5);
             std::string junk(bytes.size(), '\0');
             for (char& c : junk) {
                 c = static_cast<char>(random());
             }
             return junk;
         }},
        {"header kept, pages overwritten", [](const std::string& bytes) {
             std::string damaged = bytes;
             for (std::size_t i = 100; i < damaged.size(); i += 7) {
                 damaged[i] = static_cast<char>(0xA5);
             }
             return damaged;
         }},
        {"text file", [](const std::string&) { return std::string("StageNumber=12\nTotalClearCount=40\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("damaged-") + std::to_string(&c - cases);
        const fs::path dataDir = CaseFolder(name) / "data";
        fs::create_directories(dataDir);
        const fs::path settings = dataDir / "settings.db";
        WriteEarlierSession(settings);
        const std::string damaged = c.damage(ReadFile(settings));
        std::ofstream(settings, std::ios::binary | std::ios::trunc) << damaged;

        const Session session = RunSession(dataDir, name, PlayAndSave);
        ExpectPlayedOn(session);
        if (session.answers.size() > 1) {
            EXPECT_TRUE(session.answers[1]["value"].is_null()) << "a new file starts with defaults";
        }
        EXPECT_EQ(CountOf(session.errors, "Settings file is damaged: " + settings.string()), 1) << session.errors;
        // The damaged bytes are kept for a look, and the new file holds this session.
        EXPECT_EQ(ReadFile(settings.string() + ".damaged-1"), damaged);
        const SavedFile saved = ReadSaved(settings);
        EXPECT_EQ(saved.status, SettingsOpenStatus::Opened);
        EXPECT_EQ(IntOf(saved, "TotalClearCount", 0), 77);
    }
}

TEST(ProgramDamagedSettings, AFileHeldByAnotherProcessIsLeftAloneAndTheGamePlaysOn) {
    const fs::path dataDir = CaseFolder("locked") / "data";
    fs::create_directories(dataDir);
    const fs::path settings = dataDir / "settings.db";
    WriteEarlierSession(settings);

    // Another process takes the file for itself and keeps it while the game runs.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(settings.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE settings SET value = value WHERE key = 'StageNumber'; COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Session session = RunSession(dataDir, "locked", PlayAndSave);
    sqlite3_close(holder);

    ExpectPlayedOn(session);
    EXPECT_EQ(CountOf(session.errors, "Settings file is locked by another process: " + settings.string()), 1)
        << session.errors;
    // This session's change lived in memory (its pref answer said 77) and the file is untouched.
    if (session.answers.size() > 3) {
        EXPECT_EQ(session.answers[3]["value"], 77);
    }
    EXPECT_FALSE(fs::exists(settings.string() + ".damaged-1"));
    const SavedFile saved = ReadSaved(settings);
    EXPECT_EQ(saved.status, SettingsOpenStatus::Opened);
    EXPECT_EQ(IntOf(saved, "StageNumber", 0), 12);
    EXPECT_EQ(IntOf(saved, "TotalClearCount", 0), 40);
}

TEST(ProgramUnwritableSettings, AReadOnlyFolderIsReportedOnceAndTheGamePlaysOn) {
    // Root writes through any permission, so the run drops to an ordinary account; that account
    // may not enter the home the checkout lies in, so the program, its assets and this case's
    // files are copied to where it can.
    ChildLimits limits{.maxFileBytes = std::nullopt, .asUnprivileged = true};
    if (geteuid() == 0) {
        if (const std::string why = FaultTests::WhyNoUnprivilegedAccount(); !why.empty()) {
            GTEST_SKIP() << "a read-only folder binds nobody running as root, and " << why;
        }
    }
    FaultTests::ReachableProgram reachable;
    ASSERT_EQ(reachable.Error(), "");
    limits.program = reachable.Program();
    const fs::path dataDir = reachable.CaseFolder("read-only") / "data";
    fs::create_directories(dataDir);
    const fs::path settings = dataDir / "settings.db";
    WriteEarlierSession(settings);
    // The other files of a data folder, so that only the settings store meets the fault.
    ChildLimits firstLimits;
    firstLimits.program = reachable.Program();
    ExpectPlayedOn(RunSession(dataDir, "read-only-first", ReadOnlyFirst, firstLimits));
    fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dataDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const Session session = RunSession(dataDir, "read-only", ContinueAndSave, limits);
    fs::permissions(dataDir, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(settings, fs::perms::owner_write, fs::perm_options::add);

    ASSERT_EQ(session.answers.size(), 9u) << session.errors;
    EXPECT_EQ(session.status, 0) << session.errors;
    for (const json& answer : session.answers) {
        EXPECT_EQ(answer["ok"], true) << answer.dump();
    }
    // The saved stage is served: the start asks whether to continue it.
    EXPECT_EQ(session.answers[1]["value"], 12) << session.errors;
    EXPECT_EQ(session.answers[3]["value"], 77);
    EXPECT_EQ(CountOf(session.errors, "Settings file cannot be written: " + settings.string()), 1) << session.errors;
    EXPECT_EQ(CountOf(session.errors, "Settings could not be saved"), 0) << "reported once, when opened";
    EXPECT_EQ(IntOf(ReadSaved(settings), "TotalClearCount", 0), 40);
    if (HasFailure()) {
        reachable.Keep();
        ADD_FAILURE() << "its files are left in " << dataDir.parent_path();
    }
}

TEST(ProgramUnwritableSettings, AFullDiskIsReportedOnceAndTheGamePlaysOn) {
    const fs::path dataDir = CaseFolder("disk-full") / "data";
    fs::create_directories(dataDir);
    // Files made before the disk filled up: every store of the data folder exists.
    ExpectPlayedOn(RunSession(dataDir, "disk-full-first", PlayAndSave));

    // Every file the program writes stops growing at this size: the settings log fills first.
    std::string script = R"({"waitFor": "TitlePresenter/startButton", "timeout": 30})"
                         "\n";
    for (int i = 0; i < 60; ++i) {
        script += R"({"setPref": {"Note)" + std::to_string(i) + R"(": ")" + std::string(2000, 'n') + "\"}}\n";
    }
    script += R"({"pref": "Note59"})"
              "\n"
              R"({"press": "TitlePresenter/startButton"})"
              "\n"
              R"({"waitFor": "SelectPresenter", "timeout": 10})"
              "\n"
              R"({"wait": 1})"
              "\n"
              R"({"wait": 8})"
              "\n"
              R"({"quit": true})"
              "\n";
    const rlim_t limit = static_cast<rlim_t>(fs::file_size(dataDir / "settings.db") + 48 * 1024);
    const Session session = RunSession(dataDir, "disk-full", script, {.maxFileBytes = limit, .asUnprivileged = false});

    EXPECT_EQ(session.status, 0) << session.errors;
    ASSERT_EQ(session.answers.size(), 67u) << session.errors;
    for (const json& answer : session.answers) {
        EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 300);
    }
    EXPECT_EQ(session.answers[61]["value"], std::string(2000, 'n')) << "served from memory";
    EXPECT_EQ(CountOf(session.errors, "Settings could not be saved to " + (dataDir / "settings.db").string()), 1)
        << session.errors.substr(0, 4000);
}

} // namespace
