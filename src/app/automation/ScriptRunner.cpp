/*
 * Runs a script of JSON commands against the live game, one per line, and writes one JSON answer
 * line for each command or refused line. BeforeFrame reads lines and hands them to Execute, which
 * checks the fields and calls the handler from the command table. A handler either answers at once
 * through Succeed or Fail, or leaves a Pending that stops further reading until AfterFrame sees it
 * finished. The two calls therefore have to alternate around the game's frame. The current line
 * number and id are shared state that ties each answer to its command, and the ended flag stops
 * the reading.
 */
#include "app/automation/ScriptRunner.h"

#include "app/SceneQuery.h"
#include "app/automation/NetworkReachability.h"
#include "app/automation/SceneDump.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "backends/gamepad/GamePads.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "sdk/analytics/DesktopAnalytics.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <utility>

namespace App::Automation {
namespace {

using Json = nlohmann::ordered_json;

// Game time is summed from float frame steps; a wait that lands this close is complete.
constexpr double TimeTolerance = 1e-6;

// The transparent comparator std::less<> lets ParseKeys look up a string_view without building a
// string. The map is built once, on first use, and its sorted order is also the order of the key
// list in Key's error message.
const std::map<std::string, Engine::Key, std::less<>>& KeyNames() {
    static const std::map<std::string, Engine::Key, std::less<>> keys = {
        {"Enter", Engine::Key::Enter}, {"Space", Engine::Key::Space}, {"Escape", Engine::Key::Escape},
        {"1", Engine::Key::Num1},      {"2", Engine::Key::Num2},      {"3", Engine::Key::Num3},
        {"4", Engine::Key::Num4},      {"F1", Engine::Key::F1},       {"F11", Engine::Key::F11},
        {"F12", Engine::Key::F12},     {"Left", Engine::Key::Left},   {"Right", Engine::Key::Right},
        {"Up", Engine::Key::Up},       {"Down", Engine::Key::Down},   {"H", Engine::Key::H},
        {"Tab", Engine::Key::Tab},     {"P", Engine::Key::P},         {"Pause", Engine::Key::Pause},
        {"Q", Engine::Key::Q},         {"Shift", Engine::Key::Shift}, {"Ctrl", Engine::Key::Ctrl},
    };
    return keys;
}

// The game's own clock, which the simulated local clock and the "t" field of an answer follow.
// Deadlines use LoopTime instead.
double GameTime() { return Engine::GetRuntime().GetTime().GetTime(); }
// Waits count the loop's seconds, which go on while the game is paused: a script can wait
// through a pause, where game time stands still.
double LoopTime() { return Engine::GetRuntime().GetTime().GetUnscaledTime(); }

// A command's argument as the person wrote it, for messages.
std::string Shown(const Json& value) { return Engine::Json::Dump(value); }

// Shared by wait and timeout. Both ends count as valid, so 0 and MaxWaitSeconds itself pass.
// Nothing is clamped: a negative, infinite or too large number gives nullopt, and the caller turns
// that into a refusal.
std::optional<double> Seconds(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > ScriptRunner::MaxWaitSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// A missing key becomes JSON null, so a script can tell it from a stored 0 or an empty string.
// Expect, pref and setPref all report through here, which keeps the form of a value the same in
// their answers.
Json StoredValue(const std::optional<Engine::SettingsValue>& value) {
    if (!value) {
        return nullptr;
    }
    if (const int* i = std::get_if<int>(&*value)) {
        return *i;
    }
    if (const float* f = std::get_if<float>(&*value)) {
        // A stored 4.95f widened directly to double would be 4.949999809265137. The short double
        // makes the answer readable and lets ExpectPref compare it exactly with the 4.95 a script
        // writes.
        return ShortestDouble(*f);
    }
    return std::get<std::string>(*value);
}

// Must name the same alternative that StoredValue returns. The type is reported separately because
// JSON can blur it: a float 3.0 and an int 3 compare equal in ExpectPref, and only this field
// tells them apart.
Json StoredType(const std::optional<Engine::SettingsValue>& value) {
    if (!value) {
        return nullptr;
    }
    if (std::holds_alternative<int>(*value)) {
        return "int";
    }
    return std::holds_alternative<float>(*value) ? "float" : "string";
}

// [SECTION] Saved keys as the game writes them

// The number as a float when a float holds it: 1e39 would be stored as infinity.
std::optional<float> AsStoredFloat(const Json& value) {
    const std::optional<double> number = Engine::Json::As<double>(value);
    // The range is tested while the number is still a double, because converting a double beyond
    // the float range is undefined behaviour in C++. Small losses of precision are accepted; just
    // the magnitude is checked.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(*number);
}

// One write of a setPref, checked before anything is written so that a bad value leaves the
// store as it was.
struct PrefWrite {
    std::string key;
    // Runs after PlanWrite has returned and its JSON argument may be gone, so each lambda captures
    // the key and the converted value by copy. Capturing by reference here would leave it
    // dangling.
    std::function<void(Engine::SettingsStore&)> write;
};

using PlannedWrite = Engine::Result<PrefWrite>;

// Turns one key and its JSON value into a write that is not yet carried out, or into an error
// text. A key the game knows must match its declared type; for other keys the JSON type decides
// how the value is stored. SetPref collects these plans and runs them once all have succeeded.
PlannedWrite PlanWrite(const std::string& key, const Json& value) {
    // Null is handled before the type is looked up, so deleting works for known and unknown keys
    // alike.
    if (value.is_null()) {
        return PrefWrite{key, [key](Engine::SettingsStore& store) { store.DeleteKey(key); }};
    }
    using Common::PrefsType;
    const std::optional<PrefsType> known = Common::PrefsKey::TypeOf(key);
    const std::optional<int> integer = Engine::Json::As<int>(value);
    if (!known) {
        // A key the game does not save: stored by the value's own JSON type.
        if (value.is_boolean()) {
            const int stored = value.get<bool>() ? 1 : 0;
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetInt(key, stored); }};
        }
        // Whole numbers are tried before the general number branch, so 5 is stored as an int and
        // 5.5 as a float.
        if (integer) {
            return PrefWrite{key, [key, integer](Engine::SettingsStore& store) { store.SetInt(key, *integer); }};
        }
        // Reached by a whole number that did not fit an int, such as 3000000000. Without this
        // branch it would fall through to the float case below and be stored silently with another
        // type and fewer digits.
        if (value.is_number_integer() || value.is_number_unsigned()) {
            return PlannedWrite::Failure(key + ": " + Shown(value) + " does not fit a 32-bit integer");
        }
        if (value.is_number()) {
            const std::optional<float> stored = AsStoredFloat(value);
            if (!stored) {
                return PlannedWrite::Failure(key + ": " + Shown(value) + " is out of a float's range");
            }
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetFloat(key, *stored); }};
        }
        if (value.is_string()) {
            const auto stored = value.get<std::string>();
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetString(key, stored); }};
        }
        if (value.is_array()) {
            // The game's own form of a list.
            const std::string stored = Engine::Json::Dump(Json{{"target", value}});
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetString(key, stored); }};
        }
        return PlannedWrite::Failure(key +
                                     ": an object has no stored form; give a number, a string, a boolean, a list or null");
    }

    switch (*known) {
    case PrefsType::Bool:
        if (value.is_boolean()) {
            const bool flag = value.get<bool>();
            // The store parameter is left unnamed because PrefsUtility does the writing, which
            // keeps the stored form of a boolean in one place. The list cases below go the same
            // way.
            return PrefWrite{key, [key, flag](Engine::SettingsStore&) { Common::Velmo::PrefsUtility::SetBool(key, flag); }};
        }
        // The stored integer itself, for trying out values other than 1 and 0.
        if (integer) {
            return PrefWrite{key, [key, integer](Engine::SettingsStore& store) { store.SetInt(key, *integer); }};
        }
        return PlannedWrite::Failure(key + " is a boolean (true, false, or the stored integer), not " + Shown(value));
    case PrefsType::Int:
        if (integer) {
            return PrefWrite{key, [key, integer](Engine::SettingsStore& store) { store.SetInt(key, *integer); }};
        }
        return PlannedWrite::Failure(key + " is a 32-bit integer, not " + Shown(value));
    case PrefsType::Float:
        // A whole number such as 3 is accepted for a float key and stored as 3.0, unlike an
        // unknown key, where 3 would become an int.
        if (const std::optional<float> stored = AsStoredFloat(value)) {
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetFloat(key, *stored); }};
        }
        return PlannedWrite::Failure(key + " is a number of seconds within a float's range, not " + Shown(value));
    case PrefsType::String:
        if (value.is_string()) {
            const auto stored = value.get<std::string>();
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetString(key, stored); }};
        }
        return PlannedWrite::Failure(key + " is a string, not " + Shown(value));
    case PrefsType::BoolList:
    case PrefsType::IntList: {
        // A string is the stored text itself (a damaged list, say); a list is written as the
        // game writes it.
        if (value.is_string()) {
            // The text is written without being parsed or checked, so a list key can be given
            // content that is no list at all.
            const auto stored = value.get<std::string>();
            return PrefWrite{key, [key, stored](Engine::SettingsStore& store) { store.SetString(key, stored); }};
        }
        if (*known == PrefsType::BoolList) {
            if (auto list = Engine::Json::AsList<bool>(value)) {
                return PrefWrite{key, [key, list = *list](Engine::SettingsStore&) {
                                     Common::Velmo::PrefsUtility::SetList<bool>(key, list);
                                 }};
            }
            return PlannedWrite::Failure(key + " is a list of booleans, not " + Shown(value));
        }
        if (auto list = Engine::Json::AsList<int>(value)) {
            return PrefWrite{key, [key, list = *list](Engine::SettingsStore&) {
                                 Common::Velmo::PrefsUtility::SetList<int>(key, list);
                             }};
        }
        return PlannedWrite::Failure(key + " is a list of 32-bit integers, not " + Shown(value));
    }
    }
    // The switch has no default, and each case returns. This line is reached just for an enum
    // value that none of the cases names, and it turns that into a refusal.
    return PlannedWrite::Failure(key + " has no stored form");
}

