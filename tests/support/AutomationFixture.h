// The whole game scene headless on the virtual clock, with the automation around its frames the
// way the program's loop has it: the script's and the bot's turn, their input, the step, and
// the script's turn after it.
#pragma once

#include "app/GameScene.h"
#include "app/automation/Autoplay.h"
#include "app/InputDriver.h"
#include "app/automation/LineSource.h"
#include "app/automation/NetworkReachability.h"
#include "app/automation/ScriptRunner.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "game/Common/Consts.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include "support/GameSceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

namespace AutomationTests {

class GameTest : public ::testing::Test {
protected:
    static constexpr float Frame = TestSupport::GameScene::FrameSeconds;
    // Enough frames for any script of these tests; a script that needs more is a fault.
    static constexpr int MaxFrames = 30 * 600;

    void SetUp() override {
        remote.SetDefaults(Common::Consts::FBConfigParameter);
        game.services.Install({.remoteConfig = &remote});
        network.Apply(runtime.GetDevice());
        game.Build();
        launched = runtime.GetTime().GetTime();
    }

    // Game seconds of an answer since the title came up, where these tests start.
    double SinceLaunch(const nlohmann::json& answer) const { return answer["t"].get<double>() - launched; }

    // Before what the suites built on it goes.
    void TearDown() override { game.services.Remove(); }

    App::Automation::ScriptServices Services() {
        App::Automation::ScriptServices services;
        services.input = &input;
        services.network = &network;
        services.wallSeconds = [] { return 0.25; };
        return services;
    }

    void StepFrame(App::Automation::ScriptRunner* script, App::Automation::Autoplay* bot) {
        network.Apply(runtime.GetDevice());
        if (bot) {
            bot->BeforeFrame();
        }
        input.BeforeFrame(runtime.GetInput());
        runtime.Step(Frame);
        input.AfterFrame();
        if (script) {
            script->AfterFrame();
        }
    }

    // Runs the script to its end and gives its answers, one JSON object a line.
    std::vector<nlohmann::json> Run(const std::string& script) { return Run(script, Services()); }

    std::vector<nlohmann::json> Run(const std::string& script, App::Automation::ScriptServices services) {
        App::Automation::TextLineSource source(script);
        std::ostringstream out;
        App::Automation::ScriptRunner runner(source, out, std::move(services));
        for (int frame = 0; frame < MaxFrames; ++frame) {
            runner.BeforeFrame(true);
            if (runner.IsFinished()) {
                break;
            }
            StepFrame(&runner, nullptr);
        }
        EXPECT_TRUE(runner.IsFinished());
        failures = runner.GetFailureCount();
        std::vector<nlohmann::json> answers;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            answers.push_back(nlohmann::json::parse(line));
        }
        return answers;
    }

    // The answer of a one-line script.
    nlohmann::json RunOne(const std::string& line) {
        const auto answers = Run(line + "\n");
        EXPECT_EQ(answers.size(), 1u) << line;
        return answers.empty() ? nlohmann::json() : answers.back();
    }

    // Frames with the bot playing, until it is done.
    void Play(App::Automation::Autoplay& bot) {
        for (int frame = 0; frame < MaxFrames * 10 && !bot.IsFinished(); ++frame) {
            StepFrame(nullptr, &bot);
        }
    }

    // A phone screen and a current version.
    static TestSupport::GameSceneDefinition Definition() {
        return TestSupport::PhoneDefinition(11);
    }

    Sdk::RemoteConfig::DesktopRemoteConfig remote;
    TestSupport::GameScene game{Definition()};
    Engine::Runtime& runtime = game.runtime;
    App::GameRefs& refs = game.refs;
    App::InputDriver input;
    // The machine's own network has no say in these tests.
    App::Automation::NetworkReachability network{true};
    double launched = 0.0;
    int failures = 0;
};

// The opening of a run as the scripts write it: the title's start, then the how-to's OK.
inline const char* const StartRun = R"({"waitFor": "TitlePresenter/startButton"}
{"press": "TitlePresenter/startButton"}
{"waitFor": "SelectPresenter/howToOkButton"}
{"press": "SelectPresenter/howToOkButton"}
{"wait": 0.5}
)";

} // namespace AutomationTests
