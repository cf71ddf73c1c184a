/*
 * Turns the program's arguments into an Options value or a single error message, and lays out the
 * help text from the same tables. ParseCommandLine walks the arguments once: a name must first
 * appear in the Flags table, then it either goes to a handler in the ValueFlags map together with
 * its value, or sets a switch in the chain of comparisons. The first problem ends parsing, so a
 * partly filled Options is not handed out. Rules that span several flags wait until the loop is
 * done, which makes the order of flags on the command line irrelevant to them.
 */
#include "app/CommandLine.h"

#include "app/KeyBindings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

namespace App {
namespace {

// Succeeds only if the whole text is one number: "12" passes, while "12px", " 12" and "+12" fail,
// because from_chars skips no blanks, takes no plus sign, and must stop exactly at the end. A
// number too large for the type fails as well. After "12px" out already holds 12, so callers must
// go by the result, not by out.
template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars reads "inf" and "nan" as valid floating-point numbers. They have to go here,
    // since NaN compares false with everything and would slip through a later range test such as
    // rate < 0.0 || rate > 1.0.
    if constexpr (std::is_floating_point_v<Number>) {
        if (ec == std::errc() && !std::isfinite(out)) {
            return false;
        }
    }
    return ec == std::errc() && ptr == end;
}

// Splits at the first x or X: "540x960" gives 540 and 960. In "540x960x2" the second part is
// "960x2", which ParseNumber refuses, and a missing side leaves an empty part, refused too. The
// limits are tested last, so width and height may already be overwritten when this returns false.
bool ParseSize(std::string_view text, int& width, int& height) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return false;
    }
    return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) && width >= 64 &&
           height >= 64 && width <= 16384 && height <= 16384;
}

// Used for both the check and its message in --runs, so the two stay in step.
constexpr int MaxRuns = 1000000;

// A flag that takes a value: reads it into the options, or says what is wrong with it.
using ValueFlag = std::function<std::string(Options&, const std::string&)>;

// Handlers keyed by flag name, built on the first call and shared afterwards. An empty string from
// a handler means the value was accepted; any other string is the message for the user. Some
// handlers store the value before judging it, which is harmless because the caller drops the
// options on failure.
const std::map<std::string, ValueFlag, std::less<>>& ValueFlags() {
    static const std::map<std::string, ValueFlag, std::less<>> flags = {
        {"--data-dir",
         [](Options& o, const std::string& v) -> std::string {
             o.dataDir = v;
             return v.empty() ? "--data-dir needs a folder" : "";
         }},
        {"--export-history",
         [](Options& o, const std::string& v) -> std::string {
             o.exportHistory = v;
             return v.empty() ? "--export-history needs a file, or - for standard output" : "";
         }},
        {"--config-url",
         [](Options& o, const std::string& v) -> std::string {
             o.configUrl = v;
             return v.empty() ? "--config-url needs an http, https or file address" : "";
         }},
        {"--ads",
         [](Options& o, const std::string& v) -> std::string {
             o.adsProfile = v;
             return v.empty() ? "--ads needs a profile: a JSON file, or the JSON itself" : "";
         }},
        {"--seed",
         [](Options& o, const std::string& v) -> std::string {
             std::uint32_t seed = 0;
             // Parsing straight into 32 unsigned bits enforces the range by itself: "-1" and
             // "4294967296" both fail.
             if (!ParseNumber(v, seed)) {
                 return "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"";
             }
             o.seed = seed;
             return "";
         }},
        {"--screen",
         [](Options& o, const std::string& v) -> std::string {
             if (!ParseSize(v, o.screenWidth, o.screenHeight)) {
                 return "--screen needs WIDTHxHEIGHT in pixels (64 to 16384), not \"" + v + "\"";
             }
             return "";
         }},
        {"--quit-after",
         [](Options& o, const std::string& v) -> std::string {
             double seconds = 0.0;
             if (!ParseNumber(v, seconds) || seconds < 0.0) {
                 return "--quit-after needs a number of seconds, not \"" + v + "\"";
             }
             o.quitAfterSeconds = seconds;
             return "";
         }},
        {"--script",
         [](Options& o, const std::string& v) -> std::string {
             o.scriptPath = v;
             return v.empty() ? "--script needs a file, or - for standard input" : "";
         }},
        {"--miss-rate",
         [](Options& o, const std::string& v) -> std::string {
             double rate = 0.0;
             if (!ParseNumber(v, rate) || rate < 0.0 || rate > 1.0) {
                 return "--miss-rate needs a share from 0 to 1 (0.25: every fourth first answer wrong), not \"" + v + "\"";
             }
             o.missRate = rate;
             return "";
         }},
        {"--runs",
         [](Options& o, const std::string& v) -> std::string {
             int runs = 0;
             if (!ParseNumber(v, runs) || runs < 1 || runs > MaxRuns) {
                 return "--runs needs a whole number from 1 to " + std::to_string(MaxRuns) + ", not \"" + v + "\"";
             }
             o.runs = runs;
             return "";
         }},
        {"--lang",
         [](Options& o, const std::string& v) -> std::string {
             // An unrecognised code leaves language unset, and that is what the next line tests.
             o.language = Engine::I18n::ParseCode(v);
             return o.language ? "" : "--lang needs ja or en, not \"" + v + "\"";
         }},
    };
    return flags;
}