// [SECTION] Local clock

struct ClockValue {
    // The wall time as read, counted as if it were UTC.
    std::chrono::sys_seconds moment;
    // Given with the time, or else the system zone's at that time.
    std::optional<int> utcOffsetSeconds;
};

// "2026-12-23T16:59:00", the local time as a wall clock shows it, optionally with the zone's
// offset from UTC ("+09:00", "-05:00", "Z").
std::optional<ClockValue> ParseClock(const std::string& text) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    char tail = 0;
    // The seventh conversion, %c, is a trap for leftovers: exactly 6 conversions means the 19
    // characters were used up. "2026-1-23T16:59:00Z" is also 19 characters long, but there the
    // month takes one digit, the Z lands in tail, sscanf returns 7 and the text is refused. The
    // zone is cut off first so that it can't trigger this.
    if (text.size() < 19 || std::sscanf(text.substr(0, 19).c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &year, &month, &day,
                                        &hour, &minute, &second, &tail) != 6) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // sscanf checks widths, not calendar sense. date.ok() refuses days such as February 30, and a
    // leap second written as :60 is refused as well.
    if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // The digits are stored as if they were UTC and never shifted by the zone. "16:59:00+09:00"
    // keeps hour 16 here, and the offset travels beside it.
    ClockValue value{std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                         std::chrono::seconds(second),
                     std::nullopt};
    const std::string zone = text.substr(19);
    if (zone == "Z") {
        value.utcOffsetSeconds = 0;
    } else if (!zone.empty()) {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        // The length is tested first, so the indexing up to zone[5] stays inside the string.
        // "+0900" and "+9:00" both fail here because they have five characters.
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !isDigit(zone[1]) || !isDigit(zone[2]) ||
            zone[3] != ':' || !isDigit(zone[4]) || !isDigit(zone[5])) {
            return std::nullopt;
        }
        const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
        const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
        // The zones people live in run from -12:00 to +14:00.
        if (hours > 14 || minutes > 59) {
            return std::nullopt;
        }
        // The sign covers hours and minutes together: "-05:30" gives -(5 * 3600 + 30 * 60) =
        // -19800 seconds.
        value.utcOffsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return value;
}

