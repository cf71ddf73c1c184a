// Damaged automation scripts against the whole game: every line that arrives gets one JSON
// answer, bad ones a failure with its reason, and neither the runner nor the game breaks,
// whatever the script presses, waits for or writes into the settings on the way.
#include "program/fuzz/Mutator.h"

#include "support/AutomationFixture.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using FuzzTests::Iterations;
using FuzzTests::Mutator;
using FuzzTests::Printable;
using FuzzTests::Seed;

// Game seconds one damaged script may take; a wait it asks for beyond that is cut short.
constexpr int FramesPerScript = 90;

// Each seed is a whole script of newline-separated requests, so the mutator can damage a single
// request or splice the front of one script onto the back of another.
const std::vector<std::string> Scripts = {
    R"({"waitFor": "TitlePresenter/startButton", "timeout": 15}
{"expect": {"pref": "TotalPlayStage", "value": null}}
{"press": "TitlePresenter/startButton"}
{"waitFor": "SelectPresenter/howToOkButton"}
{"press": "SelectPresenter/howToOkButton", "id": 7}
{"dump": true}
)",
    R"({"tap": [540, 960]}
{"key": "Escape"}
{"network": false}
{"network": "system"}
{"clock": {"hour": 18, "minute": 30}}
{"wait": 0.25}
)",
    R"({"setPref": {"StageNumber": 5, "CorrectCount": [true, false], "AnswerTime": 3.5}}
{"pref": "StageNumber"}
{"expect": {"label": "TitlePresenter/startButton", "text": "START"}}
{"setPref": {"CorrectRanking": [90, 40], "IsMute": true}}
{"screenshot": "shot.png"}
)",
    R"({"waitFor": "ConfirmPresenter/missPopup", "timeout": 8}
{"press": "ConfirmPresenter/missButton"}
{"waitFor": "ConfirmPresenter/retryButton"}
{"press": "ConfirmPresenter/topButton"}
{"quit": true}
)",
};

class ScriptFuzz : public AutomationTests::GameTest {};

// One game serves the whole test and is not reset between scripts, so settings or screens left by
// one script carry into the next. Replay a failure from iteration 0, which also repeats the random
// draws before it.
TEST_F(ScriptFuzz, EveryDamagedLineIsAnsweredAndTheGameGoesOn) {
    // The offset gives this case its own random stream. The trace prints the sum, while
    // ODDCARD_FUZZ_SEED takes the value before it: a trace of 20261233 is replayed with 20261223.
    Mutator mutator(Seed() + 10, Scripts);
    FuzzTests::QuietLog quiet;
    Engine::Log::Capture log;
    for (int i = 0, count = Iterations(250); i < count; ++i) {
        const std::string script = mutator.Next();
        SCOPED_TRACE("seed " + std::to_string(Seed() + 10) + " iteration " + std::to_string(i) + ": " + Printable(script));
        App::Automation::TextLineSource source(script);
        std::ostringstream out;
        App::Automation::ScriptRunner runner(source, out, Services());
        for (int frame = 0; frame < FramesPerScript && !runner.IsFinished(); ++frame) {
            runner.BeforeFrame(true);
            // BeforeFrame can itself finish the script, and the game is then not stepped with a
            // finished runner.
            if (runner.IsFinished()) {
                break;
            }
            StepFrame(&runner, nullptr);
        }
        if (!runner.IsFinished()) {
            runner.Stop("cut short by the fuzz case");
        }
        EXPECT_TRUE(runner.IsFinished());

        std::istringstream lines(out.str());
        int answers = 0;
        for (std::string line; std::getline(lines, line);) {
            // With exceptions off, bad JSON comes back as a discarded value, which fails the
            // object check below and so shows the line.
            const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
            ASSERT_TRUE(answer.is_object()) << "not one JSON object: " << Printable(line);
            // The key must be known to exist first, as operator[] on a const object may not be
            // used with a missing one.
            ASSERT_TRUE(answer.contains("ok") && answer["ok"].is_boolean()) << line;
            if (!answer["ok"].get<bool>()) {
                EXPECT_TRUE(answer.contains("error") && answer["error"].is_string()) << line;
            }
            ++answers;
        }
        // An upper bound: either character may end a line, and the last may have no ending.
        // "a\r\nb" allows 1 + 1 + 1 = 3.
        EXPECT_LE(answers, static_cast<int>(std::count(script.begin(), script.end(), '\n') +
                                            std::count(script.begin(), script.end(), '\r') + 1));
        // Quotes inside a JSON string are escaped, so a request echoed in an error text cannot
        // match this search.
        EXPECT_EQ(runner.GetFailureCount() > 0, out.str().find("\"ok\":false") != std::string::npos);
        log.Clear();
    }
}

} // namespace
