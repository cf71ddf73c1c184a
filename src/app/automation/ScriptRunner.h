// The automation interface: JSON Lines commands, one a line, each answered by one JSON line.
//
// Implements: wait, waitFor (with "timeout"), tap, press, key (keys together as "Shift+Tab"),
// pad (a virtual game controller's button), network, clock, dump, expect (a
// label's text, or a saved key's value), events (the analytics events of this process, in
// order), screenshot, pref, setPref, quit, and textFit (every active label's text measured
// against its rectangle and the plate or panel it sits on: "labels" with "fits", and the
// count "overflowing"); an optional "id" on any command comes back in its answer.
// Every answer carries "ok", the script's "line", "t" (game seconds since launch) and "wall"
// (real seconds since the process started); a failure carries "error" as well. A line that is
// not JSON, an unknown command or field, a path that names nothing and a wait that runs out
// answer ok:false and the script goes on with the next line, as does a line longer than
// MaxLineBytes (answered once and skipped). Blank lines are skipped.
// Does not: run frames itself. The program's loop calls BeforeFrame and AfterFrame around each
// frame; commands that need frames (wait, waitFor, tap, press, key) answer in the AfterFrame
// of the frame that completes them, the others between frames.
// Needs: the current Engine::Runtime; an InputDriver the loop feeds into the input, the
// program's NetworkReachability and, with a window, a way to write screenshots.
#pragma once

#include "app/InputDriver.h"
#include "app/automation/LineSource.h"

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"

#include <glm/glm.hpp>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <string>

namespace Engine::UI {
class Label;
}

namespace Sdk::Analytics {
class DesktopAnalytics;
}

namespace App::Automation {

class NetworkReachability;

struct ScriptServices {
    InputDriver* input = nullptr;
    NetworkReachability* network = nullptr;
    // Writes the last drawn frame as a PNG file; answers the reason it could not, or "". Empty
    // when there is no window to take a picture of.
    std::function<std::string(const std::string& path)> screenshot;
    // How large a label's text is drawn (label units, no break but at "\n"); empty when the
    // font cannot be read. Without it, textFit fails.
    std::function<std::optional<glm::vec2>(const Engine::UI::Label&)> measureText;
    // Real seconds since the process started.
    std::function<double()> wallSeconds;
    // The virtual game controller's hands, attached at the first call; an empty sink when
    // none can be. Empty when the run has none.
    std::function<InputDriver::PadSink()> pad;
    // Gives a run with no window another screen size from the next frame on, as a window
    // dragged, maximised or made fullscreen would; empty in a window, which is sized by its edge.
    std::function<void(glm::ivec2 size)> resizeScreen;
    // The events logged by this process; none is answered when there is no logger.
    const Sdk::Analytics::DesktopAnalytics* analytics = nullptr;
};

class ScriptRunner {
public:
    static constexpr double DefaultWaitForTimeoutSeconds = 10.0;
    // Longer waits are taken for typing slips: headless they would run for hours.
    static constexpr double MaxWaitSeconds = 86400.0;

    ScriptRunner(LineSource& source, std::ostream& answers, ScriptServices services);

    // Before a frame: runs commands until one needs frames, nothing has arrived yet (or, with
    // `waitForInput`, until a line arrives: headless, game time moves only when the script
    // says so) or the script has ended.
    void BeforeFrame(bool waitForInput);
    // After a frame: answers the command in progress once it is complete.
    void AfterFrame();
    // The game ends before the script does (the window closed, --quit-after): the command in
    // progress answers with this reason as a failure.
    void Stop(const std::string& reason);

    // The script has ended (or quit) and nothing is in progress.
    bool IsFinished() const { return ended && !pending; }
    bool IsQuitRequested() const { return quitRequested; }
    int GetFailureCount() const { return failures; }
    // Why the script could not be read to its end (a read error), or "".
    const std::string& GetReadError() const { return readError; }
    // An answer could not be written (standard output closed or its device full); the script
    // was stopped there.
    bool HasOutputFailed() const { return outputFailed; }

private:
    using Json = nlohmann::ordered_json;

    struct Pending {
        enum class Kind { Wait, WaitFor, Gesture };
        Kind kind = Kind::Wait;
        // Game time: the end of a wait, the deadline of a waitFor.
        double until = 0.0;
        double seconds = 0.0;
        std::string path;
        InputDriver::Ticket ticket = 0;
        // What the answer says once the command is complete.
        Json fields;
        int line = 0;
        Json id;
    };

    // One command of the script interface: its name (the line's member), what runs it, a line
    // of help, and the one extra field it takes ("timeout"), if any.
    struct Command {
        std::string_view name;
        void (ScriptRunner::*handler)(const Json& value);
        std::string_view help;
        std::string_view option;
    };
    static std::span<const Command> Commands();
    static const Command* FindCommand(std::string_view name);
    static const Command* OptionOwner(std::string_view field);
    static std::string CommandList();

    void Execute(const std::string& text);

    void Wait(const Json& value);
    void WaitFor(const Json& value);
    void Tap(const Json& value);
    void Press(const Json& value);
    void Key(const Json& value);
    void Pad(const Json& value);
    void Network(const Json& value);
    void Clock(const Json& value);
    static Engine::Result<const Engine::GameObject*> ScopeOf(const Json& value, std::string_view usage);
    void Dump(const Json& value);
    void TextFit(const Json& value);
    void Screen(const Json& value);
    void Expect(const Json& value);
    void Events(const Json& value);
    void ExpectPref(const Json& value);
    void Screenshot(const Json& value);
    void Pref(const Json& value);
    void SetPref(const Json& value);
    void Quit(const Json& value);

    // The object at `path` when it is active; otherwise the line fails, saying why.
    Engine::GameObject* FindActive(const std::string& path, const std::string& whenInactive);
    Pending NewPending(Pending::Kind kind, Json fields) const;
    void StartGesture(InputDriver::Ticket ticket, Json fields);
    bool CheckWaitFor();
    void Succeed(Json fields = Json::object());
    void Fail(const std::string& error, Json fields = Json::object());
    void Answer(bool ok, const std::string& error, Json fields, int line, const Json& id);

    LineSource& source;
    std::ostream& out;
    ScriptServices services;
    std::optional<Pending> pending;
    int lineNumber = 0;
    Json currentId;
    // The whole line of the command being run, for a command's extra field.
    const Json* currentLine = nullptr;
    bool ended = false;
    bool quitRequested = false;
    bool outputFailed = false;
    std::string readError;
    int failures = 0;
};

} // namespace App::Automation