Engine::LocalTime ToLocalTime(std::chrono::sys_seconds moment, std::optional<int> utcOffsetSeconds) {
    // floor rounds toward the past, so a moment before 1970 still gets the right day and a time of
    // day that is not negative. A plain duration_cast rounds toward zero and would break both.
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{moment - day};
    Engine::LocalTime local{static_cast<int>(date.year()),
                            static_cast<int>(static_cast<unsigned>(date.month())),
                            static_cast<int>(static_cast<unsigned>(date.day())),
                            static_cast<int>(time.hours().count()),
                            static_cast<int>(time.minutes().count()),
                            static_cast<int>(time.seconds().count())};
    // Set last because SystemUtcOffsetSeconds needs the finished date and time to tell which
    // offset applies then. As the clock calls this function anew on each reading, a running clock
    // can cross a daylight saving change and pick up the new offset.
    local.utcOffsetSeconds = utcOffsetSeconds ? *utcOffsetSeconds : Engine::SystemUtcOffsetSeconds(local);
    return local;
}

} // namespace

// The stream is held by reference and has to outlive the runner. Members of the services may be
// empty, depending on the kind of run, so each handler tests the one it needs and refuses the
// command when it is absent.
ScriptRunner::ScriptRunner(LineSource& lines, std::ostream& answers, ScriptServices given)
    : source(lines), out(answers), services(std::move(given)) {}

