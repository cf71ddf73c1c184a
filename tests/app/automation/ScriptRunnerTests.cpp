/*
 * Feeds scripts of JSON lines to the running game and checks the answers, one JSON object per
 * command. A test builds its script as text, passes it to Run or RunOne, then compares the
 * returned answers and often the game's own state: the scene, the saved settings, the device. Game
 * state lasts from one Run to the next inside a test, so a script can open a screen that a later
 * script presses on. Tests that need a different network, screenshot writer or analytics log put
 * it in a copy of the services first. The last test drives the runner by hand, frame by frame, to
 * stop it in the middle of a command.
 */
#include "support/AutomationFixture.h"

#include "app/SceneQuery.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/Util.h"
#include "game/Select/SelectPresenter.h"
#include "sdk/analytics/DesktopAnalytics.h"
#include "game/Title/TitlePresenter.h"

#include <algorithm>
#include <ctime>

namespace AutomationTests {
namespace {

using nlohmann::json;

// An answer without an "error" field counts as holding an empty one, so a command that succeeded
// does not match the expected words and the check fails with a message instead of an exception.
bool Contains(const json& answer, const std::string& text) {
    return answer.value("error", std::string()).find(text) != std::string::npos;
}

class ScriptTest : public GameTest {
protected:
    // The play screen's stage once a run has been started by the script.
    App::StageInfo StartedStage() {
        // The stage can be read only after this script has run, since it is the script that brings
        // the play screen up.
        Run(StartRun);
        const auto stage = App::ReadStage(runtime.GetScene());
        // An EXPECT and not an ASSERT: ASSERT macros return without a value, which a function
        // returning StageInfo does not allow. The value_or below then keeps a missing stage from
        // being dereferenced.
        EXPECT_TRUE(stage && stage->isShowing);
        return stage.value_or(App::StageInfo{});
    }

