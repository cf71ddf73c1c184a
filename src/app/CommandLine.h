// The program's flags. Parsing never exits and never touches files by itself: the caller prints
// the message and picks the exit status, so tests can feed it any argument list.
#pragma once

#include "engine/core/HelpText.h"
#include "engine/core/Result.h"
#include "engine/i18n/I18n.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// What the game is told about the network.
enum class NetworkChoice {
    // The system's own report: some interface other than loopback is up.
    System,
    // --online / --offline: reachable or not, whatever the machine says.
    ForcedOnline,
    ForcedOffline,
};

struct Options {
    bool help = false;
    bool version = false;
    std::string dataDir;
    // Where the remote config is fetched from; empty: the document shipped with the assets.
    std::string configUrl;
    // The house-ad network's profile: a file, or the JSON itself when it starts with "{"; empty:
    // the default profile. Read and checked by the program, not by the parser.
    std::string adsProfile;
    std::optional<std::uint32_t> seed;
    // Drawable size in pixels; 0 x 0: the default window.
    int screenWidth = 0;
    int screenHeight = 0;
    bool fullscreen = false;
    bool headless = false;
    bool realtime = false;
    // Seconds of game time after which the program ends by itself; negative: never.
    double quitAfterSeconds = -1.0;
    // The automation script: a file, "-" for standard input, empty for none.
    std::string scriptPath;
    // With a script in a window: leaving the window pauses the game all the same, as in a
    // player's run (a script normally keeps the game running while another window has focus).
    bool pauseWhenLeft = false;
    bool autoplay = false;
    // Share of first answers the bot gives wrong, 0 to 1.
    double missRate = 0.0;
    // Runs the bot plays before the program ends; empty: one headless, endless in a window.
    std::optional<int> runs;
    NetworkChoice network = NetworkChoice::System;
    // Write the run record as CSV to this file ("-": standard output) and exit; empty: play.
    std::string exportHistory;
    // --lang: the language of this run alone; empty: the kept setting, else the environment's.
    std::optional<Engine::I18n::Language> language;
};

// The options, or what is wrong with the arguments.
using ParseResult = Engine::Result<Options>;

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints: the flags (the only ones the parser takes), the keys of a window (a build
// without the debug panel leaves its key out) and the exit statuses.
std::span<const Engine::HelpText::Row> FlagHelps();
std::span<const Engine::HelpText::Row> KeyHelps();
std::span<const Engine::HelpText::Row> ExitStatusHelps();

std::string UsageText();

} // namespace App