// Reads and executes lines until one of them leaves a Pending or there is nothing more to read.
// Several commands that answer at once can thus run before the same frame, while a wait or gesture
// holds back the lines after it. waitForInput is passed through to the source for each line.
void ScriptRunner::BeforeFrame(bool waitForInput) {
    while (!pending && !ended) {
        ScriptLine next = source.Next(waitForInput);
        // No line was taken, so lineNumber stays as it is and the next call asks again.
        if (next.kind == ScriptLine::Kind::NotYet) {
            return;
        }
        if (next.kind == ScriptLine::Kind::Ended || next.kind == ScriptLine::Kind::Failed) {
            // A read error and a normal end both stop the script. The text kept here is what tells
            // them apart: it is emptied on a normal end.
            readError = next.kind == ScriptLine::Kind::Failed ? next.text : "";
            ended = true;
            return;
        }
        // Counted before the line is looked at, so blank and overlong lines count too and the
        // "line" in an answer matches the line in the script.
        ++lineNumber;
        if (next.kind == ScriptLine::Kind::TooLong) {
            // The line's content is not available, so its id is unknown. Without the reset the
            // failure would be reported under the previous command's id.
            currentId = nullptr;
            Fail("line " + std::to_string(lineNumber) + " is longer than " + std::to_string(MaxLineBytes) +
                 " bytes; it is skipped");
            continue;
        }
        if (next.text.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        Execute(next.text);
    }
}

// Completes the pending command if this frame finished it. Since nothing can be finished before
// the first call after a frame, even a wait of 0 seconds spans one frame.
void ScriptRunner::AfterFrame() {
    if (!pending) {
        return;
    }
    const double now = LoopTime();
    switch (pending->kind) {
    case Pending::Kind::Wait:
        // With float steps the loop may reach 0.9999999 when the deadline is 1.0. Adding the
        // tolerance of 0.000001 counts that as reached instead of costing another frame.
        if (now + TimeTolerance >= pending->until) {
            // The pending command is moved out and cleared before it is answered, so the runner is
            // already free for the next line. The answer uses the line and id saved with the
            // command.
            Pending done = std::move(*pending);
            pending.reset();
            Answer(true, "", std::move(done.fields), done.line, done.id);
        }
        return;
    case Pending::Kind::WaitFor:
        CheckWaitFor();
        return;
    case Pending::Kind::Gesture:
        // StartGesture is reached after the handlers have checked services.input, so the test here
        // guards the pointer and does not decide the result. A gesture has no deadline of its own
        // and stays pending until the driver reports its ticket done.
        if (services.input && services.input->IsDone(pending->ticket)) {
            Pending done = std::move(*pending);
            pending.reset();
            Answer(true, "", std::move(done.fields), done.line, done.id);
        }
        return;
    }
}

// Ends the script from outside. A command still under way is answered as failed with the given
// reason, so its sender is not left without an answer; with nothing pending no answer is written.
// Lines not yet read are dropped.
void ScriptRunner::Stop(const std::string& reason) {
    if (pending) {
        Pending cut = std::move(*pending);
        pending.reset();
        // Answer does not count failures. Fail does, but it reports the current line, so code that
        // answers for a pending command raises the counter itself.
        ++failures;
        Answer(false, reason, std::move(cut.fields), cut.line, cut.id);
    }
    ended = true;
}

// Checks the whole line before any handler runs: it must be an object with exactly one command, no
// unknown field, and options that belong to that command. A refused line therefore has no effect
// on the game.
void ScriptRunner::Execute(const std::string& text) {
    currentId = nullptr;
    const Engine::Result<Json> parsedLine = Engine::Json::ParseOrdered(text);
    if (!parsedLine.IsOk()) {
        Fail("line " + std::to_string(lineNumber) + " is not JSON: " + parsedLine.Error());
        return;
    }
    const Json* parsed = &parsedLine.Value();
    if (!parsed->is_object()) {
        Fail("a command is a JSON object, such as {\"wait\": 1}; line " + std::to_string(lineNumber) + " is " +
             std::string(parsed->type_name()));
        return;
    }
    // Read before the other checks so that their failures carry the id too. It may be any JSON
    // value and is sent back as given; a null id is treated as none.
    if (const auto id = parsed->find("id"); id != parsed->end()) {
        currentId = *id;
    }
    std::vector<const Command*> commands;
    std::vector<std::string> unknown;
    // A command's own extra field ("timeout"), and the command it belongs to.
    std::vector<std::pair<std::string, const Command*>> options;
    for (const auto& [key, value] : parsed->items()) {
        if (const Command* command = FindCommand(key)) {
            commands.push_back(command);
        } else if (const Command* owner = OptionOwner(key)) {
            options.emplace_back(key, owner);
        } else if (key != "id") {
            unknown.push_back(key);
        }
    }
    // With an unknown field the message takes that for a misspelt command. A line with just an id
    // or a timeout has no unknown field and is told that it has no command.
    if (commands.empty()) {
        Fail(unknown.empty() ? "no command on line " + std::to_string(lineNumber) + " (the commands: " + CommandList() + ")"
                             : "unknown command \"" + unknown.front() + "\" (the commands: " + CommandList() + ")");
        return;
    }
    const Command& command = *commands.front();
    if (commands.size() > 1) {
        Fail("one command a line; line " + std::to_string(lineNumber) + " has \"" + std::string(command.name) +
             "\" and \"" + std::string(commands[1]->name) + "\"");
        return;
    }
    if (!unknown.empty()) {
        Fail("unknown field \"" + unknown.front() + "\" in a \"" + std::string(command.name) + "\" command");
        return;
    }
    for (const auto& [option, owner] : options) {
        // Compares addresses, which works because both pointers lead into the one static table.
        // {"tap": [1, 2], "timeout": 5} stops here, as timeout belongs to waitFor.
        if (owner != &command) {
            Fail("\"" + option + "\" only goes with \"" + std::string(owner->name) + "\"");
            return;
        }
    }
    // Lets a handler read fields beside its own, as WaitFor does with timeout. It points into a
    // local of this call and is cleared right after the handler, so anything needed in later
    // frames has to be copied into the Pending.
    currentLine = &*parsed;
    (this->*command.handler)(parsed->at(command.name));
    currentLine = nullptr;
}

// [SECTION] The commands

const ScriptRunner::Command* ScriptRunner::FindCommand(std::string_view name) {
    for (const Command& command : Commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// Returns the first command that lists the field, so an option name can belong to one command. If
// two rows shared a name, Execute would refuse it on the second.
const ScriptRunner::Command* ScriptRunner::OptionOwner(std::string_view field) {
    for (const Command& command : Commands()) {
        if (!command.option.empty() && command.option == field) {
            return &command;
        }
    }
    return nullptr;
}

std::string ScriptRunner::CommandList() {
    std::string list;
    for (const Command& command : Commands()) {
        list += (list.empty() ? "" : ", ") + std::string(command.name);
    }
    return list;
}

std::span<const ScriptRunner::Command> ScriptRunner::Commands() {
    // The one place where a command is registered: Execute, OptionOwner and CommandList all read
    // this table. It is static because they keep pointers to its rows after the call returns. The
    // last entry in a row is the extra field allowed beside the command, empty for none.
    static constexpr Command table[] = {
        {"wait", &ScriptRunner::Wait, "let game time run on for so many seconds (at least one frame)", ""},
        {"waitFor", &ScriptRunner::WaitFor, "wait until an object is active, or fail after \"timeout\" seconds",
         "timeout"},
        {"tap", &ScriptRunner::Tap, "press and release at a window point [x, y] through the real pointer", ""},
        {"press", &ScriptRunner::Press, "tap the centre of an active element, found by its path", ""},
        {"key", &ScriptRunner::Key, "press and release a key by its name, or keys together (\"Shift+Tab\")", ""},
        {"pad", &ScriptRunner::Pad, "press and release a button of a virtual game controller", ""},
        {"network", &ScriptRunner::Network, "force what the game sees of the network, or \"system\"", ""},
        {"clock", &ScriptRunner::Clock, "set the local time the game reads, or \"system\"", ""},
        {"dump", &ScriptRunner::Dump, "every object, the cards and the stage, or one screen's", ""},
        {"textFit", &ScriptRunner::TextFit, "every active label measured against its rectangle and plate", ""},
        {"screen", &ScriptRunner::Screen, "headless: another screen size [width, height] from the next frame on", ""},
        {"expect", &ScriptRunner::Expect, "check a label's text or a saved key's value", ""},
        {"events", &ScriptRunner::Events, "the analytics events this process has logged", ""},
        {"screenshot", &ScriptRunner::Screenshot, "write the window's last frame as a PNG file", ""},
        {"pref", &ScriptRunner::Pref, "a saved key as stored, with its type", ""},
        {"setPref", &ScriptRunner::SetPref, "write saved keys as the game writes them; null deletes", ""},
        {"quit", &ScriptRunner::Quit, "end now", ""},
    };
    return table;
}

// [SECTION] Commands that take frames

ScriptRunner::Pending ScriptRunner::NewPending(Pending::Kind kind, Json fields) const {
    // Copies the current line number and id, so the answer given frames later belongs to the
    // command that started it. The fields become the start of that answer.
    Pending started;
    started.kind = kind;
    started.fields = std::move(fields);
    started.line = lineNumber;
    started.id = currentId;
    return started;
}

void ScriptRunner::Wait(const Json& value) {
    const std::optional<double> seconds = Seconds(value);
    if (!seconds) {
        Fail("wait needs a number of seconds from 0 to " + std::to_string(static_cast<int>(MaxWaitSeconds)) + ", not " +
             Shown(value));
        return;
    }
    // At least one frame, so that {"wait": 0} lets the game take a step.
    pending = NewPending(Pending::Kind::Wait, Json{{"wait", value}});
    pending->until = LoopTime() + *seconds;
    pending->seconds = *seconds;
}

// Looks for the object once immediately, then again after each frame until it is active or the
// deadline has passed. When the first look settles it, the reading loop goes straight on to the
// next line. With a timeout of 0 the command is a plain test of the present state.
void ScriptRunner::WaitFor(const Json& value) {
    const Json* timeout = currentLine && currentLine->contains("timeout") ? &currentLine->at("timeout") : nullptr;
    // CheckPath returns the complaint about a path, so an empty result means it is well formed. A
    // badly formed path could never match, and is refused here instead of running into the
    // timeout.
    if (!value.is_string() || !CheckPath(value.get<std::string>()).empty()) {
        Fail("waitFor needs the path of an object, such as \"TitlePresenter/startButton\", not " + Shown(value));
        return;
    }
    double seconds = DefaultWaitForTimeoutSeconds;
    if (timeout) {
        const std::optional<double> given = Seconds(*timeout);
        if (!given) {
            Fail("timeout needs a number of seconds from 0 to " + std::to_string(static_cast<int>(MaxWaitSeconds)) +
                 ", not " + Shown(*timeout));
            return;
        }
        seconds = *given;
    }
    pending = NewPending(Pending::Kind::WaitFor, Json{{"waitFor", value}});
    pending->until = LoopTime() + seconds;
    pending->seconds = seconds;
    pending->path = value.get<std::string>();
    // Already there: no frame is needed.
    CheckWaitFor();
}

// Returns true once the command has been answered, whether it succeeded or timed out. It needs a
// pending WaitFor, since it reads the path and deadline from it without testing.
bool ScriptRunner::CheckWaitFor() {
    Engine::GameObject* found = FindObject(Engine::GetScene(), pending->path);
    const bool active = found && found->IsActiveInHierarchy();
    // The object's state comes before the deadline: one that becomes active in the very frame in
    // which the time runs out still counts as found.
    if (!active && LoopTime() + TimeTolerance < pending->until) {
        return false;
    }
    Pending done = std::move(*pending);
    pending.reset();
    if (active) {
        done.fields["found"] = PathOf(*found);
        Answer(true, "", std::move(done.fields), done.line, done.id);
        return true;
    }
    char limit[32];
    // %g prints the limit without trailing zeros, so 5.0 reads "5" and 2.5 reads "2.5".
    std::snprintf(limit, sizeof limit, "%g", done.seconds);
    std::string error = "\"" + done.path + "\" did not become active within " + limit + " s";
    error += found ? " (it exists but is inactive: " + PathOf(*found) + ")" : " (no object has that path)";
    ++failures;
    Answer(false, error, std::move(done.fields), done.line, done.id);
    return true;
}

// Finds an object and requires it to be active. On null it has already answered with a failure, so
// the caller must return without a second answer.
Engine::GameObject* ScriptRunner::FindActive(const std::string& path, const std::string& whenInactive) {
    Engine::GameObject* target = FindObject(Engine::GetScene(), path);
    if (!target) {
        Fail("no object has the path \"" + path + "\"");
        return nullptr;
    }
    if (!target->IsActiveInHierarchy()) {
        Fail(PathOf(*target) + " is not active: " + whenInactive);
        return nullptr;
    }
    return target;
}

void ScriptRunner::StartGesture(InputDriver::Ticket ticket, Json fields) {
    pending = NewPending(Pending::Kind::Gesture, std::move(fields));
    pending->ticket = ticket;
}

void ScriptRunner::Tap(const Json& value) {
    const auto point = Engine::Json::AsList<double>(value);
    const glm::ivec2 screen = Engine::GetRuntime().GetDevice().GetScreenSize();
    if (!point || point->size() != 2) {
        Fail("tap needs a window point [x, y] in pixels, not " + Shown(value));
        return;
    }
    // Converted to float before the range check, so the check applies to the very values that are
    // tapped. On a screen 1920 wide, x may be 0 or 1919.5 but not 1920.
    const glm::vec2 p{static_cast<float>((*point)[0]), static_cast<float>((*point)[1])};
    // Written as a negated "inside" test because comparisons with NaN are false: a NaN coordinate
    // is refused too, where a test for "outside" would let it through.
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(screen.x) && p.y < static_cast<float>(screen.y))) {
        Fail("tap " + Shown(value) + " lies outside the screen of " + std::to_string(screen.x) + " x " +
             std::to_string(screen.y) + " pixels");
        return;
    }
    if (!services.input) {
        Fail("this run has no input to tap with");
        return;
    }
    // Looked up before the gesture starts, since the tap itself may change the scene. A null hit
    // is no failure: the tap is still sent and the answer shows that nothing lay under it.
    Engine::GameObject* hit = HitAt(Engine::GetScene(), p);
    StartGesture(services.input->Tap(p), Json{{"tap", value}, {"hit", hit ? Json(PathOf(*hit)) : Json()}});
}

void ScriptRunner::Press(const Json& value) {
    if (!value.is_string() || !CheckPath(value.get<std::string>()).empty()) {
        Fail("press needs the path of an element, such as \"TitlePresenter/startButton\", not " + Shown(value));
        return;
    }
    const std::string path = value.get<std::string>();
    Engine::GameObject* target = FindActive(path, "nothing shows there to press");
    if (!target) {
        return;
    }
    const Engine::Result<glm::vec2> pressed = PressPoint(*target);
    if (!pressed.IsOk()) {
        Fail(pressed.Error());
        return;
    }
    const glm::vec2* point = &pressed.Value();
    if (!services.input) {
        Fail("this run has no input to press with");
        return;
    }
    // What lies at the point may be another object covering the target. The tap goes ahead as a
    // player's would, and a script compares "hit" with "found" to notice it.
    Engine::GameObject* hit = HitAt(Engine::GetScene(), *point);
    Json fields{{"press", path},
                {"found", PathOf(*target)},
                {"at", {Rounded(point->x, 1), Rounded(point->y, 1)}},
                {"hit", hit ? Json(PathOf(*hit)) : Json()}};
    if (const auto* button = target->GetComponent<Engine::UI::Button>()) {
        // Reported, not enforced: a button that is not interactable is still tapped, so a script
        // can check that nothing happens.
        fields["interactable"] = button->IsInteractable();
    }
    StartGesture(services.input->Tap(*point), std::move(fields));
}

// "Shift+Tab": every part a key's name, pressed together.
std::optional<std::vector<Engine::Key>> ParseKeys(std::string_view text) {
    std::vector<Engine::Key> keys;
    // For "Shift+Tab" the first pass finds the plus at 5 and takes "Shift", the second starts at
    // 6, finds no plus and takes "Tab". An empty part, as in "Shift+" or "", is no known key, so
    // the whole text is refused.
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        const std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        const auto key = KeyNames().find(part);
        if (key == KeyNames().end()) {
            return std::nullopt;
        }
        keys.push_back(key->second);
        if (plus == std::string_view::npos) {
            return keys;
        }
        start = plus + 1;
    }
}