    // The same store the pref commands work on: a value set here directly is what a script's
    // "expect" reads, and what "setPref" wrote can be looked up here.
    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }
};

// Each row pairs a command with a field its answer must carry. The order of the rows matters:
// "setPref" must come before the two rows that read StageNumber back, and "quit" must stay last
// because no line after it is run.
TEST_F(ScriptTest, EveryCommandAnswersWithItsOwnFieldsAndTheCommonOnes) {
    const std::vector<std::pair<std::string, std::string>> commands = {
        {R"({"waitFor": "TitlePresenter/startButton"})", "found"},
        {R"({"wait": 0.1})", "wait"},
        {R"({"tap": [10, 10]})", "hit"},
        {R"({"press": "TitlePresenter/soundButton"})", "at"},
        {R"({"key": "Space"})", "key"},
        {R"({"network": true})", "reachable"},
        {R"({"clock": "2026-12-23T16:59:00"})", "clock"},
        {R"({"dump": true})", "objects"},
        {R"({"setPref": {"StageNumber": 4}})", "setPref"},
        {R"({"pref": "StageNumber"})", "type"},
        {R"({"expect": {"pref": "StageNumber", "value": 4}})", "value"},
        {R"({"events": true})", "events"},
        {R"({"quit": true})", "quit"},
    };
    // All rows go into one script, so the line number of an answer is also its row in the table.
    std::string script;
    for (const auto& [line, field] : commands) {
        script += line + "\n";
    }
    const auto answers = Run(script);
    // Must stop the test on a mismatch, because the loop indexes the table by the answer's
    // position.
    ASSERT_EQ(answers.size(), commands.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const json& answer = answers[i];
        EXPECT_EQ(answer["ok"], true) << commands[i].first << " -> " << answer.dump();
        EXPECT_EQ(answer["line"], static_cast<int>(i) + 1);
        EXPECT_TRUE(answer["t"].is_number() && answer["wall"].is_number()) << answer.dump();
        EXPECT_TRUE(answer.contains(commands[i].second)) << commands[i].first << " -> " << answer.dump();
        EXPECT_FALSE(answer.contains("error"));
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(ScriptTest, BadLinesAnswerWithAClearErrorAndTheScriptGoesOn) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", "line 1 is not JSON"},
        {"[1, 2]", "a command is a JSON object"},
        {"{}", "no command on line 3"},
        {R"({"jump": 1})", "unknown command \"jump\""},
        {R"({"wait": 1, "tap": [1, 2]})", "one command a line"},
        {R"({"wait": 1, "speed": 2})", "unknown field \"speed\" in a \"wait\" command"},
        {R"({"wait": 1, "timeout": 2})", "\"timeout\" only goes with \"waitFor\""},
        {R"({"wait": -1})", "wait needs a number of seconds"},
        {R"({"wait": "1"})", "wait needs a number of seconds"},
        {R"({"wait": 100000})", "wait needs a number of seconds"},
        {R"({"waitFor": ""})", "waitFor needs the path of an object"},
        {R"({"waitFor": "TitlePresenter//startButton"})", "waitFor needs the path of an object"},
        {R"({"waitFor": "TitlePresenter", "timeout": "soon"})", "timeout needs a number of seconds"},
        {R"({"tap": [1]})", "tap needs a window point"},
        {R"({"tap": [5000, 10]})", "lies outside the screen of 1080 x 1920"},
        {R"({"tap": [-1, 10]})", "lies outside the screen"},
        {R"({"press": "NoSuchThing"})", "no object has the path \"NoSuchThing\""},
        {R"({"press": "ResultPresenter/homeButton"})", "is not active"},
        {R"({"press": "Canvas"})", "Canvas has no image or label to press"},
        {R"({"press": 3})", "press needs the path of an element"},
        {R"({"key": "F13"})", "unknown key \"F13\""},
        {R"({"network": 1})", "network needs true, false or \"system\""},
        {R"({"clock": "2026-02-30T10:00:00"})", "clock needs a local time"},
        {R"({"clock": "2026-12-23 16:59:00"})", "clock needs a local time"},
        {R"({"clock": "2026-12-23T24:00:00"})", "clock needs a local time"},
        {R"({"dump": 3})", "dump needs true"},
        {R"({"dump": "Nope"})", "no object has the path \"Nope\""},
        {R"({"expect": "x"})", "expect needs"},
        {R"({"expect": {"path": "Nope", "text": "x"}})", "no object has the path \"Nope\""},
        {R"({"expect": {"path": "ResultPresenter/ageText", "text": "x"}})", "is not active"},
        {R"({"screenshot": ""})", "screenshot needs a file name"},
        {R"({"screenshot": "shot.png"})", "a screenshot needs the window; this run is headless"},
        {R"({"pref": 5})", "pref needs the name of a saved key"},
        {R"({"setPref": []})", "setPref needs an object"},
        {R"({"setPref": {"Blob": {"a": 1}}})", "an object has no stored form"},
        {R"({"quit": false})", "quit takes true"},
    };
    std::string script;
    for (const auto& [line, error] : cases) {
        script += line + "\n";
    }
    // A good command after all the bad ones shows that none of them ended the script. It adds one
    // answer, hence the size plus one below.
    script += "{\"wait\": 0}\n";
    const auto answers = Run(script);
    ASSERT_EQ(answers.size(), cases.size() + 1);
    // Runs over the cases and not the answers, since the last answer belongs to the good line and
    // has no row.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i]["ok"], false) << cases[i].first;
        EXPECT_EQ(answers[i]["line"], static_cast<int>(i) + 1);
        EXPECT_TRUE(Contains(answers[i], cases[i].second)) << cases[i].first << " -> " << answers[i].dump();
    }
    EXPECT_EQ(answers.back()["ok"], true);
    // A bad line adds exactly one to the failure count, and the good line at the end adds none.
    EXPECT_EQ(failures, static_cast<int>(cases.size()));
}

// Covers three outcomes: an object already active, one that exists but stays inactive, and a path
// that matches nothing. The two failures have different wording, so a script's author can tell a
// hidden screen from a misspelt path.
TEST_F(ScriptTest, WaitForAnswersAtOnceWhenThereAndSaysWhatItFoundWhenItTimesOut) {
    const auto answers = Run(R"({"waitFor": "TitlePresenter/startButton"}
{"waitFor": "ResultPresenter/homeButton", "timeout": 0.5}
{"waitFor": "NoSuchScreen/button", "timeout": 0}
)");
    ASSERT_EQ(answers.size(), 3u);
    // Already active: no frame was needed.
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_NEAR(SinceLaunch(answers[0]), 0.0, 1e-5);
    // The path asked for leaves out levels: "TitlePresenter/startButton" finds the button although
    // fixScreenRateObject lies between the two. The answer gives the full path from the root.
    EXPECT_EQ(answers[0]["found"], "Canvas/TitlePresenter/fixScreenRateObject/startButton");

    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_TRUE(Contains(answers[1], "\"ResultPresenter/homeButton\" did not become active within 0.5 s"));
    EXPECT_TRUE(Contains(answers[1], "it exists but is inactive: Canvas/ResultPresenter/"));
    // The time-out is seen on a frame and not between two, so the answer may come up to a frame
    // away from 0.5 s.
    EXPECT_NEAR(SinceLaunch(answers[1]), 0.5, Frame);

    EXPECT_EQ(answers[2]["ok"], false);
    // A timeout of 0 is allowed and still gives a proper failure answer.
    EXPECT_TRUE(Contains(answers[2], "(no object has that path)"));
    EXPECT_EQ(failures, 2);
}

TEST_F(ScriptTest, WaitTakesAtLeastOneFrameAndThenItsSeconds) {
    const auto answers = Run("{\"wait\": 0}\n{\"wait\": 1}\n{\"wait\": 0.05}\n");
    ASSERT_EQ(answers.size(), 3u);
    // Even a wait of 0 lets one frame pass before it answers.
    EXPECT_NEAR(SinceLaunch(answers[0]), Frame, 1e-5);
    // Times add up along the script: the second wait starts where the first ended, at one frame,
    // and ends a second later.
    EXPECT_NEAR(SinceLaunch(answers[1]), Frame + 1.0, 1e-5);
    // Frames are whole: 0.05 s is two of them.
    EXPECT_NEAR(SinceLaunch(answers[2]), 3 * Frame + 1.0, 1e-5);
}

TEST_F(ScriptTest, TapGoesThroughThePointerToTheButtonUnderIt) {
    // The point is worked out from the button's own rectangle, so the test follows the layout.
    // Corners (100, 200) and (300, 260) would give a tap at (200, 230).
    const auto [low, high] = refs.titlePresenter->startButton->GetGameObject().GetComponent<Engine::UI::Image>()->GetScreenRect();
    const glm::vec2 centre = (low + high) * 0.5f;
    const auto answers = Run("{\"tap\": [" + std::to_string(centre.x) + ", " + std::to_string(centre.y) +
                             "]}\n{\"waitFor\": \"SelectPresenter/howToOkButton\", \"timeout\": 1}\n");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_EQ(answers[0]["hit"], "Canvas/TitlePresenter/fixScreenRateObject/startButton");
    // A press frame and a release frame.
    EXPECT_NEAR(SinceLaunch(answers[0]), 2 * Frame, 1e-5);
    // The tap's own answer tells only what lay under the point. The next screen's button becoming
    // active shows that the game acted on it.
    EXPECT_EQ(answers[1]["ok"], true) << answers[1].dump();
}

TEST_F(ScriptTest, PressOnACardHitsThatCardThroughTheCamerasRay) {
    const App::StageInfo stage = StartedStage();
    // The test holds only for type 0, where the cards themselves are pressed. Type 1 is the
    // hidden-card stage, which is answered with buttons.
    ASSERT_EQ(stage.type, 0);
    // A card's object is named after its slot, so the slot number as text is the path to press.
    // The "hit" answer is the same bare number.
    const std::string slot = std::to_string(stage.correctSlot);
    const auto answers = Run("{\"press\": \"" + slot + "\"}\n{\"waitFor\": \"ConfirmPresenter/clearPopup\", \"timeout\": 1}\n");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["ok"], true) << answers[0].dump();
    EXPECT_EQ(answers[0]["hit"], slot);
    const auto& taps = refs.table.polygonObjectManager->GetTapObjectNames();
    // Looks at the game's own list of tapped objects too, so the press is known to have reached
    // the card logic and not just the script's answer.
    EXPECT_NE(std::find(taps.begin(), taps.end(), slot), taps.end());
    EXPECT_EQ(answers[1]["ok"], true) << answers[1].dump();
}

