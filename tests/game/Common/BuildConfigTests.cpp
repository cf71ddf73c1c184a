// The configure-time check of config/build.json, run the way an operator checks a release
// file: `cmake -DODDCARD_BUILD_CONFIG=<file> -P cmake/BuildConfig.cmake`.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The parent of the config folder. The macro must not end in a slash, since parent_path would then
// strip only the slash and stay inside config.
const fs::path RepoRoot = fs::path(ODDCARD_CONFIG_DIR).parent_path();

// Starts at -1, so a run that never started cannot pass for success. The output holds stdout and
// stderr together.
struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Gives each test a scratch folder and its own parsed copy of the shipped config. A test alters a
// copy, Check writes it out and runs the CMake script on it, and the exit code, the messages and
// the generated header show the outcome.
class BuildConfigCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder = fs::temp_directory_path() / ("oddcard-buildconfig-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // If the shipped file cannot be opened, the parse throws and gtest reports the test as
        // failed before its body runs.
        std::ifstream shipped(RepoRoot / "config/build.json");
        config = nlohmann::json::parse(shipped);
    }
    // Also runs when an ASSERT has left the test body early, so the folder does not outlive a
    // failed test.
    void TearDown() override { fs::remove_all(folder); }

    RunResult Check(const nlohmann::json& candidate) const { return CheckText(candidate.dump(2)); }

    // Takes raw text, not a json value, so that a test can also feed in something that does not
    // parse.
    RunResult CheckText(const std::string& contents) const {
        const fs::path file = folder / "build.json";
        // The temporary stream closes at the end of this statement, which puts the contents on
        // disk before cmake reads them.
        std::ofstream(file) << contents;
        // CMake needs the -D definitions ahead of -P, or the script does not see them. The quotes
        // keep paths with spaces whole, and 2>&1 brings in the error messages, since popen reads
        // only stdout.
        const std::string command = "cmake -DODDCARD_BUILD_CONFIG='" + file.string() + "' -DODDCARD_BUILD_CONFIG_HEADER='" +
                                    Header().string() + "' -P '" + (RepoRoot / "cmake/BuildConfig.cmake").string() + "' 2>&1";
        RunResult result;
        FILE* pipe = ::popen(command.c_str(), "r");
        // The exit code stays -1 here. Tests that expect a failure would accept that number, but
        // their checks on the message text still fail on the empty output.
        if (!pipe) {
            return result;
        }
        std::array<char, 4096> buffer{};
        // fgets takes at most 4095 characters a time, so a longer line arrives in pieces and is
        // joined again. Reading to the end before pclose lets cmake write all its output without
        // blocking on a full pipe.
        while (std::fgets(buffer.data(), buffer.size(), pipe)) {
            result.output += buffer.data();
        }
        const int status = ::pclose(pipe);
        // pclose returns a wait status, not the exit code: an exit with 1 typically reads as 256
        // until it is decoded. An end by a signal becomes -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    // The script is told to write here, inside the scratch folder, so the header of a real build
    // is left alone.
    fs::path Header() const { return folder / "BuildConfig.h"; }

    // Returns an empty string when no header was written, so a search in it finds nothing and the
    // check fails.
    std::string ReadHeader() const {
        std::ifstream in(Header());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    // Tests change this copy in memory; the shipped file is only read.
    nlohmann::json config;
};

// ASSERT on the exit code stops the test with cmake's output before it looks into a header that
// may not exist.
TEST_F(BuildConfigCheckTest, TheShippedPlaceholdersPassAndBecomeConstants) {
    const RunResult result = Check(config);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string header = ReadHeader();
    EXPECT_NE(header.find("inline constexpr std::string_view PackageId = \"jp.example.oddcard\";"), std::string::npos);
    // The expected key is taken from the config itself, so replacing the key there does not break
    // this test. The package id above is spelled out and has to follow the file.
    EXPECT_NE(header.find("MediationSdkKey = \"" + config["mediation"]["sdkKey"].get<std::string>() + "\";"),
              std::string::npos);
}

TEST_F(BuildConfigCheckTest, ValuesOfEveryFormThatAreAccepted) {
    struct Case {
        const char* pointer;
        const char* value;
    };
    // Values at the edges of each form: a version of one part and one of four parts with the top
    // number 99, a list of several slots, an address with port, query and fragment, and a
    // 16-character code using "_" and "~".
    const Case cases[] = {
        {"/direct/slots/rectangles", "200002,200005,200006"},
        {"/app/version", "2"},
        {"/app/version", "0.9.10.99"},
        {"/app/packageId", "jp.example.odd_card.beta"},
        {"/app/policyPageUrl", "http://localhost:8080/policy?lang=ja&v=2#top"},
        {"/pointsReward/actionCode", "AZaz09__~~abcdef"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the shipped values, so a failure points at the one value
        // changed.
        nlohmann::json candidate = config;
        candidate[nlohmann::json::json_pointer(c.pointer)] = c.value;
        const RunResult result = Check(candidate);
        EXPECT_EQ(result.exitCode, 0) << c.pointer << " = " << c.value << "\n" << result.output;
    }
    // Each run writes to the same header path, so this reads what the last case left. The action
    // code has to stay the last entry of the table.
    EXPECT_NE(ReadHeader().find("PointsRewardActionCode = \"AZaz09__~~abcdef\";"), std::string::npos);
}

TEST_F(BuildConfigCheckTest, AValueNotOfItsFormStopsTheConfigureNamingTheValue) {
    struct Case {
        const char* pointer;
        // A json value and not a string, so that a case can also hold the wrong type, as the bare
        // number for appStoreId does.
        nlohmann::json value;
        const char* message;
    };
    // One character short of the 86 the form asks for.
    const std::string shortKey(85, 'a');
    // Most entries miss their form narrowly. The three ad units have an upper-case digit, 15
    // digits and 17 digits, and "placeholder-odd~" has the right 16 characters but a "-" among
    // them.
    const Case cases[] = {
        {"/mediation/adUnits/banner", "0000000000000B01",
         "\"mediation.adUnits.banner\" must be 16 lowercase hexadecimal digits, not \"0000000000000B01\""},
        {"/mediation/adUnits/appOpen", "000000000000b06", "\"mediation.adUnits.appOpen\" must be 16 lowercase"},
        {"/mediation/adUnits/rewardedVideo", "0000000000000b055", "\"mediation.adUnits.rewardedVideo\" must be 16"},
        {"/direct/appId", "1000001", "\"direct.appId\" must be 8 decimal digits"},
        {"/direct/slots/banner", "20000a", "\"direct.slots.banner\" must be 6 decimal digits"},
        {"/direct/slots/rectangles", "200002,", "\"direct.slots.rectangles\" must be slot ids of 6 decimal digits"},
        {"/direct/slots/interstitials", "200002;200003",
         "\"direct.slots.interstitials\" must be slot ids of 6 decimal digits separated by \",\", not \"200002;200003\""},
        {"/pointsReward/actionCode", "placeholder-odd~", "\"pointsReward.actionCode\" must be 16 characters"},
        {"/mediation/sdkKey", shortKey, "\"mediation.sdkKey\" must be 86 characters of letters, digits and \"-\""},
        {"/app/appStoreId", 1234567890, "\"app.appStoreId\" must be a JSON string of 10 decimal digits (it is a number)"},
        {"/app/policyPageUrl", "ftp://example.jp/policy", "\"app.policyPageUrl\" must be an http:// or https:// address"},
        // Would end the string literal of the generated header early.
        {"/app/policyPageUrl", "https://example.jp/a\"b", "\"app.policyPageUrl\" must be"},
        {"/app/packageId", "jp.example", "\"app.packageId\" must be three or more dot-separated parts"},
        {"/app/packageId", "jp.example.odd-card", "\"app.packageId\" must be three or more"},
        {"/app/version", "1.100.0", "\"app.version\" must be one to four dot-separated numbers of 0 to 99"},
        {"/app/version", "1.2.3.4.5", "\"app.version\" must be one to four"},
        {"/app/version", "1.0.0-beta", "\"app.version\" must be one to four"},
    };
    for (const Case& c : cases) {
        nlohmann::json candidate = config;
        candidate[nlohmann::json::json_pointer(c.pointer)] = c.value;
        const RunResult result = Check(candidate);
        EXPECT_NE(result.exitCode, 0) << c.pointer;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.pointer << "\n" << result.output;
        // Exactly one complaint shows that the change did not upset other values and that the
        // remaining shipped values still pass.
        EXPECT_NE(result.output.find("1 value(s) not of their form"), std::string::npos) << c.pointer;
    }
}

TEST_F(BuildConfigCheckTest, TheSdkKeyIsNeverEchoed) {
    // 85 letters and "_" make the right length of 86, so the key is refused for its last character
    // alone. The message may give the length but not the key.
    const std::string badKey = std::string(85, 'k') + "_";
    config["mediation"]["sdkKey"] = badKey;
    const RunResult result = Check(config);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("(86 characters, not shown)"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(badKey), std::string::npos);
}

TEST_F(BuildConfigCheckTest, MissingValuesAndBrokenFilesAreReportedTogether) {
    // Three different faults in one file: a missing entry, a missing group and a malformed value.
    // The count of 3 shows that the script goes on after the first one, and that the group counts
    // once, for its action code.
    config["direct"]["slots"].erase("rewardedVideo");
    config.erase("pointsReward");
    config["app"]["version"] = "x";
    RunResult result = Check(config);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("3 value(s) not of their form"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\"direct.slots.rewardedVideo\" is missing (it must be 6 decimal digits)"),
              std::string::npos);
    EXPECT_NE(result.output.find("\"pointsReward.actionCode\" is missing"), std::string::npos);

    // Cut off in the middle, which Check could not produce, because dump writes only complete
    // JSON.
    result = CheckText("{ \"app\": ");
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("is not valid JSON"), std::string::npos) << result.output;
}

} // namespace