// Combinations that cannot mean anything; checked once every flag has been read.
std::string CheckCombinations(const std::vector<std::string>& given, const Options& o) {
    // Looks at the names as typed, with any "=value" already cut off. The options alone cannot
    // tell a flag that was given from a default, nor show that both network flags appeared, since
    // the later one overwrites the earlier.
    auto has = [&](std::string_view flag) {
        for (const std::string& g : given) {
            if (g == flag) {
                return true;
            }
        }
        return false;
    };
    if (has("--online") && has("--offline")) {
        return "--online and --offline contradict each other";
    }
    if (!o.autoplay && has("--miss-rate")) {
        return "--miss-rate only goes with --autoplay";
    }
    if (!o.autoplay && has("--runs")) {
        return "--runs only goes with --autoplay";
    }
    // --realtime sets headless too, so this one test covers both flags.
    if (o.fullscreen && o.headless) {
        return "--fullscreen needs a window; it does not go with --headless or --realtime";
    }
    if (!o.exportHistory.empty() && (o.autoplay || !o.scriptPath.empty() || o.fullscreen)) {
        return "--export-history writes the run record and exits; it does not go with --script, --autoplay or "
               "--fullscreen";
    }
    if (o.pauseWhenLeft && (o.headless || o.scriptPath.empty())) {
        return "--pause-when-left goes with --script in a window";
    }
    return "";
}

// Also the list of accepted names: a new flag needs a row here plus either a ValueFlags entry or a
// branch in ParseCommandLine. With only the row, it would be listed in the help yet still end as
// an unknown option.
constexpr Engine::HelpText::Row Flags[] = {
    {"--help", "", "print the help (flags, keys and exit statuses) and exit"},
    {"--version", "", "print the version and exit"},
    {"--data-dir", "DIR", "keep saved progress and the log in DIR (default: the user's data folder, ~/.local/share/oddcard)"},
    {"--config-url", "URL",
     "read the remote config from URL (http, https or file://) (default: the document shipped with the game)"},
    {"--ads", "PROFILE",
     "how the house adverts load and fill: a JSON file, or inline JSON such as '{\"rewarded\": {\"fillRate\": 0}}'"},
    {"--seed", "N", "seed the game's random draws, for a reproducible run"},
    {"--screen", "WxH", "window size in pixels (default 540x960; headless: 1080x1920)"},
    {"--fullscreen", "", "start in fullscreen (F11 toggles it)"},
    {"--headless", "", "no window and no sound device; a virtual clock as fast as it can"},
    {"--realtime", "", "headless, but paced by the real clock"},
    {"--script", "FILE|-",
     "run the JSON Lines commands in FILE (- : standard input); each is answered by one JSON line on standard "
     "output"},
    {"--pause-when-left", "",
     "with --script: leaving the window pauses the game, as it does when no script runs"},
    {"--autoplay", "", "a bot plays the game through the pointer"},
    {"--miss-rate", "P", "with --autoplay: this share (0 to 1) of first answers is wrong"},
    {"--runs", "N", "with --autoplay: play N runs, then end (default headless: 1)"},
    {"--online", "", "the game always sees the network as reachable"},
    {"--offline", "",
     "the game always sees no network (default: reachable while an interface other than loopback is up)"},
    {"--lang", "ja|en",
     "the language of this run (default: the kept setting, else LANGUAGE, LC_ALL, LC_MESSAGES, LANG; Japanese "
     "if none of them)"},
    {"--quit-after", "SECONDS", "end by itself after this much game time"},
    {"--export-history", "FILE|-",
     "write every finished run as CSV to FILE (- : standard output) and exit, without a window"},
};

