// Whole runs played without a pointer, through the automation's own key and controller input
// (the controller is SDL's virtual one), steered by nothing but what the scene dump says has
// the focus; and the same runs replayed by pointer on the same seed, every key that only moves
// the focus replaced by an idle press of the same length: the saved values come out the same.
// The game loop is the program's headless one: controllers polled, the script's turn, the
// input, the keys, the step, the focus.
#include "app/InputDriver.h"
#include "app/automation/LineSource.h"
#include "app/automation/NetworkReachability.h"
#include "app/automation/ScriptRunner.h"

#include "app/KeyboardControls.h"
#include "app/KeyboardOverlay.h"
#include "app/automation/SceneDump.h"
#include "backends/gamepad/GamePads.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Consts.h"
#include "game/Result/ResultPresenter.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"
#include "support/GameSceneFixture.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace AutomationTests {
namespace {

using Json = nlohmann::ordered_json;

// Lines made one at a time, each after the answers so far are in.
class SteeredLines final : public App::Automation::LineSource {
public:
    explicit SteeredLines(std::function<std::optional<std::string>()> next) : next(std::move(next)) {}
    App::Automation::ScriptLine Next(bool) override {
        std::optional<std::string> line = next();
        if (!line) {
            return {App::Automation::ScriptLine::Kind::Ended, ""};
        }
        return {App::Automation::ScriptLine::Kind::Line, *line};
    }

private:
    std::function<std::optional<std::string>()> next;
};

enum class Hands { Keys, Pad };

// One line of a steered run, and what it pressed when it pressed something.
struct Played {
    std::string line;
    std::string pressed;
    bool movesFocus = false;
};

std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// One game from its start: the scene on the test seed, a short run of five stages (three of them
// odd-card ones) with no advert between them, and the loop's keyboard and controllers.
struct World {
    static constexpr float Frame = TestSupport::GameScene::FrameSeconds;
    static constexpr int MaxFrames = 30 * 600;

    World() {
        remote.SetDefaults(Common::Consts::FBConfigParameter);
        game.services.Install({.remoteConfig = &remote});
        network.Apply(game.runtime.GetDevice());
        game.Build();
        remote.Activate({{Common::FBConfigKey::TotalStage, "5"},
                         {Common::FBConfigKey::MovieAdNum, "1000"},
                         {Common::FBConfigKey::InterstitialNum, "1000"}});
        overlay = App::BuildKeyboardOverlay();
    }
    ~World() {
        virtualPad.reset();
        pads.reset();
        game.services.Remove();
    }

    App::Automation::ScriptServices Services(bool withPad) {
        App::Automation::ScriptServices services;
        services.input = &input;
        services.network = &network;
        services.wallSeconds = [] { return 0.25; };
        if (!withPad) {
            return services;
        }
        services.pad = [this]() -> App::InputDriver::PadSink {
            if (!pads) {
                pads = Backends::GamePads::Open();
                virtualPad = Backends::VirtualPad::Attach();
                if (pads) {
                    pads->Refresh();
                }
            }
            if (!pads || !virtualPad) {
                return {};
            }
            return [this](Engine::Key key, bool down, bool stick) { virtualPad->Set(key, down, stick); };
        };
        return services;
    }

    // The program's headless loop around the script, to its end.
    std::vector<Json> Loop(App::Automation::LineSource& source, App::Automation::ScriptServices services) {
        std::ostringstream out;
        App::Automation::ScriptRunner runner(source, out, std::move(services));
        Engine::Runtime& runtime = game.runtime;
        for (int frame = 0; frame < MaxFrames; ++frame) {
            if (pads) {
                pads->Poll(runtime.GetInput());
            }
            runner.BeforeFrame(true);
            if (runner.IsFinished()) {
                break;
            }
            network.Apply(runtime.GetDevice());
            input.BeforeFrame(runtime.GetInput());
            keyboard.BeforeStep(runtime.GetScene(), runtime.GetInput());
            runtime.Step(Frame);
            keyboard.AfterStep(runtime.GetScene());
            input.AfterFrame();
            runner.AfterFrame();
        }
        EXPECT_TRUE(runner.IsFinished());
        EXPECT_EQ(runner.GetFailureCount(), 0) << out.str();
        std::vector<Json> answers;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            answers.push_back(Json::parse(line));
        }
        return answers;
    }

