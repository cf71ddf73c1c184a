// The same seed and script play the same game headless, on the paths where work finishes on
// another thread: a launch offline whose network comes back a second later fetches its
// configuration again on a worker thread while the game clock runs on. Three launches must
// reach the title at the same game time and deal the same stage.
//
// Seen to fail with the fetch no longer waited for at a frame's start: the title came at 4.2,
// 7.0 and 12.0 game seconds (the last after the fetch's time-out had fired), with other
// advert networks drawn and other stages dealt.
#include "program/faults/ProgramProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FaultTests::CaseFolder;
using FaultTests::ProgramProcess;
using nlohmann::json;

const char* const OfflineStartScript =
    R"({"wait": 1}
{"network": true}
{"waitFor": "TitlePresenter/startButton", "timeout": 30}
{"press": "errorDialog/retryButton"}
{"wait": 0.5}
{"press": "TitlePresenter/startButton"}
{"waitFor": "SelectPresenter/howToOkButton"}
{"press": "SelectPresenter/howToOkButton"}
{"wait": 0.5}
{"dump": true}
)";

// The answers of one launch, without the real time each was given at.
std::vector<json> PlayOnce(const fs::path& folder, int launch) {
    const fs::path dataDir = folder / ("data-" + std::to_string(launch));
    ProgramProcess program({"--headless", "--offline", "--seed", "5", "--ads", R"({"appOpen": {"fillRate": 0}})",
                            "--data-dir", dataDir.string(), "--script", "-"},
                           folder / ("stderr-" + std::to_string(launch) + ".txt"));
    program.Send(OfflineStartScript);
    program.CloseInput();
    std::vector<json> answers;
    for (const std::string& line : program.ReadAllLines(120s)) {
        json answer = json::parse(line, nullptr, false);
        if (answer.is_object()) {
            answer.erase("wall");
            answers.push_back(std::move(answer));
        }
    }
    EXPECT_EQ(program.Wait(120s), 0) << FaultTests::ReadFile(folder / ("stderr-" + std::to_string(launch) + ".txt"));
    return answers;
}

TEST(ProgramSameSeed, AnOfflineStartPlaysTheSameGameOnEveryLaunch) {
    const fs::path folder = CaseFolder("same-seed-offline");
    const std::vector<json> first = PlayOnce(folder, 0);
    ASSERT_EQ(first.size(), 10u);
    for (const json& answer : first) {
        EXPECT_EQ(answer["ok"], true) << answer.dump().substr(0, 300);
    }
    ASSERT_EQ(first.back()["stage"]["showing"], true) << "the script reached a stage";
    for (int launch = 1; launch < 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const std::vector<json> again = PlayOnce(folder, launch);
        ASSERT_EQ(again.size(), first.size());
        // The title's game time first: where the two parted.
        EXPECT_EQ(again[2]["t"], first[2]["t"]);
        EXPECT_EQ(again.back()["stage"], first.back()["stage"]);
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(again[i], first[i]) << "line " << i + 1;
        }
    }
}

} // namespace
