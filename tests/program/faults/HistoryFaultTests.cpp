// The run record against a kill: the program SIGKILLed the moment its result shows must leave
// that run in history.db, whole, with the finish time of the game's clock; and the export reads
// it back without a window.
//
// Seen to fail with its fault put back (by hand, not committed): with the result's recording
// taken out, the export after the kill held the header alone.
#include "program/faults/ProgramProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FaultTests::CaseFolder;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;
using nlohmann::json;

constexpr auto Patience = 120s;

std::optional<json> Ask(ProgramProcess& program, const std::string& line) {
    if (!program.Send(line)) {
        return std::nullopt;
    }
    return program.ReadAnswer(Patience);
}

// Each line answered ok, or the reason the case stops.
::testing::AssertionResult AskAll(ProgramProcess& program, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::optional<json> answer = Ask(program, line);
        if (!answer || answer->value("ok", false) != true) {
            return ::testing::AssertionFailure() << line << " -> " << (answer ? answer->dump() : "no answer");
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ProgramHistory, ARunKilledRightAfterItsResultShowedIsInTheRecord) {
    const fs::path folder = CaseFolder("history-kill");
    const fs::path dataDir = folder / "data";
    const fs::path config = folder / "one-stage.json";
    std::ofstream(config) << R"({"AndroidTotalStage": 1, "AndroidInterstitialNum": 1000000, "AndroidMovieAdNum": 1000000})";
    {
        ProgramProcess program({"--headless", "--seed", "3", "--ads", R"({"appOpen": {"fillRate": 0}})", "--config-url",
                                "file://" + config.string(), "--data-dir", dataDir.string(), "--script", "-"},
                               folder / "stderr.txt");
        ASSERT_TRUE(AskAll(program, {R"({"clock": "2026-12-31T23:59:50+09:00"})",
                                     R"({"waitFor": "TitlePresenter/startButton", "timeout": 30})", R"({"wait": 1})",
                                     R"({"press": "TitlePresenter/startButton"})",
                                     R"({"waitFor": "SelectPresenter/howToOkButton"})", R"({"wait": 0.5})",
                                     R"({"press": "SelectPresenter/howToOkButton"})", R"({"wait": 0.8})"}));
        const std::optional<json> stage = Ask(program, R"({"dump": "SelectPresenter"})");
        ASSERT_TRUE(stage && stage->contains("stage") && (*stage)["stage"].is_object()) << (stage ? stage->dump() : "");
        std::string answer;
        if ((*stage)["stage"]["type"] == 0) {
            const json& card = (*stage)["cards"][(*stage)["stage"]["correctSlot"].get<std::size_t>()];
            answer = json{{"tap", card["at"]}}.dump();
        } else {
            for (const json& button : (*stage)["stage"]["buttons"]) {
                if (button["correct"] == true) {
                    answer = json{{"press", button["path"]}}.dump();
                }
            }
        }
        ASSERT_FALSE(answer.empty()) << stage->dump();
        ASSERT_TRUE(AskAll(program, {answer, R"({"waitFor": "ConfirmPresenter/clearButton", "timeout": 15})",
                                     R"({"wait": 1})", R"({"press": "ConfirmPresenter/clearButton"})",
                                     R"({"waitFor": "NextPresenter/nextButton", "timeout": 15})", R"({"wait": 1.5})",
                                     R"({"press": "NextPresenter/nextButton"})",
                                     R"({"waitFor": "ResultPresenter/homeButton", "timeout": 15})"}));
        // The result is showing: nothing more is asked of the game before the kill.
        program.Kill();
        ASSERT_TRUE(program.Wait(Patience).has_value());
    }

    const fs::path csv = folder / "history.csv";
    ProgramProcess exporter({"--export-history", csv.string(), "--data-dir", dataDir.string()}, folder / "export.txt");
    ASSERT_EQ(exporter.Wait(Patience), 0) << ReadFile(folder / "export.txt");
    const std::vector<std::string> rows = Lines(ReadFile(csv));
    ASSERT_EQ(rows.size(), 2u) << ReadFile(csv);
    EXPECT_EQ(rows[0], "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds");
    // The clock was set a few seconds of game time before: still the last minutes of the year,
    // in its own zone.
    EXPECT_TRUE(rows[1].starts_with("2026-12-31T23:5") || rows[1].starts_with("2027-01-01T00:0")) << rows[1];
    EXPECT_NE(rows[1].find("+09:00,1,1,100,"), std::string::npos) << rows[1];
}

TEST(ProgramHistory, TheExportWritesTheHeaderAloneForAFolderWithoutRunsAndCreatesNothing) {
    const fs::path folder = CaseFolder("history-export-empty");
    const fs::path dataDir = folder / "never-played";
    ProgramProcess exporter({"--export-history", "-", "--data-dir", dataDir.string()}, folder / "export.txt");
    const std::vector<std::string> lines = exporter.ReadAllLines(Patience);
    ASSERT_EQ(exporter.Wait(Patience), 0) << ReadFile(folder / "export.txt");
    EXPECT_EQ(lines, std::vector<std::string>{"finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds"});
    EXPECT_FALSE(fs::exists(dataDir));
}

TEST(ProgramHistory, AnExportOfAnUnreadableRecordFailsAndLeavesNoFileBehind) {
    const fs::path folder = CaseFolder("history-export-damaged");
    const fs::path dataDir = folder / "data";
    fs::create_directories(dataDir);
    std::ofstream(dataDir / "history.db") << std::string(4096, 'x');
    const fs::path csv = folder / "history.csv";
    ProgramProcess exporter({"--export-history", csv.string(), "--data-dir", dataDir.string()}, folder / "export.txt");
    EXPECT_EQ(exporter.Wait(Patience), 1);
    EXPECT_NE(ReadFile(folder / "export.txt").find("cannot read"), std::string::npos) << ReadFile(folder / "export.txt");
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_FALSE(fs::exists(csv.string() + ".partial"));
    // Left as it was for the game, which moves it aside itself.
    EXPECT_EQ(fs::file_size(dataDir / "history.db"), 4096u);
}

// A target that is no plain file is written into as it is, never replaced by one: a pipe keeps
// being a pipe and gets the record; a folder is refused and left as it was.
TEST(ProgramHistory, AnExportIntoAPipeOrAFolderNeverPutsAFileInItsPlace) {
    const fs::path folder = CaseFolder("history-export-targets");
    const fs::path dataDir = folder / "never-played";
    const fs::path pipe = folder / "record.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end held open without blocking: what the export writes waits in the pipe.
    const int readEnd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    ProgramProcess intoPipe({"--export-history", pipe.string(), "--data-dir", dataDir.string()}, folder / "pipe.txt");
    EXPECT_EQ(intoPipe.Wait(Patience), 0) << ReadFile(folder / "pipe.txt");
    std::string read;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(readEnd, buffer, sizeof buffer)) > 0;) {
        read.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(readEnd);
    EXPECT_EQ(read, "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(pipe.string() + ".partial"));

    const fs::path shelf = folder / "a folder";
    fs::create_directories(shelf);
    ProgramProcess intoFolder({"--export-history", shelf.string(), "--data-dir", dataDir.string()}, folder / "folder.txt");
    EXPECT_EQ(intoFolder.Wait(Patience), 1);
    EXPECT_NE(ReadFile(folder / "folder.txt").find("it is a folder"), std::string::npos) << ReadFile(folder / "folder.txt");
    EXPECT_TRUE(fs::is_directory(shelf));
    EXPECT_TRUE(fs::is_empty(shelf));
}

} // namespace