// The counterpart of pressing the right card: the same kind of press on a wrong one must open the
// miss popup.
TEST_F(ScriptTest, PressOnAnotherShownCardIsAMiss) {
    const App::StageInfo stage = StartedStage();
    int wrong = -1;
    for (int i = 0; i < 16 && wrong < 0; ++i) {
        // A negative layout entry is a slot with no card shown, so it cannot be pressed. With the
        // right card in slot 0, nothing in slot 1 and a card in slot 2, the search ends with 2.
        if (stage.layout[static_cast<std::size_t>(i)] >= 0 && i != stage.correctSlot) {
            wrong = i;
        }
    }
    // Stops here if no wrong card is shown; otherwise the script would press an object called
    // "-1".
    ASSERT_GE(wrong, 0);
    const auto answers = Run("{\"press\": \"" + std::to_string(wrong) +
                             "\"}\n{\"waitFor\": \"ConfirmPresenter/missPopup\", \"timeout\": 1}\n");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]["ok"], true) << answers[1].dump();
}

// Compares the dump with the stage read straight from the scene, then checks which objects are
// listed and that their paths can be used again in later commands.
TEST_F(ScriptTest, DumpShowsTheStageTheCardsAndTheActiveObjects) {
    const App::StageInfo stage = StartedStage();
    const json dump = RunOne(R"({"dump": true})");
    EXPECT_EQ(dump["screen"], json::array({1080, 1920}));
    EXPECT_EQ(dump["stage"]["showing"], true);
    EXPECT_EQ(dump["stage"]["type"], stage.type);
    EXPECT_EQ(dump["stage"]["correctSlot"], stage.correctSlot);
    EXPECT_EQ(dump["stage"]["layout"].size(), 16u);
    ASSERT_EQ(dump["cards"].size(), 16u);
    // The cards are listed by slot, so the right slot's number is also its index in the array, and
    // its face must match the layout's entry for that slot.
    const json& odd = dump["cards"][static_cast<std::size_t>(stage.correctSlot)];
    EXPECT_EQ(odd["face"], stage.layout[static_cast<std::size_t>(stage.correctSlot)]);
    EXPECT_TRUE(odd["at"].is_array());

    bool titleListed = false;
    for (const json& object : dump["objects"]) {
        const std::string path = object["path"];
        // A hidden object is listed itself, marked inactive, while its children are left out. The
        // title screen is hidden once a run has started, which makes it the example here.
        if (path == "Canvas/TitlePresenter") {
            titleListed = true;
            EXPECT_EQ(object["active"], false);
        }
        // Nothing under a hidden object is listed: none of it can show.
        EXPECT_FALSE(path.starts_with("Canvas/TitlePresenter/")) << path;
    }
    EXPECT_TRUE(titleListed);
    // Every path leads back to its own object.
    for (const json& object : dump["objects"]) {
        const std::string path = object["path"];
        const Engine::GameObject* found = App::FindObject(runtime.GetScene(), path);
        ASSERT_TRUE(found) << path;
        EXPECT_EQ(App::PathOf(*found), path);
    }

    // Given a path in place of true, the dump covers that part of the scene, and the object named
    // comes first in the list.
    const json part = RunOne(R"({"dump": "SelectPresenter/buttonsObject"})");
    ASSERT_FALSE(part["objects"].empty());
    EXPECT_EQ(part["objects"][0]["path"], "Canvas/SelectPresenter/fixScreenRateObject/buttonsObject");
}

