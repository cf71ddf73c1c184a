/*
 * Runs the command line parser over tables of argument lists, the accepted ones with a test of the
 * resulting options and the refused ones with a part of the message they must give. The flag table
 * behind the help is then checked against the same parser, so a listed flag that the parser does
 * not take is caught. The last tests read ad profiles from a scratch file and from the option's
 * own text, and compare ad seeds. Arguments are passed without a program name in front.
 */
#include "app/CommandLine.h"
#include "app/ads/AdsOption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using App::NetworkChoice;
using App::Options;

struct GoodCase {
    std::vector<std::string> arguments;
    std::function<bool(const Options&)> holds;
};

TEST(CommandLine, GoodArgumentsSetTheirOptions) {
    // The edges covered: 4294967295 is the largest 32-bit seed, and seed 0 must differ from no
    // seed at all. A value may follow its flag or be joined to it by "=", the screen size takes
    // "x" or "X", and --realtime turns headless on by itself. --miss-rate before --autoplay must
    // work as well as after it, so the pair cannot be judged until all arguments are read.
    const std::vector<GoodCase> cases = {
        {{}, [](const Options& o) { return !o.headless && !o.autoplay && o.scriptPath.empty() && !o.seed; }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"-h"}, [](const Options& o) { return o.help; }},
        {{"--version"}, [](const Options& o) { return o.version; }},
        {{"--data-dir", "/tmp/x"}, [](const Options& o) { return o.dataDir == "/tmp/x"; }},
        {{"--data-dir=/tmp/y"}, [](const Options& o) { return o.dataDir == "/tmp/y"; }},
        {{"--seed", "0"}, [](const Options& o) { return o.seed == 0u; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.seed == 4294967295u; }},
        {{"--screen", "540x960"}, [](const Options& o) { return o.screenWidth == 540 && o.screenHeight == 960; }},
        {{"--screen=1080X1920"}, [](const Options& o) { return o.screenWidth == 1080 && o.screenHeight == 1920; }},
        {{"--headless"}, [](const Options& o) { return o.headless && !o.realtime; }},
        {{"--realtime"}, [](const Options& o) { return o.headless && o.realtime; }},
        {{"--fullscreen"}, [](const Options& o) { return o.fullscreen; }},
        {{"--script", "-"}, [](const Options& o) { return o.scriptPath == "-"; }},
        {{"--script", "run.jsonl"}, [](const Options& o) { return o.scriptPath == "run.jsonl"; }},
        {{"--autoplay"}, [](const Options& o) { return o.autoplay && o.missRate == 0.0 && !o.runs; }},
        {{"--autoplay", "--miss-rate", "0.25"}, [](const Options& o) { return o.missRate == 0.25; }},
        {{"--autoplay", "--miss-rate", "1"}, [](const Options& o) { return o.missRate == 1.0; }},
        {{"--miss-rate", "0", "--autoplay"}, [](const Options& o) { return o.autoplay && o.missRate == 0.0; }},
        {{"--autoplay", "--runs", "3"}, [](const Options& o) { return o.runs == 3; }},
        {{"--online"}, [](const Options& o) { return o.network == NetworkChoice::ForcedOnline; }},
        {{"--offline"}, [](const Options& o) { return o.network == NetworkChoice::ForcedOffline; }},
        {{"--lang", "en"}, [](const Options& o) { return o.language == Engine::I18n::Language::English; }},
        {{"--lang=ja"}, [](const Options& o) { return o.language == Engine::I18n::Language::Japanese; }},
        {{"--online"}, [](const Options& o) { return !o.language; }},
        {{"--quit-after", "2.5"}, [](const Options& o) { return o.quitAfterSeconds == 2.5; }},
        {{"--export-history", "-"}, [](const Options& o) { return o.exportHistory == "-"; }},
        {{"--data-dir", "d", "--export-history", "runs.csv"},
         [](const Options& o) { return o.exportHistory == "runs.csv" && o.dataDir == "d"; }},
        {{"--ads", "profile.json"}, [](const Options& o) { return o.adsProfile == "profile.json"; }},
        {{"--ads", R"({"latency": 1})"}, [](const Options& o) { return o.adsProfile == R"({"latency": 1})"; }},
        {{"--ads={\"latency\": 1}"}, [](const Options& o) { return o.adsProfile == R"({"latency": 1})"; }},
        {{"--headless", "--script", "-", "--autoplay", "--seed", "7"},
         [](const Options& o) { return o.headless && o.autoplay && o.scriptPath == "-" && o.seed == 7u; }},
    };
    for (const GoodCase& c : cases) {
        const App::ParseResult result = App::ParseCommandLine(c.arguments);
        std::string joined;
        for (const std::string& a : c.arguments) {
            joined += a + " ";
        }
        // ASSERT leaves the test at the first list the parser refuses, since there are no options
        // to look at then; a predicate that fails lets the other cases run on.
        ASSERT_EQ(result.Error(), "") << joined;
        EXPECT_TRUE(c.holds(result.Value())) << joined;
    }
}

