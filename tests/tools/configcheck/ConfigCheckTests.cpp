/*
 * Drives the checker's functions in process, starting from the bundled document and changing a key
 * or two at a time. One table of values feeds two tests: the first compares the checker's problems
 * with the row's expectation, the second serves the same document to the game and compares what
 * the game reads with the checker's verdict. Both lean on the bundled document raising no problem
 * of its own, so a problem found after a change belongs to that change. The remaining tests cover
 * missing and unknown keys, documents that cannot be used at all, and which files the checker
 * agrees to read.
 */
#include "ConfigCheck.h"

#include "engine/json/Json.h"
#include "game/Common/Consts.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace AutomationTests {
namespace {

namespace fs = std::filesystem;
using ConfigCheck::Problem;

// Parsed anew on each call, so a test may change its copy without touching the next one. If the
// file cannot be opened the text stays empty and the parse throws, which fails the test at once.
nlohmann::json BundledDocument() {
    std::ifstream file(std::string(ODDCARD_SOURCE_ASSETS) + "/Config/remote.json");
    std::ostringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str());
}

// One line per problem, for failure messages: severity, key, then the message.
std::string Listed(const std::vector<ConfigCheck::Problem>& problems) {
    std::string listed;
    for (const auto& problem : problems) {
        listed += std::string(ConfigCheck::SeverityName(problem.severity)) + " " + problem.key + ": " + problem.message + "\n";
    }
    return listed;
}

// The document goes through parse and dump first, so its content is tested here, not its layout.
// Even a note fails this test, and the exact counts expected below depend on that.
TEST(ConfigCheck, TheBundledDocumentIsUsableAsItStands) {
    const auto problems = ConfigCheck::CheckDocument(BundledDocument().dump());
    EXPECT_TRUE(problems.empty()) << Listed(problems);
}

using ConfigCheck::Severity;

// One changed key and what the checker should say of it. The value is JSON, so the text "200" and
// the number 200 are different cases.
struct Case {
    const char* key;
    nlohmann::json value;
    // Part of the message, or empty when the value is fine.
    const char* complaint;
    // Not looked at when the complaint is empty, since such a row expects no problem of any
    // severity.
    Severity severity = Severity::Error;
    // Text for a number adds a warning of its own, listed first.
    std::size_t problems = 1;
};