TEST_F(ScriptTest, DumpOfAHiddenCardStageNamesTheRightButtonAndPressingItClears) {
    // Stage 80 of 200 is a hidden-card stage; a saved run there starts through the continue dialog.
    Common::GlobalParams::StageNumber = 80;
    // Each press is preceded by a wait for its target, because pressing an object that is not
    // active yet is an error. The continue dialog must be answered before the how-to button can
    // appear.
    Run(R"({"waitFor": "TitlePresenter/startButton"}
{"press": "TitlePresenter/startButton"}
{"waitFor": "DialogPresenter/yesButton"}
{"press": "DialogPresenter/yesButton"}
{"waitFor": "SelectPresenter/howToOkButton"}
{"press": "SelectPresenter/howToOkButton"}
{"wait": 0.5}
)");
    const json dump = RunOne(R"({"dump": true})");
    // Stops if the stage is of another type, as the hidden face and the buttons read below belong
    // to this one.
    ASSERT_EQ(dump["stage"]["type"], 1);
    const int hidden = dump["stage"]["hiddenFace"];
    std::string right;
    int rightCount = 0;
    // Finds the right button from the dump alone, as a script would have to: the one marked
    // correct, whose face must equal the hidden face.
    for (const json& button : dump["stage"]["buttons"]) {
        // The buttons share a name; their paths still tell them apart.
        const Engine::GameObject* found = App::FindObject(runtime.GetScene(), button["path"].get<std::string>());
        ASSERT_TRUE(found);
        EXPECT_EQ(App::PathOf(*found), button["path"]);
        EXPECT_GE(button["face"].get<int>(), 0);
        if (button["correct"] == true) {
            ++rightCount;
            right = button["path"];
            EXPECT_EQ(button["face"], hidden);
        }
    }
    // Exactly one button may be marked correct. With none, the path to press would be left empty;
    // with two, the last would win unnoticed.
    ASSERT_EQ(rightCount, 1) << dump["stage"].dump();
    const auto answers = Run("{\"press\": \"" + right + "\"}\n{\"waitFor\": \"ConfirmPresenter/clearPopup\", \"timeout\": 1}\n");
    ASSERT_EQ(answers.size(), 2u);
    // "found" is the object the path led to and "hit" the one the pointer reached. They are equal
    // when nothing else lies over the button at the pressed point.
    EXPECT_EQ(answers[0]["hit"], answers[0]["found"]) << answers[0].dump() << dump["stage"].dump();
    EXPECT_EQ(answers[1]["ok"], true) << answers[1].dump();
}