    std::map<std::string, Json> SavedValues() {
        std::string script;
        for (const Common::PrefsKeyType& key : Common::PrefsKey::Types) {
            script += Json{{"pref", std::string(key.key)}}.dump() + "\n";
        }
        App::Automation::TextLineSource source(script);
        std::map<std::string, Json> saved;
        for (const Json& answer : Loop(source, Services(false))) {
            saved[answer["pref"].get<std::string>()] = Json::array({answer["value"], answer["type"]});
        }
        return saved;
    }

    static TestSupport::GameSceneDefinition Definition() {
        return TestSupport::PhoneDefinition(11);
    }

    Sdk::RemoteConfig::DesktopRemoteConfig remote;
    TestSupport::GameScene game{Definition()};
    App::InputDriver input;
    App::Automation::NetworkReachability network{true};
    App::KeyboardOverlay overlay;
    App::KeyboardControls keyboard{input};
    std::unique_ptr<Backends::GamePads> pads;
    std::unique_ptr<Backends::VirtualPad> virtualPad;
};

// Forward buttons the steering takes, most specific first.
constexpr std::array<std::string_view, 7> Forward{"howToOkButton", "clearButton", "missButton", "retryButton",
                                                  "nextButton",    "homeButton",  "startButton"};
constexpr int MaxMovesTowardsOne = 40;

