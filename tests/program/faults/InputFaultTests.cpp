// Input with no bound and failures that must be told as failures: the program given an advert
// profile that is no small file, a script it cannot read, an output it cannot write, a script
// line without end and a config address whose read would block.
#include "program/faults/ProgramProcess.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FaultTests::CaseFolder;
using FaultTests::ChildStreams;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;

// A run that is stuck: far past any time-out of the program's own.
constexpr auto Stuck = 60s;

struct Ended {
    std::optional<int> status;
    std::string errors;
};

Ended RunToEnd(const std::string& name, std::vector<std::string> arguments, ChildStreams streams = {},
               const std::string& script = "") {
    const fs::path folder = CaseFolder(name);
    arguments.insert(arguments.begin(), {"--headless", "--data-dir", (folder / "data").string()});
    ProgramProcess program(arguments, folder / "stderr.txt", {}, streams);
    if (!script.empty()) {
        program.Send(script);
    }
    program.CloseInput();
    program.ReadAllLines(Stuck);
    Ended ended{program.Wait(Stuck), {}};
    ended.errors = ReadFile(folder / "stderr.txt");
    return ended;
}

TEST(ProgramInput, AnAdvertProfileThatIsNoSmallFileIsRefusedWithTheReason) {
    const fs::path folder = CaseFolder("ads-profiles");
    const fs::path fifo = folder / "profile.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = folder / "big.json";
    std::ofstream(big) << "{\"latency\": 0.5" << std::string(2 * 1024 * 1024, ' ') << "}";
    struct Case {
        const char* what;
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {"an endless device", "/dev/zero", "/dev/zero: it is not a regular file"},
        {"a pipe nobody writes to", fifo.string(), "profile.fifo: it is not a regular file"},
        {"a folder", folder.string(), "it is a folder"},
        {"a file of 2 MiB", big.string(), "big.json is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        const Ended ended = RunToEnd("ads-profile", {"--ads", c.path});
        EXPECT_EQ(ended.status, 2) << c.what;
        EXPECT_NE(ended.errors.find(c.said), std::string::npos) << c.what << ": " << ended.errors;
    }
}

TEST(ProgramInput, AScriptThatCannotBeReadOrAnsweredEndsWithStatus2AndSaysWhy) {
    struct Case {
        const char* what;
        ChildStreams streams;
        std::string said;
    };
    std::vector<Case> cases(4);
    cases[0] = {"standard input closed", {}, "cannot read the script -: standard input is closed"};
    cases[0].streams.closeInput = true;
    cases[1] = {"standard input a folder", {}, "cannot read the script -: Is a directory"};
    cases[1].streams.inputFile = fs::temp_directory_path().string();
    cases[2] = {"standard output closed", {}, "standard output is closed"};
    cases[2].streams.closeOutput = true;
    cases[3] = {"standard output a full device", {}, "the answers could not be written to standard output"};
    cases[3].streams.outputFile = "/dev/full";
    for (const Case& c : cases) {
        const Ended ended = RunToEnd("script-io", {"--script", "-"}, c.streams, "{\"wait\": 0.1}\n{\"quit\": true}");
        EXPECT_EQ(ended.status, 2) << c.what;
        EXPECT_NE(ended.errors.find(c.said), std::string::npos) << c.what << ": " << ended.errors;
    }
}

// An endless line (a device of zeros) is answered once as too long, and the memory it takes
// stays that of one line; a long line in a script is skipped and the script goes on.
TEST(ProgramInput, AScriptLineOverTheLimitIsAnsweredOnceAndSkipped) {
    const fs::path folder = CaseFolder("script-long-line");
    const fs::path script = folder / "long.jsonl";
    std::ofstream(script) << "{\"wait\": 0.1}\n{\"dump\": \"" << std::string(3 * 1024 * 1024, 'x') << "\"}\n"
                          << "{\"quit\": true}\n";
    {
        ProgramProcess program({"--headless", "--data-dir", (folder / "data").string(), "--script", script.string()},
                               folder / "stderr.txt");
        program.CloseInput();
        const std::vector<std::string> answers = program.ReadAllLines(Stuck);
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_NE(answers[1].find("line 2 is longer than 1048576 bytes; it is skipped"), std::string::npos) << answers[1];
        EXPECT_NE(answers[2].find("\"quit\":true"), std::string::npos) << answers[2];
        EXPECT_EQ(program.Wait(Stuck), 1);
    }
    ProgramProcess endless({"--headless", "--data-dir", (folder / "data").string(), "--script", "/dev/zero"},
                           folder / "stderr.txt");
    const std::optional<nlohmann::json> answer = endless.ReadAnswer(Stuck);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["ok"], false);
    EXPECT_EQ((*answer)["line"], 1);
}

// Headless, the first frame waits for the first fetch, but no longer than its time-out; on the
// real clock, quitting never waits for it.
TEST(ProgramInput, AConfigFileWhoseReadWouldBlockHoldsNeitherTheStartNorTheEnd) {
    const fs::path folder = CaseFolder("config-fifo");
    const fs::path fifo = folder / "remote.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string url = "file://" + fifo.string();
    const Ended headless = RunToEnd("config-fifo-headless", {"--config-url", url, "--script", "-"}, {},
                                    "{\"waitFor\": \"TitlePresenter/startButton\", \"timeout\": 30}\n{\"quit\": true}");
    EXPECT_EQ(headless.status, 0) << headless.errors;
    EXPECT_NE(headless.errors.find("remote.fifo within"), std::string::npos) << headless.errors;
    const Ended realtime = RunToEnd("config-fifo-realtime", {"--realtime", "--config-url", url, "--quit-after", "0.5"});
    EXPECT_EQ(realtime.status, 0) << realtime.errors;
    const Ended quit = RunToEnd("config-fifo-quit", {"--realtime", "--config-url", url, "--script", "-"}, {},
                                "{\"quit\": true}");
    EXPECT_EQ(quit.status, 0) << quit.errors;
}

} // namespace

namespace {

// The list of flags and the version are all such a launch is for: one that never arrived is a
// failure, told as one. Before, each of these ended with status 0 and no word.
TEST(ProgramInput, AListOfFlagsOrAVersionThatCannotBeWrittenEndsWithStatus2) {
    struct Case {
        const char* what;
        FaultTests::ChildStreams streams;
        std::string said;
    };
    std::vector<Case> cases(2);
    cases[0] = {"standard output closed", {}, "standard output is closed"};
    cases[0].streams.closeOutput = true;
    cases[1] = {"standard output a full device", {}, "cannot write to standard output: No space left on device"};
    cases[1].streams.outputFile = "/dev/full";
    for (const char* flag : {"--help", "--version"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flag) + ", " + c.what);
            const fs::path folder = CaseFolder("flags-output");
            ProgramProcess program({flag}, folder / "stderr.txt", {}, c.streams);
            program.CloseInput();
            EXPECT_EQ(program.Wait(Stuck), 2);
            EXPECT_NE(ReadFile(folder / "stderr.txt").find(c.said), std::string::npos) << ReadFile(folder / "stderr.txt");
        }
    }
}

} // namespace