TEST_F(ScriptTest, PrefAndSetPrefKeepTheTypesTheGameUses) {
    // One "setPref" argument as JSON text, with the value and the type name that must be read
    // back. A null type stands for a key that is not stored.
    struct Case {
        std::string setting;
        json value;
        json type;
    };
    // Custom is a key without a type of its own, so the value given decides how it is stored: 1.5
    // as a float, false as the int 0, a list as text. Its rows overwrite one another in order, and
    // the last, null, removes what the earlier ones stored.
    const std::vector<Case> cases = {
        {R"({"TotalClearCount": 7})", 7, "int"},
        // The game keeps its answer time as a float, whatever the script wrote.
        {R"({"AnswerTime": 3})", 3.0, "float"},
        {R"({"IsMute": true})", 1, "int"},
        {R"({"IsMute": 2})", 2, "int"},
        {R"({"CorrectCount": [true, false]})", R"({"target":[true,false]})", "string"},
        {R"({"CorrectRanking": [80, 60]})", R"({"target":[80,60]})", "string"},
        // A list's stored text itself, damaged on purpose.
        {R"({"CorrectCount": "{broken"})", "{broken", "string"},
        {R"({"Custom": "text"})", "text", "string"},
        {R"({"Custom": 1.5})", 1.5, "float"},
        {R"({"Custom": false})", 0, "int"},
        {R"({"Custom": [1, "a"]})", R"({"target":[1,"a"]})", "string"},
        {R"({"Custom": null})", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The key is taken from the setting itself, so a case must hold exactly one; a second key
        // would go unchecked.
        const std::string key = json::parse(c.setting).begin().key();
        const auto answers = Run("{\"setPref\": " + c.setting + "}\n{\"pref\": \"" + key + "\"}\n");
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0]["ok"], true) << c.setting << " -> " << answers[0].dump();
        // The answer echoes the stored form and not the one given: true comes back as 1, and [80,
        // 60] as the text {"target":[80,60]}.
        EXPECT_EQ(answers[0]["setPref"][key], c.value) << c.setting;
        EXPECT_EQ(answers[1]["value"], c.value) << c.setting;
        // The value alone cannot show the stored type, because JSON numbers compare by amount and
        // 3 equals 3.0. This check is what tells the int from the float.
        EXPECT_EQ(answers[1]["type"], c.type) << c.setting;
    }
    // Written as the game writes them: the game reads them back.
    Run(R"({"setPref": {"CorrectCount": [true, false, true], "CorrectRanking": [90, 40]}})");
    // Reads through the game's own list functions, so a change to the stored text that only the
    // script side understood would fail here.
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<bool>(Common::PrefsKey::CorrectCount),
              (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Common::Velmo::PrefsUtility::GetList<int>(Common::PrefsKey::CorrectRanking), (std::vector<int>{90, 40}));
}