// What the steering presses next: an answer while a stage waits for one, else the screen's way
// on.
std::optional<std::string> Target(const Json& dump) {
    const auto activeNamed = [&dump](std::string_view name) -> std::optional<std::string> {
        for (const Json& object : dump["objects"]) {
            if (object["active"] == true && object.value("interactable", true) && LastPart(object["path"]) == name) {
                return object["path"].get<std::string>();
            }
        }
        return std::nullopt;
    };
    const Json& stage = dump["stage"];
    if (stage.is_object() && stage["showing"] == true && !activeNamed("howToOkButton") && !activeNamed("resumeButton")) {
        if (stage["type"] == 0) {
            for (const Json& card : dump["cards"]) {
                if (card["slot"] == stage["correctSlot"]) {
                    return card["path"].get<std::string>();
                }
            }
        }
        for (const Json& button : stage["buttons"]) {
            if (button["correct"] == true && button["interactable"] == true) {
                return button["path"].get<std::string>();
            }
        }
    }
    for (std::string_view name : Forward) {
        if (auto path = activeNamed(name)) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<glm::vec2> PlaceOf(const Json& dump, const std::string& path) {
    for (const Json& card : dump["cards"]) {
        if (card["path"] == path && card["at"].is_array()) {
            return glm::vec2(card["at"][0].get<float>(), card["at"][1].get<float>());
        }
    }
    for (const Json& object : dump["objects"]) {
        if (object["path"] == path && object.contains("at")) {
            return glm::vec2(object["at"][0].get<float>(), object["at"][1].get<float>());
        }
    }
    return std::nullopt;
}

// The next key or button towards the target: Tab for the keys; for the controller the D-pad
// across and the stick up and down.
std::string MoveTowards(Hands hands, const Json& dump, const std::string& target) {
    if (hands == Hands::Keys) {
        return R"({"key": "Tab"})";
    }
    const auto from = dump["focus"].is_string() ? PlaceOf(dump, dump["focus"].get<std::string>()) : std::nullopt;
    const auto to = PlaceOf(dump, target);
    if (!from || !to) {
        return R"({"pad": "Down"})";
    }
    const glm::vec2 offset = *to - *from;
    if (std::abs(offset.y) > 20.0f) {
        return offset.y > 0.0f ? R"({"pad": "StickDown"})" : R"({"pad": "StickUp"})";
    }
    return offset.x > 0.0f ? R"({"pad": "Right"})" : R"({"pad": "Left"})";
}

// A whole run steered by the dump with one pair of hands; every line played, in order.
std::vector<Played> PlaySteered(World& world, Hands hands) {
    std::vector<Played> played;
    bool sawResult = false;
    bool ended = false;
    int moves = 0;
    SteeredLines lines([&]() -> std::optional<std::string> {
        if (ended) {
            return std::nullopt;
        }
        const Json dump = App::Automation::DumpScene(world.game.runtime.GetScene(), nullptr);
        sawResult = sawResult || world.game.refs.resultPresenter->GetGameObject().IsActiveInHierarchy();
        if (sawResult && world.game.refs.titlePresenter->GetGameObject().IsActiveInHierarchy()) {
            ended = true;
            return std::nullopt;
        }
        const std::optional<std::string> target = Target(dump);
        if (!target || moves >= MaxMovesTowardsOne) {
            moves = 0;
            played.push_back({R"({"wait": 0.1})", "", false});
        } else if (dump["focus"] == *target) {
            moves = 0;
            played.push_back({hands == Hands::Keys ? R"({"key": "Enter"})" : R"({"pad": "A"})", *target, false});
        } else {
            ++moves;
            played.push_back({MoveTowards(hands, dump, *target), "", true});
        }
        return played.back().line;
    });
    world.Loop(lines, world.Services(hands == Hands::Pad));
    EXPECT_TRUE(ended) << "the run did not come back to the title";
    return played;
}

// The same lines by pointer: each press a tap on what it pressed in the frame the key's or the
// button's press was seen, each focus move an idle key or a wait of the same number of frames.
void PlayByPointer(World& world, const std::vector<Played>& played, Hands hands) {
    std::string script;
    for (const Played& line : played) {
        if (!line.pressed.empty()) {
            // A controller's press arrives with the next frame's events: the tap waits a frame.
            if (hands == Hands::Pad) {
                script += "{\"wait\": 0}\n";
            }
            script += Json{{"press", line.pressed}}.dump() + "\n";
        } else if (line.movesFocus) {
            // A key takes two frames, a controller's button three.
            script += hands == Hands::Keys ? "{\"key\": \"Shift\"}\n" : "{\"wait\": 0.1}\n";
        } else {
            script += line.line + "\n";
        }
    }
    App::Automation::TextLineSource source(script);
    world.Loop(source, world.Services(false));
}

int CountPresses(const std::vector<Played>& played) {
    return static_cast<int>(std::count_if(played.begin(), played.end(), [](const Played& p) { return !p.pressed.empty(); }));
}

bool PressedACard(const std::vector<Played>& played) {
    return std::any_of(played.begin(), played.end(), [](const Played& p) {
        return !p.pressed.empty() && p.pressed.find('/') == std::string::npos;
    });
}

TEST(KeyboardRun, KeysAloneAndAControllerAlonePlayAWholeRunAsThePointerDoes) {
    struct Case {
        const char* what;
        Hands hands;
    };
    for (const Case c : {Case{"keys", Hands::Keys}, Case{"controller", Hands::Pad}}) {
        SCOPED_TRACE(c.what);
        std::vector<Played> played;
        std::map<std::string, Json> steered;
        {
            World world;
            played = PlaySteered(world, c.hands);
            steered = world.SavedValues();
        }
        EXPECT_TRUE(PressedACard(played)) << "no odd-card stage was answered through the focus";
        EXPECT_GE(CountPresses(played), 10);
        // Five stages, every first answer right: a finished run leaves no answers behind and
        // ranks its 100%.
        EXPECT_EQ(steered.at(std::string(Common::PrefsKey::TotalClearCount))[0], 5);
        EXPECT_EQ(steered.at(std::string(Common::PrefsKey::CorrectRanking))[0], R"({"target":[100]})");

        // The same again by pointer, from the same start.
        World again;
        PlayByPointer(again, played, c.hands);
        EXPECT_EQ(again.SavedValues(), steered);
    }
}

} // namespace
} // namespace AutomationTests