void ScriptRunner::Key(const Json& value) {
    const auto name = Engine::Json::As<std::string>(value);
    const std::optional<std::vector<Engine::Key>> keys = name ? ParseKeys(*name) : std::nullopt;
    if (!keys) {
        std::string names;
        for (const auto& [known, unused] : KeyNames()) {
            names += (names.empty() ? "" : ", ") + known;
        }
        Fail("unknown key " + Shown(value) + " (the keys: " + names + "; several together as \"Shift+Tab\")");
        return;
    }
    if (!services.input) {
        Fail("this run has no input to press keys with");
        return;
    }
    StartGesture(services.input->PressKeys(*keys), Json{{"key", value}});
}

void ScriptRunner::Pad(const Json& value) {
    const auto name = Engine::Json::As<std::string>(value);
    const auto control = name ? Backends::VirtualPad::ParseControl(*name) : std::nullopt;
    if (!control) {
        Fail("unknown controller button " + Shown(value) +
             " (A, B, X, Y, Start, Back, Up, Down, Left, Right, StickUp, StickDown, StickLeft, StickRight)");
        return;
    }
    if (!services.input || !services.pad) {
        Fail("this run has no game controller to press");
        return;
    }
    // Asked for after the button name has been checked, so a misspelt name does not attach a
    // controller.
    InputDriver::PadSink sink = services.pad();
    if (!sink) {
        Fail("no virtual game controller could be attached (see the log)");
        return;
    }
    StartGesture(services.input->PressPad(control->key, control->stick, std::move(sink)), Json{{"pad", value}});
}