TEST_F(ScriptTest, SetPrefWithABadValueWritesNothing) {
    // Several rows sit just past a limit: -2147483649 is one below the lowest 32-bit integer,
    // 4294967296 is 2 to the power 32, and 1e39 is above the largest float, about 3.4e38, though
    // it fits a double. 5.0 is refused for StageNumber although it is whole, because it is written
    // as a fraction. Custom has no type of its own, so its errors are worded differently.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"StageNumber": "five"})", "StageNumber is a 32-bit integer"},
        {R"({"StageNumber": 1.5})", "StageNumber is a 32-bit integer"},
        {R"({"StageNumber": 3000000000})", "StageNumber is a 32-bit integer"},
        {R"({"Custom": 3000000000})", "does not fit a 32-bit integer"},
        {R"({"StageNumber": -2147483649})", "StageNumber is a 32-bit integer"},
        {R"({"StageNumber": 5.0})", "StageNumber is a 32-bit integer"},
        {R"({"StageNumber": 1e10})", "StageNumber is a 32-bit integer"},
        {R"({"IsMute": 0.5})", "IsMute is a boolean"},
        {R"({"AnswerTime": "long"})", "AnswerTime is a number of seconds"},
        // Past a float's range: it would be stored as infinity and read back as absent.
        {R"({"AnswerTime": 1e39})", "within a float's range"},
        {R"({"AnswerTime": -1e39})", "within a float's range"},
        {R"({"AnswerTime": 1e308})", "within a float's range"},
        {R"({"Custom": 1e39})", "out of a float's range"},
        {R"({"CorrectRanking": [1, 2.5]})", "CorrectRanking is a list of 32-bit integers"},
        {R"({"CorrectRanking": [4294967296]})", "CorrectRanking is a list of 32-bit integers"},
        {R"({"IsMute": "yes"})", "IsMute is a boolean"},
        {R"({"CorrectCount": [1, 0]})", "CorrectCount is a list of booleans"},
        {R"({"CorrectRanking": [true]})", "CorrectRanking is a list of 32-bit integers"},
        // The good value before the bad one is not written either.
        {R"({"TotalClearCount": 5, "AnswerTime": "x"})", "nothing was written"},
    };
    for (const auto& [setting, error] : cases) {
        const json answer = RunOne("{\"setPref\": " + setting + "}");
        EXPECT_EQ(answer["ok"], false) << setting;
        EXPECT_TRUE(Contains(answer, error)) << setting << " -> " << answer.dump();
    }
    // Looks at the store only after all the refusals, so one wrong write by any row shows up.
    // TotalClearCount is in the list because its value was good and had to be held back with the
    // bad one. The check needs a store that began without these keys.
    for (const char* key : {"StageNumber", "Custom", "AnswerTime", "IsMute", "CorrectCount", "CorrectRanking",
                            "TotalClearCount"}) {
        EXPECT_FALSE(Settings().HasKey(key)) << key;
    }
}

TEST_F(ScriptTest, ExpectComparesTheTextAsSetOrAsAPlayerReadsIt) {
    Engine::GameObject& probe = refs.canvas->CreateChild("Probe");
    // The size tag makes the two readings differ: the text as set keeps the tag, while a player
    // sees only "12才". Either one satisfies "expect".
    probe.AddComponent<Engine::UI::Label>().text = "12<size=100>才</size>";
    // 2.5 has an exact float form, so the stored value equals the 2.5 in the script without any
    // tolerance.
    Settings().SetFloat("AnswerTime", 2.5f);
    const auto answers = Run(R"({"expect": {"path": "Probe", "text": "12才"}}
{"expect": {"path": "Probe", "text": "12<size=100>才</size>"}}
{"expect": {"path": "Probe", "text": "13才"}}
{"expect": {"pref": "AnswerTime", "value": 2.5}}
{"expect": {"pref": "AnswerTime", "value": 3}}
{"expect": {"pref": "Missing", "value": null}}
)");
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_EQ(answers[1]["ok"], true);
    EXPECT_EQ(answers[2]["ok"], false);
    EXPECT_TRUE(Contains(answers[2], "Canvas/Probe shows \"12<size=100>才</size>\", not \"13才\""));
    // A failed "expect" still gives the text it found, tags included, so the script's author can
    // see what was there.
    EXPECT_EQ(answers[2]["text"], "12<size=100>才</size>");
    EXPECT_EQ(answers[3]["ok"], true);
    EXPECT_EQ(answers[4]["ok"], false);
    EXPECT_TRUE(Contains(answers[4], "AnswerTime holds 2.5, not 3"));
    // Expecting null is how a script checks that a key is not saved.
    EXPECT_EQ(answers[5]["ok"], true);
}