// Built on the first call and kept until the program ends, so both tests walk the same rows and
// the returned reference stays valid.
const std::vector<Case>& Cases() {
    constexpr Severity Warning = Severity::Warning;
    constexpr Severity Note = Severity::Note;
    // The large numbers sit at the edges of a signed 32-bit value. 4294967296 is two to the power
    // 32 and does not fit; -2147483648 is the lowest that does, so it gets as far as the stage
    // minimum for one key and is accepted for another.
    static const std::vector<Case> cases = {
        // Text the game converts is read, but the document says it wrong.
        {"AndroidCamouflage", "false", "the key is true or false", Warning},
        {"AndroidCamouflage", "no", "must be true or false"},
        {"AndroidCamouflage", 0, "must be true or false"},
        {"AndroidCamouflage", 1, "must be true or false"},
        {"AndroidTotalStage", "200", "the key is a whole number", Warning},
        {"AndroidTotalStage", "two hundred", "must be a whole number"},
        {"AndroidTotalStage", 200.5, "must be a whole number"},
        {"AndroidTotalStage", 4294967296LL, "fits 32 bits"},
        {"AndroidTotalStage", -2147483648LL, "at least 1 stage"},
        {"ShowPopupRectangleStage", -2147483648LL, ""},
        // A run of no stages has no result.
        {"AndroidTotalStage", 0, "at least 1 stage"},
        {"AndroidTotalStage", "0", "at least 1 stage"},
        {"AndroidTotalStage", 1, ""},
        {"AndroidTotalStage", 2147483647LL, ""},
        {"AndroidLAPBanner", 200009, "must be a string"},
        {"AndroidMaxBanner", "0000000000000B01", "16 lowercase hexadecimal digits"},
        {"AndroidMaxBanner", "000000000000b01", "16 lowercase hexadecimal digits"},
        {"AndroidMaxAppOpen", 12, "must be a string"},
        // Empty switches the feature off: valid, and said so.
        {"AndroidMaxAppOpen", "", "no launch advert", Note},
        {"AndroidMaxInterstitials", "", "no interstitials", Note},
        {"AndroidMaxAppOpen", " ", "16 lowercase hexadecimal digits"},
        {"AndroidMaxInterstitials", "abc", "16 lowercase hexadecimal digits"},
        {"AndroidMaxBanner", "", "16 lowercase hexadecimal digits"},
        // At 0 or less every hide renews the rectangle.
        {"AndroidFiveRectangleRefreshTime", 0, "renewed every time it is taken off", Warning},
        {"AndroidFiveRectangleRefreshTime", -15, "renewed every time it is taken off", Warning},
        {"AndroidFiveRectangleRefreshTime", "0", "renewed every time it is taken off", Warning, 2},
        {"AndroidFiveRectangleRefreshTime", 1, ""},
        {"AndroidMaxMovie", "abcdef0123456789", ""},
        {"AndroidLAPAppId", "1000000", "8 decimal digits"},
        {"AndroidLAPAppId", "1000000a", "8 decimal digits"},
        {"AndroidLAPBanner", "20000", "6 decimal digits"},
        {"AndroidLAPMovie", "200004,200005", "6 decimal digits"},
        {"AndroidLAPRectangles", "200002,200005,200006", ""},
        {"AndroidLAPRectangles", "200002, 200005", "\" 200005\" is not one"},
        {"AndroidLAPInterstitials", "200003,", "\"\" is not one"},
        {"AndroidLAPInterstitials", "", "\"\" is not one"},
        {"AndroidMaxBannerRate", 101, "percentage from 0 to 100"},
        {"AndroidMaxInterstitialRate", -1, "percentage from 0 to 100"},
        {"AndroidMaxMovieAdRate", 0, ""},
        {"AndroidMaxRectangleRate", 100, ""},
        {"AndroidUpdateVersion", "1.2.10", ""},
        {"AndroidUpdateVersion", "1.100", "whole numbers from 0 to 99"},
        {"AndroidUpdateVersion", "1..2", "whole numbers from 0 to 99"},
        {"AndroidCamouflageVersion", "v0.9", "whole numbers from 0 to 99"},
        {"AndroidCamouflageVersion", "1.2.3.4.5", "one to four"},
        {"AndroidCamouflageVersion", "9", ""},
        {"AndroidCamouflageVersion", "0.9.", "whole numbers from 0 to 99"},
        {"InfoUrl", "ftp://example.jp/policy", "https:// or http://"},
        {"InfoUrl", "https://", "with a host"},
        {"InfoUrl", "http://example.jp/a b", "no spaces"},
        {"InfoUrl", "http://example.jp", ""},
        {"InfoUrl", "HTTPS://Example.JP/info?lang=ja#top", ""},
        {"InfoUrl", "https://:443/", "with a host"},
        {"InfoUrl", "https://example.jp\\@evil.example/", "no spaces"},
        {"InfoUrl", "javascript:alert(1)", "https:// or http://"},
        {"AndroidRakutenActionCode", "placeholder-odd~", "16 letters, digits"},
        {"AndroidRakutenActionCode", "short", "16 letters, digits"},
    };
    return cases;
}

// Each row starts from a fresh bundled document, so one row's bad value cannot add to the count of
// the next.
TEST(ConfigCheck, EachBadValueIsNamedWithItsKey) {
    for (const Case& c : Cases()) {
        nlohmann::json document = BundledDocument();
        document[c.key] = c.value;
        const auto problems = ConfigCheck::CheckDocument(document.dump());
        const std::string what = std::string(c.key) + " = " + c.value.dump();
        if (*c.complaint == '\0') {
            EXPECT_TRUE(problems.empty()) << what << "\n" << Listed(problems);
            continue;
        }
        // Must be an ASSERT: back() below is undefined on an empty list. Rows that reach this
        // point expect one problem or two.
        ASSERT_EQ(problems.size(), c.problems) << what << "\n" << Listed(problems);
        // The row describes the last problem. For "AndroidFiveRectangleRefreshTime" = "0" two are
        // expected: the warning about text given for a number comes first, the one about the
        // renewal last.
        const Problem& problem = problems.back();
        EXPECT_EQ(problem.key, c.key);
        EXPECT_EQ(problem.severity, c.severity) << what;
        EXPECT_NE(problem.message.find(c.complaint), std::string::npos) << what << ": " << problem.message;
        // Looks at the whole list, so in a row of two problems the first may not be an error
        // either.
        EXPECT_EQ(ConfigCheck::HasErrors(problems), c.severity == Severity::Error) << what;
    }
}

