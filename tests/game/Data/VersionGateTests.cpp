#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/InstalledServices.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/Util.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Common::FBConfigKey;
using Common::Velmo::FBConfigUtility;
using Common::Velmo::Util;
using Engine::LogLevel;

TEST(VersionNumber, DottedVersionsBecomeWeightedSums) {
    struct Case {
        std::string version;
        std::int32_t number;
        // The partial sum the warning reports; nothing when the version converts cleanly.
        std::optional<std::int32_t> warnedSum;
    };
    const Case cases[] = {
        {"1.2.3", 10203, std::nullopt},
        {"0.9.0", 900, std::nullopt},
        {"2.0.0", 20000, std::nullopt},
        {"1.10.0", 11000, std::nullopt},
        {"1.100.0", 20000, std::nullopt},
        {"0.9", 9, std::nullopt},
        {"3", 3, std::nullopt},
        {" 1. 2 .3\t", 10203, std::nullopt},
        {"1.+2.3", 10203, std::nullopt},
        {"1.-1.0", 9900, std::nullopt},
        {"1.2.3.4.5", 102030405, std::nullopt},
        {"21.47.48.36.47", 2147483647, std::nullopt},
        // Zero parts beyond 32 bits of weight add nothing and are fine.
        {"0.0.1.2.3.4.5", 102030405, std::nullopt},
        {"1.2.3b", 0, 0},
        {"1.2.3-beta", 0, 0},
        {"1.x.3", 3, 3},
        {"1..2", 2, 2},
        {"", 0, 0},
        {"1.2.", 0, 0},
        {"1.2.3000000000", 0, 0},
        // Out of 32 bits: stopped where the sum would leave the range, never wrapped.
        {"21.47.48.36.48", 47483648, 47483648},
        {"1.99999999.0", 0, 0},
        {"1.0.0.0.0.0", 0, 0},
        {"-22.0.0.0.0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.version + "\"");
        Engine::Log::Capture log;
        EXPECT_EQ(Util::ConvertAppVersionToInt(c.version), c.number);
        if (c.warnedSum) {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
            EXPECT_EQ(log.Entries()[0].text, "変換エラー 変換前:" + c.version + " 変換後:" + std::to_string(*c.warnedSum));
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST(VersionNumber, IntegerPartsParseAsStandardIntegers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"42", 42},           {"  42\t", 42},   {"+7", 7},         {"-0", 0},
        {"-2147483648", INT32_MIN},             {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},           {"-2147483649", std::nullopt},
        {"", std::nullopt},   {"  ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"+-5", std::nullopt}, {"- 5", std::nullopt}, {"4 2", std::nullopt}, {"1e3", std::nullopt},
        {"0x10", std::nullopt}, {"12a", std::nullopt}, {"\xEF\xBC\x91", std::nullopt},  // a full-width one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(Util::ParseInt32(c.text), c.value);
    }
}

// The running version on the device and the remote values as a fetch would activate them.
class VersionGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.SetDefaults(Common::Consts::FBConfigParameter);
        services.Install({.remoteConfig = &service});
    }
    void TearDown() override { services.Remove(); }

    void Configure(const std::string& appVersion, Sdk::RemoteConfig::FetchedValues remote) {
        runtime.GetDevice().SetAppVersion(appVersion);
        service.Activate(std::move(remote));
    }

    Engine::Runtime runtime{{.seed = 3, .assetRoots = {}}};
    Sdk::RemoteConfig::DesktopRemoteConfig service;
    Common::InstalledServices services;
};

TEST_F(VersionGateTest, CamouflageIsTheExactCamouflageVersionOrTheRemoteSwitch) {
    struct Case {
        const char* name;
        std::string appVersion;
        Sdk::RemoteConfig::FetchedValues remote;
        bool camouflage;
    };
    const std::string& version = FBConfigKey::CamouflageVersion;
    const std::string& forced = FBConfigKey::Camouflage;
    const Case cases[] = {
        {"the default camouflage version", "0.9", {}, true},
        {"same number, other string", "0.9.0", {}, false},
        {"a released version", "1.2.3", {}, false},
        {"switched on for every version", "1.2.3", {{forced, "true"}}, true},
        {"the version wins over a switch that is off", "1.4.0", {{version, "1.4.0"}, {forced, "false"}}, true},
        {"letter case counts", "1.4.0-RC", {{version, "1.4.0-rc"}}, false},
        {"trailing blank counts", "1.4.0", {{version, "1.4.0 "}}, false},
        {"a switch that is not a boolean falls back to off", "1.2.3", {{forced, "yes"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.appVersion, c.remote);
        EXPECT_EQ(Util::IsCamouflage(), c.camouflage);
    }
}

TEST_F(VersionGateTest, AnUpdateIsNeededWhenTheRemoteNumberIsGreater) {
    struct Case {
        std::string appVersion;
        std::optional<std::string> updateVersion;
        bool updateNeeded;
    };
    const Case cases[] = {
        {"0.9.0", std::nullopt, false},    // 900 against the default 900
        {"0.8.9", std::nullopt, true},
        {"1.0.0", "1.0.1", true},
        {"1.0.0", "1.0.0", false},
        {"1.0.1", "1.0.0", false},
        {"1.0", std::nullopt, true},       // 100 against 900: part counts are not lined up
        {"1.100.0", "2.0.0", false},       // the same number
        {"1.2.3-beta", "0.0.1", true},     // a suffix makes the running number 0
        {"1.2.3", "garbage", false},       // a remote value that is no version asks nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appVersion + " against " + c.updateVersion.value_or("the default"));
        Sdk::RemoteConfig::FetchedValues remote;
        if (c.updateVersion) {
            remote.emplace(FBConfigKey::UpdateVersion, *c.updateVersion);
        }
        Configure(c.appVersion, std::move(remote));
        EXPECT_EQ(Util::IsUpdateNeeded(), c.updateNeeded);
    }
}

TEST_F(VersionGateTest, GatesSeeAValueActivatedAfterTheirFirstUse) {
    Configure("1.2.3", {});
    EXPECT_FALSE(Util::IsCamouflage());
    EXPECT_FALSE(Util::IsUpdateNeeded());

    service.Activate({{FBConfigKey::CamouflageVersion, "1.2.3"}, {FBConfigKey::UpdateVersion, "1.3.0"}});
    EXPECT_TRUE(Util::IsCamouflage());
    EXPECT_TRUE(Util::IsUpdateNeeded());
}

TEST(VersionGateWithoutService, BuiltInDefaultsDecide) {
    Engine::Runtime runtime{{.seed = 3, .assetRoots = {}}};
    ASSERT_EQ(FBConfigUtility::GetService(), nullptr);
    runtime.GetDevice().SetAppVersion("0.9");
    EXPECT_TRUE(Util::IsCamouflage());
    runtime.GetDevice().SetAppVersion("0.9.0");
    EXPECT_FALSE(Util::IsCamouflage());
    EXPECT_FALSE(Util::IsUpdateNeeded());
}

} // namespace