TEST_F(ScriptTest, TheClockIsTheDevicesAndRunsOnWithGameTime) {
    // Two seconds before the year ends plus a wait of three gives 00:00:01 on 1 January 2027, so
    // every field from the year to the second has to roll over.
    Run("{\"clock\": \"2026-12-31T23:59:58\"}\n{\"wait\": 3}\n");
    const Engine::LocalTime later = runtime.GetDevice().GetLocalTime();
    EXPECT_EQ(later.year, 2027);
    EXPECT_EQ(later.month, 1);
    EXPECT_EQ(later.day, 1);
    EXPECT_EQ(later.hour, 0);
    EXPECT_EQ(later.minute, 0);
    EXPECT_EQ(later.second, 1);

    // A zone given with the time is the offset the game writes down with it; a malformed one
    // is refused and leaves the clock as it was.
    const auto zoned = Run("{\"clock\": \"2026-12-31T23:59:58+09:00\"}\n{\"clock\": \"2026-12-31T23:59:58+9\"}\n");
    ASSERT_EQ(zoned.size(), 2u);
    EXPECT_EQ(zoned[0]["ok"], true);
    EXPECT_EQ(zoned[1]["ok"], false);
    // Still the offset of the first line, 9 hours or 32400 seconds: the refused second line
    // changed nothing.
    EXPECT_EQ(runtime.GetDevice().GetLocalTime().utcOffsetSeconds, 9 * 3600);
    Run("{\"clock\": \"2026-12-31T23:59:58-05:30\"}\n");
    // The sign covers the minutes as well as the hours: -05:30 is -(18000 + 1800), or -19800
    // seconds.
    EXPECT_EQ(runtime.GetDevice().GetLocalTime().utcOffsetSeconds, -(5 * 3600 + 30 * 60));

    // The sky follows the hour the game reads.
    Run("{\"clock\": \"2026-12-23T17:00:00\"}\n");
    // Called by hand after the clock is set, since it is this call that picks the sky for the
    // hour. 17 o'clock must give the evening one.
    Common::Velmo::Util::TimeChangeSkybox();
    ASSERT_TRUE(runtime.GetScene().GetSkyMaterial());
    EXPECT_NE(runtime.GetScene().GetSkyMaterial()->path.find("Evening"), std::string::npos);

    Run("{\"clock\": \"system\"}\n");
    const std::time_t now = std::time(nullptr);
    std::tm system{};
    localtime_r(&now, &system);
    const Engine::LocalTime restored = runtime.GetDevice().GetLocalTime();
    // The C library counts years from 1900 and months from 0, so 126 and 11 stand for December
    // 2026. Smaller units are not compared, because time passes between the two readings.
    EXPECT_EQ(restored.year, system.tm_year + 1900);
    EXPECT_EQ(restored.month, system.tm_mon + 1);
}

TEST_F(ScriptTest, NetworkForcesWhatTheGameSeesUntilItIsGivenBackToTheSystem) {
    // Stands in for a machine without a network and starts with no forced answer. The services
    // keep only a pointer to it, so it has to outlive each Run that uses them.
    App::Automation::NetworkReachability system(std::nullopt, [] { return false; });
    App::Automation::ScriptServices services = Services();
    services.network = &system;
    const auto answers = Run(R"({"network": true}
{"network": "system"}
{"network": false}
)",
                             services);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["reachable"], true);
    EXPECT_EQ(answers[1]["reachable"], false);
    EXPECT_EQ(answers[2]["reachable"], false);
    EXPECT_FALSE(Common::Velmo::Util::IsNetworkConnection());
    // Forcing true while the system says false is the telling case. The false checked just above
    // would look the same whether it was forced or read from the system.
    Run("{\"network\": true}\n", services);
    EXPECT_TRUE(Common::Velmo::Util::IsNetworkConnection());
}