TEST(CommandLine, BadArgumentsSayWhatIsWrong) {
    // Near misses of the accepted values: 4294967296 is one past the largest seed, and 10x10 has
    // the right form but is still refused. "--data-dir --headless" must report a missing value
    // instead of taking the next flag as the folder, while the -1 after --seed is taken and
    // refused as a number. An empty value, as in "--script=", has another message than a missing
    // one. "nan" compares false with both 0 and 1, so a check for below 0 or above 1 would let it
    // through.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"headless"}, "unknown option \"headless\""},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "banana"}, "--seed needs a whole number"},
        {{"--lang", "fr"}, "--lang needs ja or en, not \"fr\""},
        {{"--lang", "en_US.UTF-8"}, "--lang needs ja or en"},
        {{"--lang"}, "--lang needs a value"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--seed", "12abc"}, "--seed needs a whole number"},
        {{"--screen", "540"}, "--screen needs WIDTHxHEIGHT"},
        {{"--screen", "10x10"}, "--screen needs WIDTHxHEIGHT"},
        {{"--screen", "540x"}, "--screen needs WIDTHxHEIGHT"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--data-dir", "--headless"}, "--data-dir needs a value"},
        {{"--script"}, "--script needs a value"},
        {{"--script="}, "--script needs a file"},
        {{"--autoplay", "--miss-rate", "1.5"}, "--miss-rate needs a share from 0 to 1"},
        {{"--autoplay", "--miss-rate", "-0.1"}, "--miss-rate needs a share from 0 to 1"},
        {{"--autoplay", "--miss-rate", "25%"}, "--miss-rate needs a share from 0 to 1"},
        {{"--autoplay", "--miss-rate", "nan"}, "--miss-rate needs a share from 0 to 1"},
        {{"--autoplay", "--runs", "0"}, "--runs needs a whole number from 1"},
        {{"--autoplay", "--runs", "two"}, "--runs needs a whole number from 1"},
        {{"--miss-rate", "0.5"}, "--miss-rate only goes with --autoplay"},
        {{"--runs", "2"}, "--runs only goes with --autoplay"},
        {{"--online", "--offline"}, "--online and --offline contradict each other"},
        {{"--headless", "--fullscreen"}, "--fullscreen needs a window"},
        {{"--quit-after", "-1"}, "--quit-after needs a number of seconds"},
        {{"--quit-after", "inf"}, "--quit-after needs a number of seconds"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--ads"}, "--ads needs a value"},
        {{"--ads="}, "--ads needs a profile"},
        {{"--export-history"}, "--export-history needs a value"},
        {{"--export-history="}, "--export-history needs a file, or - for standard output"},
        {{"--export-history", "-", "--autoplay"}, "--export-history writes the run record and exits"},
        {{"--export-history", "-", "--script", "s.jsonl"}, "--export-history writes the run record and exits"},
    };
    for (const auto& [arguments, message] : cases) {
        const App::ParseResult result = App::ParseCommandLine(arguments);
        // The message is looked for inside the error, so a case may give just its telling part. A
        // list wrongly accepted fails too, as its error is empty. The output names the first
        // argument, so every list needs at least one.
        EXPECT_NE(result.Error().find(message), std::string::npos)
            << arguments.front() << ": got \"" << result.Error() << "\", wanted \"" << message << "\"";
    }
}

// The help's table is the list of flags: each row is a flag the parser takes, with a value
// exactly when the row names one, and a flag outside the table is refused (the manual page is
// made from the same rows).
TEST(CommandLine, TheHelpListsExactlyTheFlagsTaken) {
    for (const Engine::HelpText::Row& row : App::FlagHelps()) {
        const std::string flag(row.term);
        const std::string alone = App::ParseCommandLine({flag}).Error();
        EXPECT_EQ(alone.find("unknown option"), std::string::npos) << flag << ": " << alone;
        // Comparing the two truth values catches a mismatch in both directions: a flag that wants
        // a value its row does not name, and a row naming a value its flag does not want.
        EXPECT_EQ(alone.find("needs a value") != std::string::npos, !row.value.empty()) << flag << ": " << alone;
        EXPECT_NE(App::UsageText().find("  " + flag + (row.value.empty() ? "" : " " + std::string(row.value))),
                  std::string::npos)
            << flag;
    }
    // The refusal quotes the argument as given, with its "=1", not the flag alone.
    EXPECT_NE(App::ParseCommandLine({"--bogus=1"}).Error().find("unknown option \"--bogus=1\""), std::string::npos);
}

TEST(CommandLine, TheHelpWrapsWithinEightyColumns) {
    const std::string text = App::UsageText();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_FALSE(!line.empty() && line.back() == ' ') << "trailing space: \"" << line << "\"";
        start = end + 1;
    }
    for (const Engine::HelpText::Row& row : App::ExitStatusHelps()) {
        // The space after the term keeps a status 1 from being found in a row for 12.
        EXPECT_NE(text.find("  " + std::string(row.term) + " "), std::string::npos) << row.term;
    }
}

TEST(AdsOption, AProfileComesFromItsFileOrFromTheOptionItselfAndABadOneSaysWhy) {
    const auto folder = std::filesystem::path(ODDCARD_TEST_BINARY_DIR) / "automation-scratch";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "ads-profile.json").string();
    // The stream is a temporary, closed at the end of this statement, so the profile is written
    // out before any case reads it.
    std::ofstream(file) << R"({"rewarded": {"fillRate": 0.25}, "rewardCountdown": 2})";

    struct Case {
        std::string option;
        // Part of the error, or empty when the profile is read.
        std::string error;
        // What the profile holds when the option says nothing; cases that expect an error leave
        // these out, as they are not compared.
        double rewardedFill = 1.0;
        float countdown = 5.0f;
    };
    // An empty option gives the defaults, 1 and 5. The file sets both values; the inline profile
    // sets the fill rate to 0 and keeps the countdown at 5, and its leading spaces must not make
    // it pass for a file name. A fill rate of 2, cut-off JSON, an unknown member and a missing
    // file each have their own message.
    const std::vector<Case> cases = {
        {"", "", 1.0, 5.0f},
        {file, "", 0.25, 2.0f},
        {R"(  {"rewarded": {"fillRate": 0}})", "", 0.0, 5.0f},
        {R"({"rewarded": {"fillRate": 2}})", "--ads: rewarded.fillRate must be a number from 0 to 1"},
        {R"({"rewarded": )", "--ads: not JSON"},
        {R"({"bogus": 1})", "--ads: unknown member bogus"},
        {(folder / "no-such-profile.json").string(), "--ads: cannot read the ad profile"},
    };
    for (const Case& c : cases) {
        const auto profile = App::ReadAdsProfile(c.option);
        if (!c.error.empty()) {
            EXPECT_FALSE(profile.IsOk()) << c.option;
            EXPECT_NE(profile.Error().find(c.error), std::string::npos) << c.option << ": " << profile.Error();
            continue;
        }
        ASSERT_TRUE(profile.IsOk()) << c.option << ": " << profile.Error();
        // Exact comparison works here because 0, 0.25, 1, 2 and 5 have exact binary forms.
        EXPECT_EQ(profile.Value().Of(Sdk::Ads::House::AdFormat::Rewarded).fillRate, c.rewardedFill) << c.option;
        EXPECT_EQ(profile.Value().rewardCountdownSeconds, c.countdown) << c.option;
    }
}

TEST(AdsOption, TheSameRunSeedGivesTheNetworkTheSameSeed) {
    EXPECT_EQ(App::HouseAdSeed(1u), App::HouseAdSeed(1u));
    // Without this check a function that returned one constant would pass.
    EXPECT_NE(App::HouseAdSeed(1u), App::HouseAdSeed(2u));
}

} // namespace
