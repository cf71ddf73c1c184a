#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace App {
namespace {

template <typename Number>
bool ParseNumber(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && width >= 64 &&
           height >= 64 && width <= 16384 && height <= 16384;
}

} // namespace

std::string UsageText() {
    return "Usage: oddcard [options]\n"
           "\n"
           "  --help               show this text and exit\n"
           "  --version            print the version and exit\n"
           "  --data-dir DIR       keep saved progress and the log in DIR\n"
           "                       (default: the user's data folder, ~/.local/share/oddcard)\n"
           "  --seed N             seed the game's random draws, for a reproducible run\n"
           "  --screen WxH         window (or headless screen) size in pixels, e.g. 540x960\n"
           "  --headless           no window and no sound device; a virtual clock as fast as it can\n"
           "  --realtime           headless, but paced by the real clock\n"
           "  --quit-after SECONDS end by itself after this much game time\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                result.error = flag + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--realtime") {
            o.headless = true;
            o.realtime = true;
        } else if (flag == "--data-dir") {
            if (!value(o.dataDir)) {
                return result;
            }
            if (o.dataDir.empty()) {
                result.error = "--data-dir needs a folder";
                return result;
            }
        } else if (flag == "--seed") {
            if (!value(text)) {
                return result;
            }
            std::uint32_t seed = 0;
            if (!ParseNumber(text, seed)) {
                result.error = "--seed needs a whole number from 0 to 4294967295, not \"" + text + "\"";
                return result;
            }
            o.seed = seed;
        } else if (flag == "--screen") {
            if (!value(text)) {
                return result;
            }
            if (!ParseSize(text, o.screenWidth, o.screenHeight)) {
                result.error = "--screen needs WIDTHxHEIGHT in pixels (64 to 16384), not \"" + text + "\"";
                return result;
            }
        } else if (flag == "--quit-after") {
            if (!value(text)) {
                return result;
            }
            double seconds = 0.0;
            if (!ParseNumber(text, seconds) || !std::isfinite(seconds) || seconds < 0.0) {
                result.error = "--quit-after needs a number of seconds, not \"" + text + "\"";
                return result;
            }
            o.quitAfterSeconds = seconds;
        } else {
            result.error = "unknown option \"" + flag + "\"";
            return result;
        }
    }
    return result;
}

} // namespace App