TEST_F(ScriptTest, ScreenshotGoesToTheRenderer) {
    std::vector<std::string> written;
    App::Automation::ScriptServices services = Services();
    // Takes the renderer's place, noting each path and returning a reason when the write fails.
    // The runner puts that reason at the end of its own error.
    services.screenshot = [&](const std::string& path) -> std::string {
        written.push_back(path);
        return path == "full.png" ? "no room left" : "";
    };
    const auto answers = Run("{\"screenshot\": \"title.png\"}\n{\"screenshot\": \"full.png\"}\n", services);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_TRUE(Contains(answers[1], "the screenshot was not written: no room left"));
    // The names reach the writer unchanged, once each and in script order.
    EXPECT_EQ(written, (std::vector<std::string>{"title.png", "full.png"}));
}

TEST_F(ScriptTest, EventsAnswersThisProcesssAnalyticsEventsInOrder) {
    auto analytics = Sdk::Analytics::DesktopAnalytics::Open("");
    App::Automation::ScriptServices services = Services();
    services.analytics = analytics.get();
    // Logged before the script starts, so the answer must cover earlier events as well as those
    // logged while it runs.
    analytics->LogEvent("MAX_Banner_NoFill");
    const auto answers = Run(R"({"events": true}
{"events": "all"}
)",
                             services);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(answers[0]["events"].size(), 1u);
    EXPECT_EQ(answers[0]["events"][0]["name"], "MAX_Banner_NoFill");
    // The closing Z marks the time as UTC.
    EXPECT_TRUE(answers[0]["events"][0]["at"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_TRUE(Contains(answers[1], "events takes true"));

    // Later events follow the earlier ones.
    analytics->LogEvent("LAP_Reward_NoFill");
    const json later = Run("{\"events\": true}\n", services).at(0);
    // Asking for the events does not use them up: the first one, already answered once, is given
    // again ahead of the new one.
    ASSERT_EQ(later["events"].size(), 2u);
    EXPECT_EQ(later["events"][0]["name"], "MAX_Banner_NoFill");
    EXPECT_EQ(later["events"][1]["name"], "LAP_Reward_NoFill");
}

TEST_F(ScriptTest, BlankLinesAreSkippedAndIdsComeBack) {
    const auto answers = Run("\n{\"wait\": 0, \"id\": \"first\"}\n  \n{\"pref\": \"X\", \"id\": 3}\r\n");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["line"], 2);
    EXPECT_EQ(answers[0]["id"], "first");
    EXPECT_EQ(answers[1]["line"], 4);
    EXPECT_EQ(answers[1]["id"], 3);
}

TEST_F(ScriptTest, QuitEndsTheScriptAndStopCutsACommandShort) {
    const auto answers = Run("{\"quit\": true}\n{\"wait\": 1}\n");
    // One answer for two lines: the wait after "quit" is never run.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["quit"], true);

    App::Automation::TextLineSource source("{\"wait\": 100}\n{\"wait\": 1}\n");
    std::ostringstream out;
    // Built by hand here because the test has to step in while a command is still running.
    App::Automation::ScriptRunner runner(source, out, Services());
    runner.BeforeFrame(true);
    // One frame is far too short for a wait of 100 s, so the command is still open when Stop is
    // called.
    StepFrame(&runner, nullptr);
    EXPECT_FALSE(runner.IsFinished());
    runner.Stop("the game ended");
    EXPECT_TRUE(runner.IsFinished());
    // The command cut short counts as a failure. The second wait never began, so it adds nothing.
    EXPECT_EQ(runner.GetFailureCount(), 1);
    // Parsing the whole output as one value also shows that only one answer was written, since a
    // second object after the first would make the parse throw.
    const json answer = json::parse(out.str());
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "the game ended");
    EXPECT_EQ(answer["line"], 1);
}

} // namespace
} // namespace AutomationTests
