// What stands in the data folder in place of the game's own files. Each is a name the game
// opens at every launch; a FIFO there held the launch for ever (SIGTERM and SIGINT ignored in a
// window, only SIGKILL ended it), and its lock kept every other launch out with status 3.
#include "program/faults/ProgramProcess.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FaultTests::CaseFolder;
using FaultTests::ProgramProcess;
using FaultTests::ReadFile;

// Far past anything the program waits for of its own.
constexpr auto Stuck = 60s;

TEST(ProgramDataFolder, AFifoInPlaceOfAFileOfTheGamesIsMovedAsideAndTheGamePlays) {
    for (const char* name : {"settings.db", "history.db", "remoteconfig.db", "analytics.db", "oddcard.log"}) {
        SCOPED_TRACE(name);
        const fs::path folder = CaseFolder(std::string("data-folder-fifo-") + name);
        const fs::path dataDir = folder / "data";
        fs::create_directories(dataDir);
        ASSERT_EQ(::mkfifo((dataDir / name).c_str(), 0644), 0);
        ProgramProcess program({"--headless", "--ads", R"({"appOpen": {"fillRate": 0}})", "--data-dir", dataDir.string(),
                                "--script", "-"},
                               folder / "stderr.txt");
        program.Send(R"({"waitFor": "TitlePresenter/startButton", "timeout": 30})");
        program.Send(R"({"quit": true})");
        program.CloseInput();
        const std::optional<nlohmann::json> answer = program.ReadAnswer(Stuck);
        EXPECT_TRUE(answer && (*answer)["ok"] == true) << ReadFile(folder / "stderr.txt");
        EXPECT_EQ(program.Wait(Stuck), 0) << ReadFile(folder / "stderr.txt");
        EXPECT_TRUE(fs::is_fifo(dataDir / (std::string(name) + ".damaged-1"))) << "kept aside as it was";
        EXPECT_TRUE(fs::is_regular_file(dataDir / name)) << "a file of the game's own in its place";
        EXPECT_NE(ReadFile(folder / "stderr.txt").find(" is not a regular file, not opened: " + (dataDir / name).string()),
                  std::string::npos)
            << ReadFile(folder / "stderr.txt");
    }
}

// The export reads the record only: a FIFO in its place is refused at once, and left where it is.
TEST(ProgramDataFolder, AnExportOfAFifoHistoryIsRefusedAtOnce) {
    const fs::path folder = CaseFolder("data-folder-fifo-export");
    const fs::path dataDir = folder / "data";
    fs::create_directories(dataDir);
    ASSERT_EQ(::mkfifo((dataDir / "history.db").c_str(), 0644), 0);
    ProgramProcess exporter({"--export-history", "-", "--data-dir", dataDir.string()}, folder / "stderr.txt");
    exporter.CloseInput();
    EXPECT_TRUE(exporter.ReadAllLines(Stuck).empty());
    EXPECT_EQ(exporter.Wait(Stuck), 1);
    EXPECT_NE(ReadFile(folder / "stderr.txt").find("history.db: a FIFO"), std::string::npos) << ReadFile(folder / "stderr.txt");
    EXPECT_TRUE(fs::is_fifo(dataDir / "history.db"));
}

} // namespace