// [SECTION] Commands answered between frames

void ScriptRunner::Network(const Json& value) {
    if (!services.network) {
        Fail("this run has no network switch");
        return;
    }
    if (value.is_boolean()) {
        services.network->Force(value.get<bool>());
    } else if (value == "system") {
        services.network->Force(std::nullopt);
    } else {
        Fail("network needs true, false or \"system\", not " + Shown(value));
        return;
    }
    // Applied before the answer is built and without waiting for a frame, so the next command
    // already meets the new state.
    services.network->Apply(Engine::GetRuntime().GetDevice());
    Succeed(Json{{"network", value}, {"reachable", services.network->IsReachable()}});
}

void ScriptRunner::Clock(const Json& value) {
    Engine::Device& device = Engine::GetRuntime().GetDevice();
    if (value.is_null() || value == "system") {
        device.SetLocalClock({});
        Succeed(Json{{"clock", value}});
        return;
    }
    const std::optional<ClockValue> clock = value.is_string() ? ParseClock(value.get<std::string>()) : std::nullopt;
    if (!clock) {
        Fail("clock needs a local time such as \"2026-12-23T16:59:00\" (a zone such as \"+09:00\" may follow), or \"system\", not " + Shown(value));
        return;
    }
    // The clock runs on from the given moment with game time, as a phone's would.
    const double startedAt = GameTime();
    // Everything is captured by value and GameTime is a free function, so the clock does not
    // depend on this runner or on the command's JSON once it is set.
    device.SetLocalClock([moment = clock->moment, offset = clock->utcOffsetSeconds, startedAt] {
        // Counts whole seconds since the command: set at game time 10.4 and read at 12.3, 1.9 s
        // have passed and the clock shows 1 second more. The lower bound of 0 keeps it from
        // showing a time before the given one.
        const auto elapsed = static_cast<long long>(std::floor(std::max(0.0, GameTime() - startedAt)));
        return ToLocalTime(moment + std::chrono::seconds(elapsed), offset);
    });
    Succeed(Json{{"clock", value}});
}

// What `dump` and `textFit` look at: true for the whole scene (no root), or an object's path.
Engine::Result<const Engine::GameObject*> ScriptRunner::ScopeOf(const Json& value, std::string_view usage) {
    if (value.is_string()) {
        if (const Engine::GameObject* root = FindObject(Engine::GetScene(), value.get<std::string>())) {
            return root;
        }
        return Engine::Result<const Engine::GameObject*>::Failure("no object has the path " + Shown(value));
    }
    // JSON equality respects types, so 1 is not true and is refused along with false and null.
    if (value != true) {
        return Engine::Result<const Engine::GameObject*>::Failure(std::string(usage) + ", not " + Shown(value));
    }
    // A null pointer inside a successful result means the whole scene. Callers must test the
    // result itself for failure, not the pointer.
    return static_cast<const Engine::GameObject*>(nullptr);
}