// The checker and the game say and do the same thing: every value the checker calls an error,
// served to the game, is logged and its built-in default answers; every other value is used as
// given ("AndroidCamouflage": 1 and "AndroidLAPBanner": 200009 were errors to the checker, yet
// the game used them silently; "AndroidTotalStage": 0 passed the checker and broke the result).
TEST(ConfigCheck, TheGameUsesExactlyTheValuesTheCheckerCallsUsable) {
    using Common::Velmo::FBConfigUtility;
    // The process id in the name keeps test processes running at the same time out of each other's
    // document.
    const fs::path dir = fs::temp_directory_path() / ("configcheck-game-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The game's own table of defaults. It supplies the fallback value and, through the type held
    // by each entry, tells which getter to call.
    const Sdk::RemoteConfig::Defaults& defaults = Common::Consts::FBConfigParameter;
    for (const Case& c : Cases()) {
        const std::string what = std::string(c.key) + " = " + c.value.dump();
        nlohmann::json document = BundledDocument();
        document[c.key] = c.value;
        // Warnings and notes still count as usable; just an error sends the game to its default.
        const bool usable = !ConfigCheck::HasErrors(ConfigCheck::CheckDocument(document.dump()));
        // The temporary stream closes at the end of this statement, so the document is complete on
        // disk before the fetch below reads it.
        std::ofstream(dir / "remote.json", std::ios::trunc) << document.dump();

        // The fetch tells of a value of the wrong type, the read of one of the wrong form.
        Engine::Log::Capture log;
        // A new service for each row, set up in order: defaults, fetch, activation, installation,
        // and then the read.
        Sdk::RemoteConfig::DesktopRemoteConfigOptions options;
        options.sourceUrl = "file://" + (dir / "remote.json").string();
        Sdk::RemoteConfig::DesktopRemoteConfig service(options);
        service.SetDefaults(defaults);
        std::promise<Sdk::RemoteConfig::FetchOutcome> ended;
        // The callback refers to a local of this pass of the loop. The get() below blocks until
        // the outcome has been set.
        service.Fetch(std::chrono::seconds(0), [&ended](Sdk::RemoteConfig::FetchOutcome outcome) { ended.set_value(outcome); });
        ASSERT_EQ(ended.get_future().get(), Sdk::RemoteConfig::FetchOutcome::Completed) << what;
        service.WaitForFetches();
        service.ActivateFetched();
        // FBConfigUtility is called without naming a service, so the row's own has to be installed
        // before the reads.
        Common::InstalledServices installed({.remoteConfig = &service});

        // A key of the table that the game has no default for fails the next line, before the
        // entry is dereferenced.
        const auto entry = std::find_if(defaults.begin(), defaults.end(), [&](const auto& e) { return e.key == c.key; });
        ASSERT_NE(entry, defaults.end()) << what;
        // What the game reads, and what it would read were the value used as given.
        std::string read;
        // A string is taken without its quotes, which dump() would add; a number or flag becomes
        // its JSON text, so 200 gives "200".
        std::string given = c.value.is_string() ? c.value.get<std::string>() : c.value.dump();
        if (std::holds_alternative<bool>(entry->value)) {
            read = FBConfigUtility::GetValueBool(c.key) ? "true" : "false";
            // Brings true and "true" to one spelling before comparing. Text that does not parse
            // stays as it is; "no" is an error to the checker, so it is never compared.
            const auto flag = Sdk::RemoteConfig::ParseBool(given);
            given = flag ? (*flag ? "true" : "false") : given;
        } else if (std::holds_alternative<std::int32_t>(entry->value)) {
            read = std::to_string(FBConfigUtility::GetValueLong(c.key));
            // Same for numbers: "200" is parsed to 200 and written back, matching what the
            // getter's result looks like as text.
            const auto number = Sdk::RemoteConfig::ParseLong(given);
            given = number ? std::to_string(*number) : given;
        } else {
            read = FBConfigUtility::GetValueString(c.key);
        }
        if (usable) {
            EXPECT_EQ(read, given) << what;
        } else {
            // A refused value must leave two traces: the default as the result, and at least one
            // log entry from either the fetch or the read.
            EXPECT_EQ(read, Sdk::RemoteConfig::ToText(entry->value)) << what;
            EXPECT_FALSE(log.Entries().empty()) << what << ": the game used its default without a word";
        }
    }
    fs::remove_all(dir);
}

// The erased key and the added one imitate a misspelling: the checker reports the missing name
// first, then the unknown one, and neither makes the document unusable.
TEST(ConfigCheck, UnknownAndMissingKeysAreWarningsAndABrokenDocumentAnError) {
    nlohmann::json document = BundledDocument();
    document.erase("AndroidTotalStage");
    document["AndroidTotalStages"] = 200;
    const auto problems = ConfigCheck::CheckDocument(document.dump());
    ASSERT_EQ(problems.size(), 2u) << Listed(problems);
    EXPECT_EQ(problems[0].key, "AndroidTotalStage");
    EXPECT_EQ(problems[0].severity, ConfigCheck::Severity::Warning);
    EXPECT_EQ(problems[1].key, "AndroidTotalStages");
    EXPECT_EQ(problems[1].severity, ConfigCheck::Severity::Warning);
    EXPECT_FALSE(ConfigCheck::HasErrors(problems));

    // Includes an object cut short and a well-formed array. Each yields a single problem for the
    // whole document, not a warning for every key it lacks.
    for (const char* broken : {"{\"AndroidTotalStage\": 200", "[1, 2]", ""}) {
        const auto whole = ConfigCheck::CheckDocument(broken);
        ASSERT_EQ(whole.size(), 1u) << broken;
        EXPECT_EQ(whole[0].key, "");
        EXPECT_TRUE(ConfigCheck::HasErrors(whole)) << broken;
    }
}

} // namespace
// What the checker will not read: anything but a plain file (a pipe nobody writes to would hold
// it for ever), and a document larger than the game takes.
TEST(ConfigCheck, OnlyAPlainFileOfAtMostTheGamesLimitIsRead) {
    const fs::path dir = fs::temp_directory_path() / ("configcheck-read-" + std::to_string(::getpid()));
    // A leftover folder of the same name would make mkfifo below fail, because the pipe would
    // already exist.
    fs::remove_all(dir);
    fs::create_directories(dir / "a folder");
    std::ofstream(dir / "doc.json") << R"({"AndroidTotalStage": 5})";
    // Blanks suffice, as reading judges the size and kind of file, not its JSON. This file has
    // exactly the limit and is accepted; the next has one byte more and is refused.
    std::ofstream(dir / "limit.json") << std::string(ConfigCheck::MaxDocumentBytes, ' ');
    std::ofstream(dir / "big.json") << std::string(ConfigCheck::MaxDocumentBytes + 1, ' ');
    // Asserted before the thread starts. From there to the join the test uses EXPECT alone, since
    // returning with a joinable thread would end the whole program.
    ASSERT_EQ(::mkfifo((dir / "silent.fifo").c_str(), 0600), 0);
    // Should the checker ever open the pipe before looking at it, a writer comes by after a while
    // so that the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        // At most 30 waits of 100 ms, about 3 seconds, cut short once the reads are over.
        for (int i = 0; i < 30 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (done) {
            return;
        }
        // Without O_NONBLOCK this open would itself wait for a reader; with it, it fails at once
        // if there is none. If a reader is stuck, opening releases it and closing gives it end of
        // file.
        const int fd = ::open((dir / "silent.fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
    });
    // Hides the table's Case inside this test.
    struct Case {
        const char* file;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {"doc.json", ""},
        {"limit.json", ""},
        {"big.json", "larger than the 256 KiB the game takes"},
        {"a folder", "not a readable file"},
        {"silent.fifo", "not a readable file"},
        {"missing.json", "not a readable file"},
    };
    for (const Case& c : cases) {
        const Engine::Result<std::string> read = ConfigCheck::ReadDocument((dir / c.file).string());
        // The full error text is compared here, not a part of it.
        EXPECT_EQ(read.Error(), c.error) << c.file;
    }
    EXPECT_EQ(ConfigCheck::ReadDocument((dir / "doc.json").string()).Value(), R"({"AndroidTotalStage": 5})");
    // Set before the join, or the join would wait out the helper's full 3 seconds.
    done = true;
    rescue.join();
    fs::remove_all(dir);
}

} // namespace AutomationTests
