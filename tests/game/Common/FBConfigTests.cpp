/*
 * Checks the remote-config keys and defaults against a hand-written copy of the server template,
 * then checks how the typed getters of FBConfigUtility choose between fetched values, registered
 * defaults and the built-in table. ExpectedTable supplies the rows, and ReadAsDeclared turns each
 * getter's answer back into a DefaultValue so that one loop can compare rows of different types.
 * The fixture owns a desktop service, but the utility sees it only once a test passes it to
 * SetService. That pointer is shared static state, so each fixture test ends by clearing it.
 */
#include "config/BuildConfig.h"
#include "engine/log/Log.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/FBConfigValue.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using Common::Consts;
using Common::FBConfigKey;
using Common::Velmo::FBConfigUtility;
using Engine::LogLevel;
using Sdk::RemoteConfig::DefaultValue;

// One template row: the game's key constant, the spelling the server uses, and the default with
// its type. The constant and the literal are kept apart so that a typo in the constant shows up as
// a difference.
struct Row {
    // A reference member makes Row copyable but not assignable, which is enough for a vector
    // filled once from its initializer list.
    const std::string& member;
    const char* key;
    DefaultValue value;
};

// A string_view does not convert to std::string implicitly, so the string defaults are converted
// here before they go into the variant.
std::string Text(std::string_view value) { return std::string(value); }

// The server template as the operators know it, row for row.
const std::vector<Row>& ExpectedTable() {
    // Built on the first call, from inside a running test, when the key constants it refers to
    // have been initialised.
    static const std::vector<Row> rows = {
        {FBConfigKey::Camouflage, "AndroidCamouflage", false},
        {FBConfigKey::TotalStage, "AndroidTotalStage", std::int32_t{200}},
        {FBConfigKey::TestAd, "AndroidTestAd", false},
        {FBConfigKey::InterstitialNum, "AndroidInterstitialNum", std::int32_t{2}},
        {FBConfigKey::PopupRectangleNum, "AndroidPopupRectangleNum", std::int32_t{1}},
        {FBConfigKey::MovieAdNum, "AndroidMovieAdNum", std::int32_t{3}},
        {FBConfigKey::CamouflageVersion, "AndroidCamouflageVersion", Text("0.9")},
        {FBConfigKey::MaxBannerId, "AndroidMaxBanner", Text(BuildConfig::MediationBannerAdUnit)},
        {FBConfigKey::MaxRectangleId, "AndroidMaxRectangles", Text(BuildConfig::MediationRectangleAdUnit)},
        {FBConfigKey::MaxPopupRectangleId, "AndroidMaxPopupRectangles", Text(BuildConfig::MediationPopupRectangleAdUnit)},
        {FBConfigKey::MaxInterstitialId, "AndroidMaxInterstitials", Text(BuildConfig::MediationInterstitialAdUnit)},
        {FBConfigKey::MaxMovieId, "AndroidMaxMovie", Text(BuildConfig::MediationRewardedVideoAdUnit)},
        {FBConfigKey::TimeLimitSeconds, "TimeLimitSeconds", std::int32_t{5000}},
        {FBConfigKey::MaxBannerRate, "AndroidMaxBannerRate", std::int32_t{50}},
        {FBConfigKey::MaxRectangleRate, "AndroidMaxRectangleRate", std::int32_t{50}},
        {FBConfigKey::MaxMovieAdRate, "AndroidMaxMovieAdRate", std::int32_t{50}},
        {FBConfigKey::FiveRectangleRefreshTime, "AndroidFiveRectangleRefreshTime", std::int32_t{15}},
        {FBConfigKey::MaxInterstitialRate, "AndroidMaxInterstitialRate", std::int32_t{50}},
        {FBConfigKey::FiveAppId, "AndroidLAPAppId", Text(BuildConfig::DirectAppId)},
        {FBConfigKey::FiveBannerAd, "AndroidLAPBanner", Text(BuildConfig::DirectBannerSlot)},
        {FBConfigKey::FiveRectangleAd, "AndroidLAPRectangles", Text(BuildConfig::DirectRectangleSlots)},
        {FBConfigKey::FiveInterstitialAd, "AndroidLAPInterstitials", Text(BuildConfig::DirectInterstitialSlots)},
        {FBConfigKey::FiveMovieAd, "AndroidLAPMovie", Text(BuildConfig::DirectRewardedVideoSlot)},
        {FBConfigKey::InfoUrl, "InfoUrl", Text(BuildConfig::PolicyPageUrl)},
        {FBConfigKey::RakutenActionCode, "AndroidRakutenActionCode", Text(BuildConfig::PointsRewardActionCode)},
        {FBConfigKey::MaxAppOpen, "AndroidMaxAppOpen", Text(BuildConfig::MediationAppOpenAdUnit)},
        {FBConfigKey::UpdateVersion, "AndroidUpdateVersion", Text("0.9.0")},
        {FBConfigKey::ShowPopupRectangleStage, "ShowPopupRectangleStage", std::int32_t{60}},
    };
    return rows;
}