void ScriptRunner::Dump(const Json& value) {
    const Engine::Result<const Engine::GameObject*> root = ScopeOf(value, "dump needs true (everything) or the path of an object");
    if (!root) {
        Fail(root.Error());
        return;
    }
    Succeed(DumpScene(Engine::GetScene(), root.Value()));
}

// Walks the active objects from the given root, or from every root, and compares each label's
// measured text with its rectangle and with the image behind it. Text that does not fit is counted
// in "overflowing" and does not make the command fail, so a script has to look at that number.
void ScriptRunner::TextFit(const Json& value) {
    if (!services.measureText) {
        Fail("textFit needs the renderer's font, which this run does not have");
        return;
    }
    const Engine::Result<const Engine::GameObject*> scope =
        ScopeOf(value, "textFit needs true (every label) or the path of an object");
    if (!scope) {
        Fail(scope.Error());
        return;
    }
    const Engine::GameObject* root = scope.Value();
    Json labels = Json::array();
    int overflowing = 0;
    // A lambda cannot name itself, so it receives itself as a second argument in order to recurse.
    const auto visit = [&](const Engine::GameObject& object, const auto& self) -> void {
        // An object inactive in the hierarchy has no active descendants, so the whole branch can
        // be skipped. Naming an inactive root therefore gives an empty list, not an error.
        if (!object.IsActiveInHierarchy()) {
            return;
        }
        const auto* label = object.GetComponent<Engine::UI::Label>();
        if (label && label->IsEnabled() && !label->GetPlainText().empty()) {
            const std::optional<glm::vec2> measured = services.measureText(*label);
            if (!measured) {
                return;
            }
            // Half a unit for rounding; the text is laid out in whole pixels.
            constexpr float Slack = 0.5f;
            // For a label 100 units wide, text of 100.4 fits and 100.6 does not. The unrounded
            // measurement is compared; the rounding to tenths below is for the answer.
            bool fits = measured->x <= label->size.x + Slack && measured->y <= label->size.y + Slack;
            Json entry{{"path", PathOf(object)},
                       {"text", label->text},
                       {"size", {label->size.x, label->size.y}},
                       {"textSize", {std::round(measured->x * 10.0f) / 10.0f, std::round(measured->y * 10.0f) / 10.0f}}};
            // A label on a plate or panel must keep inside it as well: the text where the
            // renderer puts it by the label's alignment, against the nearest image under it
            // (a chart's caption sits on the sheet, not on the chart's own container).
            if (const Engine::UI::Image* plate = label->GetBackdrop()) {
                const auto [textMin, textMax] = label->GetTextScreenRect(*measured);
                const auto [plateMin, plateMax] = plate->GetScreenRect();
                // One unit of tolerance on each side: on a plate from x = 10 to 110 the text may
                // reach from 9 to 111. Both axes must hold, and a label that fits its own
                // rectangle can still fail here.
                const bool inside = glm::all(glm::greaterThanEqual(textMin, plateMin - 1.0f)) &&
                                    glm::all(glm::lessThanEqual(textMax, plateMax + 1.0f));
                entry["onPlate"] = PathOf(plate->GetGameObject());
                fits = fits && inside;
            }
            entry["fits"] = fits;
            overflowing += fits ? 0 : 1;
            labels.push_back(std::move(entry));
        }
        for (const auto& child : object.GetChildren()) {
            self(*child, self);
        }
    };
    if (root) {
        visit(*root, visit);
    } else {
        for (const auto& top : Engine::GetScene().GetRoots()) {
            visit(*top, visit);
        }
    }
    Succeed(Json{{"labels", std::move(labels)}, {"overflowing", overflowing}});
}

void ScriptRunner::Screen(const Json& value) {
    if (!services.resizeScreen) {
        Fail("screen sizes a run with no window (--headless); a window is sized by its edge, F11 or --screen");
        return;
    }
    constexpr int Largest = 16384;
    // Only JSON integers pass, so 1920.0 is refused. They are read as long long first so that a
    // number too large for an int is compared correctly and not cut down to one that looks valid.
    const auto side = [](const Json& v) { return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= Largest; };
    if (!value.is_array() || value.size() != 2 || !side(value[0]) || !side(value[1])) {
        Fail("screen needs [width, height] in whole pixels from 1 to " + std::to_string(Largest) + ", not " + Shown(value));
        return;
    }
    services.resizeScreen({value[0].get<int>(), value[1].get<int>()});
    Succeed(Json{{"screen", value}});
}

void ScriptRunner::Expect(const Json& value) {
    // The && order matters: reading a missing key from a const JSON object is not allowed, so
    // contains has to come before the access. Asking for exactly two fields refuses a misspelt
    // extra one.
    const bool isPref = value.is_object() && value.size() == 2 && value.contains("pref") && value.contains("value") &&
                        value["pref"].is_string();
    if (isPref) {
        ExpectPref(value);
        return;
    }
    const bool wellFormed = value.is_object() && value.size() == 2 && value.contains("path") && value.contains("text") &&
                            value["path"].is_string() && value["text"].is_string();
    if (!wellFormed) {
        Fail("expect needs {\"path\": \"...\", \"text\": \"...\"} or {\"pref\": \"...\", \"value\": ...}, not " +
             Shown(value));
        return;
    }
    const std::string path = value["path"].get<std::string>();
    const std::string wanted = value["text"].get<std::string>();
    Engine::GameObject* target = FindActive(path, "it shows no text");
    if (!target) {
        return;
    }
    // Children are searched too, so the path may name a button whose text sits on an object below
    // it. The mismatch message names the label's own object for that reason.
    const auto* label = target->GetComponentInChildren<Engine::UI::Label>();
    if (!label) {
        Fail(PathOf(*target) + " has no label");
        return;
    }
    Json fields{{"expect", value}, {"text", label->text}};
    // Either the text as set, with its size tags, or as a player reads it.
    if (label->text == wanted || label->GetPlainText() == wanted) {
        Succeed(std::move(fields));
        return;
    }
    Fail(PathOf(label->GetGameObject()) + " shows " + Shown(label->text) + ", not " + Shown(wanted), std::move(fields));
}

