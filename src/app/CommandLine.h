// The program's flags. Parsing never exits by itself: the caller prints the message and picks
// the exit status, so tests can feed it any argument list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace App {

struct Options {
    bool help = false;
    bool version = false;
    std::string dataDir;
    std::optional<std::uint32_t> seed;
    // Drawable size in pixels; 0 x 0: the default window.
    int screenWidth = 0;
    int screenHeight = 0;
    bool headless = false;
    bool realtime = false;
    // Seconds of game time after which the program ends by itself; negative: never.
    double quitAfterSeconds = -1.0;
};

struct ParseResult {
    Options options;
    // Empty when the arguments were fine.
    std::string error;
};

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();

} // namespace App