// Reads `key` through the getter of its default's type, as the game's callers do, and gives
// the answer back in the table's own form.
DefaultValue ReadAsDeclared(const std::string& key, const DefaultValue& declared) {
    // The type held by the default selects the getter. Variants compare equal only when they hold
    // the same alternative, so reading an integer key as a string would fail even if the text
    // matched.
    if (std::holds_alternative<bool>(declared)) {
        return FBConfigUtility::GetValueBool(key);
    }
    // The getter's result is narrowed to std::int32_t because that is the alternative the table
    // stores.
    if (std::holds_alternative<std::int32_t>(declared)) {
        return static_cast<std::int32_t>(FBConfigUtility::GetValueLong(key));
    }
    // Whatever is neither bool nor integer is read as a string, so a new alternative in
    // DefaultValue would need its own branch above.
    return FBConfigUtility::GetValueString(key);
}

class FBConfigUtilityTest : public ::testing::Test {
protected:
    // The registered service is a member of the fixture and dies with it. Without this reset the
    // next test would start with a pointer to a destroyed object.
    void TearDown() override { FBConfigUtility::SetService(nullptr); }

    Sdk::RemoteConfig::DesktopRemoteConfig service;
    Engine::Log::Capture log;
};

TEST(FBConfigKeys, KeysAndDefaultsAreTheServerTemplateInItsOrder) {
    const auto& expected = ExpectedTable();
    const auto& table = Consts::FBConfigParameter;
    // This has to be an ASSERT: the loop indexes the shipped table up to the expected size and
    // would run past the end of a shorter one.
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        // Three separate agreements per row: the constant's text, the shipped table's key at the
        // same position, and its default. A row moved within the table therefore fails too.
        EXPECT_EQ(expected[i].member, expected[i].key);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].value, expected[i].value);
    }
}

TEST(FBConfigKeys, SharedConstantsComeFromTheBuildConfiguration) {
    EXPECT_FLOAT_EQ(Consts::StartingFadeDuration, 0.5f);
    EXPECT_FLOAT_EQ(Consts::FadeDuration, 0.1f);
    EXPECT_EQ(Consts::MaxSdkKey, BuildConfig::MediationSdkKey);
    EXPECT_EQ(Consts::AppStoreId, BuildConfig::AppStoreId);
    // The lengths add what the equalities above cannot show: if the build value were empty or cut
    // short, both sides would still match.
    EXPECT_EQ(Consts::MaxSdkKey.size(), 86u);
    EXPECT_EQ(Consts::AppStoreId.size(), 10u);
}