void ScriptRunner::ExpectPref(const Json& value) {
    const auto stored = Engine::GetRuntime().GetSettings().GetValue(value["pref"].get<std::string>());
    Json actual = StoredValue(stored);
    const Json& wanted = value["value"];
    // Numbers compare by value, so 3 matches a stored 3.0.
    const bool same = (actual.is_number() && wanted.is_number()) ? actual.get<double>() == wanted.get<double>()
                                                                 : actual == wanted;
    Json fields{{"expect", value}, {"value", actual}, {"type", StoredType(stored)}};
    if (same) {
        Succeed(std::move(fields));
        return;
    }
    Fail(value["pref"].get<std::string>() + " holds " + Shown(actual) + ", not " + Shown(wanted), std::move(fields));
}

void ScriptRunner::Events(const Json& value) {
    if (value != true) {
        Fail("events takes true, not " + Shown(value));
        return;
    }
    Json events = Json::array();
    // Without analytics the answer is still a success, with an empty list, so a script can't tell
    // that run from one in which nothing was logged.
    if (services.analytics) {
        for (const Sdk::Analytics::LoggedEvent& event : services.analytics->GetEvents()) {
            events.push_back(Json{{"name", event.name}, {"at", event.loggedAt}});
        }
    }
    Succeed(Json{{"events", std::move(events)}});
}

void ScriptRunner::Screenshot(const Json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) {
        Fail("screenshot needs a file name, such as \"title.png\", not " + Shown(value));
        return;
    }
    if (!services.screenshot) {
        Fail("a screenshot needs the window; this run is headless");
        return;
    }
    // The service returns an error text, and an empty one means that the file was written.
    const std::string error = services.screenshot(value.get<std::string>());
    if (!error.empty()) {
        Engine::Log::Error("screenshot failed: " + Engine::Log::Escaped(error));
        Fail("the screenshot was not written: " + error);
        return;
    }
    Succeed(Json{{"screenshot", value}});
}

void ScriptRunner::Pref(const Json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) {
        Fail("pref needs the name of a saved key, such as \"StageNumber\", not " + Shown(value));
        return;
    }
    const auto stored = Engine::GetRuntime().GetSettings().GetValue(value.get<std::string>());
    Succeed(Json{{"pref", value}, {"value", StoredValue(stored)}, {"type", StoredType(stored)}});
}

// Works in two passes: first each entry is planned, then the plans are run. If the third of three
// values is bad, the first two are not written either.
void ScriptRunner::SetPref(const Json& value) {
    if (!value.is_object() || value.empty()) {
        Fail("setPref needs an object of keys and values, such as {\"StageNumber\": 5}, not " + Shown(value));
        return;
    }
    std::vector<PrefWrite> writes;
    for (const auto& [key, setting] : value.items()) {
        if (key.empty()) {
            Fail("setPref: a key needs a name");
            return;
        }
        PlannedWrite write = PlanWrite(key, setting);
        if (!write.IsOk()) {
            Fail("setPref: " + write.Error() + "; nothing was written");
            return;
        }
        writes.push_back(std::move(write).Value());
    }
    Engine::SettingsStore& store = Engine::GetRuntime().GetSettings();
    Json stored = Json::object();
    for (const PrefWrite& write : writes) {
        write.write(store);
        // Read back from the store after the write, so the answer shows what is really held, such
        // as 1 for a true under an unknown key, or null after a deletion.
        stored[write.key] = StoredValue(store.GetValue(write.key));
    }
    Succeed(Json{{"setPref", std::move(stored)}});
}

void ScriptRunner::Quit(const Json& value) {
    if (value != true) {
        Fail("quit takes true, not " + Shown(value));
        return;
    }
    quitRequested = true;
    // Setting ended stops BeforeFrame from reading on, so lines after the quit are not executed.
    // The answer is written before control goes back to the caller.
    ended = true;
    Succeed(Json{{"quit", true}});
}

// [SECTION] Answers

void ScriptRunner::Succeed(Json fields) { Answer(true, "", std::move(fields), lineNumber, currentId); }

// Counts the failure and answers for the line being read. The script goes on afterwards; extra
// fields let a failed check show what it found.
void ScriptRunner::Fail(const std::string& error, Json fields) {
    ++failures;
    Answer(false, error, std::move(fields), lineNumber, currentId);
}

// Every answer goes out through here. The JSON type keeps insertion order, so ok and error come
// first and line, id and the times last. Because line, id, t and wall are assigned after the
// handler's fields, a field with one of those names would be overwritten.
void ScriptRunner::Answer(bool ok, const std::string& error, Json fields, int line, const Json& id) {
    Json answer = Json::object();
    answer["ok"] = ok;
    if (!ok) {
        answer["error"] = error;
    }
    for (auto& [key, field] : fields.items()) {
        answer[key] = std::move(field);
    }
    answer["line"] = line;
    if (!id.is_null()) {
        answer["id"] = id;
    }
    answer["t"] = Rounded(GameTime(), 6);
    // Without a wall clock service the field is still present, as 0, so the shape of an answer
    // does not change between runs.
    answer["wall"] = services.wallSeconds ? Rounded(services.wallSeconds(), 3) : 0.0;
    // Flushed line by line, because a program at the other end of a pipe may wait for this answer
    // before it sends its next command.
    out << Engine::Json::Dump(answer) << '\n' << std::flush;
    // Nobody hears the answers any more: going on would play the rest of the script for nothing.
    if (!out && !outputFailed) {
        outputFailed = true;
        ended = true;
    }
}

} // namespace App::Automation
