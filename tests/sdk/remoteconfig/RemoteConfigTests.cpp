#include "engine/log/Log.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using Engine::LogLevel;
using Sdk::RemoteConfig::Defaults;
using Sdk::RemoteConfig::DesktopRemoteConfig;
using Sdk::RemoteConfig::ParseBool;
using Sdk::RemoteConfig::ParseLong;
using Sdk::RemoteConfig::ToText;

TEST(RemoteConfigConversions, IntegersAreDecimalWithin64Bits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+15", 15},
        {" 5000\n", 5000},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"+-3", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLong(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(RemoteConfigConversions, BooleansAreTrueFalseOneZeroInAnyCase) {
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"true", true},   {"TRUE", true},    {"True", true},  {"1", true},       {" true ", true},
        {"false", false}, {"FaLsE", false},  {"0", false},    {"\tfalse", false},
        {"", std::nullopt}, {"yes", std::nullopt}, {"no", std::nullopt}, {"2", std::nullopt},
        {"01", std::nullopt}, {"-1", std::nullopt}, {"truee", std::nullopt}, {"t", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBool(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(RemoteConfigConversions, DefaultsAreKeptInTheTextTheParsersRead) {
    EXPECT_EQ(ToText(true), "true");
    EXPECT_EQ(ToText(false), "false");
    EXPECT_EQ(ToText(std::int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(ToText(std::string("0.9.0")), "0.9.0");
    EXPECT_EQ(ParseBool(ToText(true)), true);
    EXPECT_EQ(ParseLong(ToText(std::int32_t{200})), 200);
}

// A service with one default of each type, as the game registers them before any fetch.
class DesktopRemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.SetDefaults(Defaults{
            {"Flag", true},
            {"Count", std::int32_t{200}},
            {"Version", std::string("0.9.0")},
        });
    }

    DesktopRemoteConfig service;
    Engine::Log::Capture log;
};

TEST_F(DesktopRemoteConfigTest, BeforeAnyFetchEveryKeyAnswersWithItsDefault) {
    EXPECT_EQ(service.GetBool("Flag"), true);
    EXPECT_EQ(service.GetLong("Count"), 200);
    EXPECT_EQ(service.GetString("Version"), "0.9.0");
    // Any value reads as text.
    EXPECT_EQ(service.GetString("Count"), "200");
    EXPECT_EQ(service.GetString("Flag"), "true");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DesktopRemoteConfigTest, UnknownKeysAnswerNothing) {
    EXPECT_EQ(service.GetString("Missing"), std::nullopt);
    EXPECT_EQ(service.GetLong("Missing"), std::nullopt);
    EXPECT_EQ(service.GetBool("Missing"), std::nullopt);
    // Keys are matched exactly.
    EXPECT_EQ(service.GetLong("count"), std::nullopt);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DesktopRemoteConfigTest, ActivatedValuesReplaceTheDefaultsAndThePreviousSet) {
    service.Activate({{"Count", "150"}, {"Flag", "0"}, {"Extra", "only fetched"}});
    EXPECT_EQ(service.GetLong("Count"), 150);
    EXPECT_EQ(service.GetBool("Flag"), false);
    EXPECT_EQ(service.GetString("Version"), "0.9.0");
    EXPECT_EQ(service.GetString("Extra"), "only fetched");

    // A later set is the whole truth: what it leaves out falls back to the default.
    service.Activate({{"Version", "1.2.0"}});
    EXPECT_EQ(service.GetLong("Count"), 200);
    EXPECT_EQ(service.GetBool("Flag"), true);
    EXPECT_EQ(service.GetString("Version"), "1.2.0");
    EXPECT_EQ(service.GetString("Extra"), std::nullopt);
}

TEST_F(DesktopRemoteConfigTest, RegisteringDefaultsAgainReplacesThemAndKeepsActivatedValues) {
    service.Activate({{"Count", "150"}});
    service.SetDefaults(Defaults{{"Count", std::int32_t{10}}, {"Other", false}});
    EXPECT_EQ(service.GetLong("Count"), 150);
    EXPECT_EQ(service.GetBool("Other"), false);
    EXPECT_EQ(service.GetBool("Flag"), std::nullopt);
}

TEST_F(DesktopRemoteConfigTest, AValueThatDoesNotConvertIsLoggedOnceAndTheDefaultAnswers) {
    service.Activate({{"Count", "lots"}, {"Flag", "yes"}});

    EXPECT_EQ(service.GetLong("Count"), 200);
    EXPECT_EQ(service.GetBool("Flag"), true);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Remote config \"Count\": the value \"lots\" is not an integer; its default is used"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Remote config \"Flag\": the value \"yes\" is not a boolean; its default is used"));

    // Read every stage, reported once.
    for (int stage = 0; stage < 5; ++stage) {
        EXPECT_EQ(service.GetLong("Count"), 200);
    }
    EXPECT_EQ(log.Entries().size(), 2u);
    // The text itself is still there for a text read.
    EXPECT_EQ(service.GetString("Count"), "lots");

    // A new set may bring the same fault again; it is worth a new line.
    service.Activate({{"Count", "lots"}});
    EXPECT_EQ(service.GetLong("Count"), 200);
    EXPECT_EQ(log.Entries().size(), 3u);
}

TEST_F(DesktopRemoteConfigTest, NoUsableValueOfTheAskedTypeAnswersNothing) {
    // A string default read as a number: the game asked for the wrong type.
    EXPECT_EQ(service.GetLong("Version"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Remote config \"Version\": the default \"0.9.0\" is not an integer"));

    log.Clear();
    service.Activate({{"Fetched", "abc"}});
    EXPECT_EQ(service.GetBool("Fetched"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Remote config \"Fetched\": the value \"abc\" is not a boolean and the key has no default"));
}

} // namespace