TEST_F(FBConfigUtilityTest, WithNoServiceEveryKeyReadsItsBuiltInDefault) {
    // Depends on the previous test's TearDown having cleared the service; with one left
    // registered, the loop would not be testing the built-in table.
    ASSERT_EQ(FBConfigUtility::GetService(), nullptr);
    for (const Row& row : ExpectedTable()) {
        EXPECT_EQ(ReadAsDeclared(row.key, row.value), row.value) << row.key;
    }
    // Written out by hand, without ExpectedTable or ReadAsDeclared, so a mistake in those helpers
    // cannot hide a wrong answer.
    EXPECT_EQ(FBConfigUtility::GetValueLong("TimeLimitSeconds"), 5000);
    EXPECT_EQ(FBConfigUtility::GetValueString("AndroidUpdateVersion"), "0.9.0");
    EXPECT_FALSE(FBConfigUtility::GetValueBool("AndroidCamouflage"));
    // Having no service is an ordinary state, so falling back to the built-in table must not log
    // anything.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FBConfigUtilityTest, RegisteredDefaultsAnswerUntilFetchedValuesAreActivated) {
    // With the same table registered as defaults, the answers must equal those given without a
    // service.
    service.SetDefaults(Consts::FBConfigParameter);
    FBConfigUtility::SetService(&service);
    for (const Row& row : ExpectedTable()) {
        EXPECT_EQ(ReadAsDeclared(row.key, row.value), row.value) << row.key;
    }

    // Fetched values arrive as text and are converted by the getter that reads them: "30" becomes
    // 30, and "TRUE" in capitals counts as true.
    service.Activate({{FBConfigKey::TotalStage, "30"},
                      {FBConfigKey::Camouflage, "TRUE"},
                      {FBConfigKey::UpdateVersion, "1.4.0"},
                      {FBConfigKey::FiveRectangleAd, "300001,300002"}});
    // No caching: the next read sees what was activated.
    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::TotalStage), 30);
    EXPECT_TRUE(FBConfigUtility::GetValueBool(FBConfigKey::Camouflage));
    EXPECT_EQ(FBConfigUtility::GetValueString(FBConfigKey::UpdateVersion), "1.4.0");
    EXPECT_EQ(FBConfigUtility::GetValueString(FBConfigKey::FiveRectangleAd), "300001,300002");
    // This key was not part of the activation, so it keeps its default of 5000.
    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::TimeLimitSeconds), 5000);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(FBConfigUtilityTest, AMistypedFetchedValueFallsBackToTheDefault) {
    service.SetDefaults(Consts::FBConfigParameter);
    FBConfigUtility::SetService(&service);
    service.Activate({{FBConfigKey::TotalStage, "two hundred"}, {FBConfigKey::TestAd, "on"}});

    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::TotalStage), 200);
    // False is also this key's default, so the value alone does not show that "on" was refused;
    // the log count does, with one entry for each of the two bad reads.
    EXPECT_FALSE(FBConfigUtility::GetValueBool(FBConfigKey::TestAd));
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(FBConfigUtilityTest, AServiceThatNeverGotTheDefaultsLeavesThemToTheBuiltInTable) {
    // The service started but Init never ran: it knows only what a fetch brought.
    service.Activate({{FBConfigKey::InterstitialNum, "4"}});
    FBConfigUtility::SetService(&service);

    // The fetched 4 wins over the built-in 2, while the keys below, unknown to this service, still
    // get their built-in values.
    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::InterstitialNum), 4);
    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::MovieAdNum), 3);
    EXPECT_EQ(FBConfigUtility::GetValueString(FBConfigKey::CamouflageVersion), "0.9");
    EXPECT_FALSE(FBConfigUtility::GetValueBool(FBConfigKey::Camouflage));
}

TEST_F(FBConfigUtilityTest, KeysOutsideTheTableAndWrongGettersAreLoggedAndReadAsZero) {
    FBConfigUtility::SetService(&service);
    // One letter longer than the real key, so only an exact match counts as known. The result is
    // the type's zero value plus an error, not an exception.
    EXPECT_EQ(FBConfigUtility::GetValueLong("AndroidTotalStages"), 0);
    EXPECT_EQ(FBConfigUtility::GetValueString("NoSuchKey"), "");
    EXPECT_FALSE(FBConfigUtility::GetValueBool("NoSuchKey"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Remote config key \"AndroidTotalStages\" has no built-in default"));

    // Cleared so that the next check can only be met by the message of the wrong getter.
    log.Clear();
    // Here the key is known but its default is the text "0.9", which gives a different message
    // from the unknown key and again reads as 0.
    EXPECT_EQ(FBConfigUtility::GetValueLong(FBConfigKey::CamouflageVersion), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Remote config key \"AndroidCamouflageVersion\": the built-in default \"0.9\" is not an integer"));
}

} // namespace