constexpr Engine::HelpText::Row ExitStatuses[] = {
    {"0", "", "fine"},
    {"1", "", "a script line or the bot failed, or --export-history could not read the run record or write its target"},
    {"2", "", "bad options, a script that cannot be read or answers that cannot be written (--help and --version too)"},
    {"3", "", "another running game has the data folder, or it cannot be locked at all"},
};

} // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const Engine::HelpText::Row> FlagHelps() {
    return Flags;
}

std::span<const Engine::HelpText::Row> KeyHelps() {
    return KeyBindingRows();
}

std::span<const Engine::HelpText::Row> ExitStatusHelps() {
    return ExitStatuses;
}

std::string UsageText() {
    return "Usage: oddcard [options]\n\n" + Engine::HelpText::Rows(Flags) + "\nKeys in the window:\n" +
           Engine::HelpText::Rows(KeyHelps()) + "\nExit status:\n" + Engine::HelpText::Rows(ExitStatuses);
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
    Options o;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::optional<std::string> inlineValue;
        // Cuts at the first equals sign only, so "--data-dir=a=b" yields the value "a=b". An empty
        // value, as in "--seed=", still counts as given and is left for the handler to refuse.
        if (const auto equals = flag.find('='); flag.starts_with("--") && equals != std::string::npos) {
            inlineValue = flag.substr(equals + 1);
            flag.resize(equals);
        }
        given.push_back(flag);
        // Only what --help lists is taken, so a flag cannot be added here and left out of the help
        // and the manual page.
        if (flag != "-h" && std::ranges::find(Flags, flag, &Engine::HelpText::Row::term) == std::end(Flags)) {
            return ParseResult::Failure("unknown option \"" + arguments[i] + "\"");
        }

        if (const auto valueFlag = ValueFlags().find(flag); valueFlag != ValueFlags().end()) {
            std::string value;
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                // Advancing i here keeps the loop from reading the value as the next flag.
                value = arguments[++i];
            } else {
                return ParseResult::Failure(flag + " needs a value");
            }
            if (std::string wrong = valueFlag->second(o, value); !wrong.empty()) {
                return ParseResult::Failure(std::move(wrong));
            }
            continue;
        }
        if (inlineValue) {
            return ParseResult::Failure(flag + " takes no value");
        }
        if (flag == "--help" || flag == "-h") {
            // Parsing carries on after a help or version request, so a bad flag later in the line,
            // or a forbidden combination, still gives an error.
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--realtime") {
            o.headless = true;
            o.realtime = true;
        } else if (flag == "--fullscreen") {
            o.fullscreen = true;
        } else if (flag == "--pause-when-left") {
            o.pauseWhenLeft = true;
        } else if (flag == "--autoplay") {
            o.autoplay = true;
        } else if (flag == "--online") {
            o.network = NetworkChoice::ForcedOnline;
        } else if (flag == "--offline") {
            o.network = NetworkChoice::ForcedOffline;
        } else {
            return ParseResult::Failure("unknown option \"" + arguments[i] + "\"");
        }
    }
    if (std::string wrong = CheckCombinations(given, o); !wrong.empty()) {
        return ParseResult::Failure(std::move(wrong));
    }
    return o;
}

} // namespace App