namespace {

const std::string HeaderLine = "finished_at,stages,first_answers_right,rate_percent,brain_age,answer_seconds\n";

FaultTests::ChildStreams OutputTo(const fs::path& file, bool isAppended = false) {
    FaultTests::ChildStreams streams;
    streams.outputFile = file.string();
    streams.isOutputAppended = isAppended;
    return streams;
}

FaultTests::ChildStreams OutputClosed() {
    FaultTests::ChildStreams streams;
    streams.closeOutput = true;
    return streams;
}

// What the player names is written into where it leads, and never replaced: a link stays the
// link it was (to the program's own output, to a file elsewhere, to none yet), a device and
// an appended output keep what they are, and a pipe nobody reads is given up on in time.
// Before, `--export-history /dev/stdout > f.csv` run as root put a plain file in place of the
// system's /dev/stdout and left f.csv empty, with status 0.
TEST(ProgramHistory, AnExportThroughALinkOrIntoAStreamWritesWhereItLeadsAndReplacesNothing) {
    const fs::path folder = CaseFolder("history-export-links");
    const fs::path dataDir = folder / "never-played";
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        std::string target;
        // Before the run: the links and files the case needs.
        std::function<void()> make;
        FaultTests::ChildStreams streams;
        int status;
        // The file that must hold this after the run (empty: none to look at), and part of what
        // standard error must say (empty: nothing).
        fs::path file;
        std::string holds;
        std::string said;
    };
    const fs::path out = folder / "out.csv";
    const fs::path link = folder / "x";
    const auto fresh = [&](const std::string& bytes) {
        return [&, bytes] {
            std::error_code ignored;
            fs::remove(link, ignored);
            std::ofstream(out, std::ios::trunc) << bytes;
        };
    };
    std::vector<Case> cases;
    cases.push_back({"a link to the program's own standard output", link.string(),
                     [&, made = fresh("")] { made(); fs::create_symlink("/proc/self/fd/1", link); },
                     OutputTo(out), 0, out, HeaderLine, ""});
    cases.push_back({"/dev/stdout into a file", "/dev/stdout", fresh(""), OutputTo(out), 0, out,
                     HeaderLine, ""});
    cases.push_back({"/dev/stdout appended to a file", "/dev/stdout", fresh("kept\n"),
                     OutputTo(out, true), 0, out, "kept\n" + HeaderLine, ""});
    cases.push_back({"a link to a file elsewhere", link.string(),
                     [&, made = fresh("")] {
                         made();
                         std::ofstream(elsewhere / "runs.csv") << "an older export, longer than the new one\n";
                         fs::create_symlink(elsewhere / "runs.csv", link);
                     },
                     {}, 0, elsewhere / "runs.csv", HeaderLine, ""});
    cases.push_back({"a link to no file yet", link.string(),
                     [&, made = fresh("")] { made(); fs::create_symlink(elsewhere / "new.csv", link); }, {}, 0,
                     elsewhere / "new.csv", HeaderLine, ""});
    cases.push_back({"a full device", "/dev/full", fresh(""), {}, 1, "", "", "cannot write /dev/full: No space left"});
    cases.push_back({"standard output closed", "-", fresh(""), OutputClosed(), 1, "", "",
                     "cannot write the run record to standard output: it is closed"});
    cases.push_back({"/dev/stdout with standard output closed", "/dev/stdout", fresh(""), OutputClosed(), 1, "",
                     "", "cannot write the run record to standard output: it is closed"});
    const fs::path pipe = folder / "nobody-reads.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    cases.push_back({"a pipe nobody reads", pipe.string(), fresh(""), {}, 1, "", "",
                     "no reader opened the pipe within 8 s"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const bool isLink = fs::is_symlink(fs::symlink_status(c.target));
        const fs::path linkTarget = isLink ? fs::read_symlink(c.target) : fs::path();
        std::vector<std::string> arguments = {"--export-history", c.target, "--data-dir", dataDir.string()};
        ProgramProcess exporter(arguments, folder / "export.txt", {}, c.streams);
        exporter.CloseInput();
        exporter.ReadAllLines(Patience);
        EXPECT_EQ(exporter.Wait(Patience), c.status) << ReadFile(folder / "export.txt");
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFile(c.file), c.holds);
        }
        if (!c.said.empty()) {
            EXPECT_NE(ReadFile(folder / "export.txt").find(c.said), std::string::npos) << ReadFile(folder / "export.txt");
        } else {
            EXPECT_EQ(ReadFile(folder / "export.txt"), "");
        }
        if (isLink) {
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(c.target))) << "the link is left a link";
            EXPECT_EQ(fs::read_symlink(c.target), linkTarget);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target + ".partial")));
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// As an account that may not write /dev: /dev/stdout is the program's output, written into.
// Before, the export wrote /dev/stdout.partial beside it, and failed.
TEST(ProgramHistory, AnExportToDevStdoutAsAnOrdinaryAccountWritesTheOutput) {
    if (geteuid() == 0) {
        if (const std::string why = FaultTests::WhyNoUnprivilegedAccount(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    FaultTests::ReachableProgram reachable;
    ASSERT_EQ(reachable.Error(), "");
    const fs::path folder = reachable.CaseFolder("export-stdout");
    fs::permissions(folder, fs::perms::all);
    const fs::path errors = CaseFolder("history-export-unprivileged") / "export.txt";
    ProgramProcess exporter({"--export-history", "/dev/stdout", "--data-dir", (folder / "never-played").string()}, errors,
                            {.maxFileBytes = std::nullopt, .asUnprivileged = true, .program = reachable.Program()});
    exporter.CloseInput();
    const std::vector<std::string> lines = exporter.ReadAllLines(Patience);
    EXPECT_EQ(exporter.Wait(Patience), 0) << ReadFile(errors);
    EXPECT_EQ(lines, std::vector<std::string>{HeaderLine.substr(0, HeaderLine.size() - 1)});
}

} // namespace
