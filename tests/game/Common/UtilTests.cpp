/*
 * Checks the Util helpers for screen shape, platform, sky, sprites, random draws, store addresses
 * and stage progress. The inputs come from the fixture's own runtime, where a case sets the
 * device's screen, platform or clock and writes the asset files it wants found, then calls Util
 * and compares. The log capture covers the whole case, so tests can demand silence as well as a
 * particular message. The config service and GlobalParams are shared beyond a single case and are
 * reset in TearDown.
 */
#include "config/BuildConfig.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Common/Velmo/Util.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Common::GlobalParams;
using Common::Velmo::FBConfigUtility;
using Common::Velmo::Util;
using Engine::LogLevel;

// A runtime of its own per case, with an asset folder the case fills, so that screen, clock
// and resources are whatever the case says.
class UtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is unique per process and test, so cases running side by side do not see each
        // other's assets.
        assets = fs::temp_directory_path() / ("oddcard-util-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(assets);
        runtime.GetResources().AddRoot(assets.string());
    }
    void TearDown() override {
        // The cases that register a service own it as a local variable, so its pointer must not
        // stay behind for the next case to read through.
        FBConfigUtility::SetService(nullptr);
        GlobalParams::ResetForTests();
        fs::remove_all(assets);
    }

    Engine::Device& Device() { return runtime.GetDevice(); }

    void Write(const std::string& relative, const std::string& contents) const {
        fs::create_directories((assets / relative).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the contents are
        // on disk before the code under test looks for them.
        std::ofstream(assets / relative, std::ios::binary) << contents;
    }
    void WritePng(const std::string& relative, int width, int height) const {
        fs::create_directories((assets / relative).parent_path());
        // Opaque white with four bytes per pixel; a 64 x 32 image takes 8192 bytes. The tests look
        // at sizes and rectangles, not at colours.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), 255);
        // An ASSERT leaves only this helper, not the test that called it; the caller goes on and
        // fails later on the absent image.
        ASSERT_NE(stbi_write_png((assets / relative).c_str(), width, height, 4, pixels.data(), width * 4), 0);
    }
    void SetClock(int hour, int minute) {
        // The clock is a callback called later, so hour and minute are captured by value.
        Device().SetLocalClock([hour, minute] { return Engine::LocalTime{2024, 6, 1, hour, minute, 0}; });
    }

    // TheSameSeedDrawsTheSameValues seeds again with 42 and relies on it being the number used
    // here.
    Engine::Runtime runtime{{.seed = 42, .assetRoots = {}}};
    fs::path assets;
    Engine::Log::Capture log;
};

TEST_F(UtilTest, ScreenShapesGiveTheirLayoutScaleAndDeviceClass) {
    struct Case {
        int width;
        int height;
        bool isIphoneX;
        bool isIPad;
        float scale;
    };
    const Case cases[] = {
        {1080, 1920, false, false, 1.0f},    // 9:16, the reference
        {1125, 2436, true, false, 1.0f},     // 0.4618
        {1080, 2340, true, false, 1.0f},     // 0.4615
        {1242, 2208, false, false, 1.0f},    // 0.5625 exactly
        {1440, 2160, false, false, 0.91667f},  // 2:3
        {1536, 2048, false, true, 0.85f},    // 3:4
        {1200, 1600, false, true, 0.85f},
        {1600, 1200, false, true, 0.85f},    // landscape stays at the floor
        {1200, 1750, false, false, 0.90143f},  // 0.6857
        // Divided in single precision, compared in double: 0.47f lies just below 0.47, 0.7f
        // just below 0.7, which puts these two exactly-on-the-line shapes on opposite sides.
        {47, 100, true, false, 1.0f},
        {70, 100, false, false, 0.89f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Device().SetScreenSize({c.width, c.height});
        EXPECT_EQ(Util::IsIphoneX(), c.isIphoneX);
        EXPECT_EQ(Util::IsIPad(), c.isIPad);
        const glm::vec3 scale = Util::GetTabletCanvasScale();
        EXPECT_NEAR(scale.x, c.scale, 1e-4f);
        // Exact equality is right between the axes, since the scale has to be uniform; only the
        // value itself needs a tolerance.
        EXPECT_EQ(scale.x, scale.y);
        EXPECT_EQ(scale.x, scale.z);
    }
}

TEST_F(UtilTest, PlatformAndNetworkTestsFollowTheDevice) {
    struct Case {
        Engine::Platform platform;
        bool isIOS;
        bool isAndroid;
    };
    // Desktop is neither of the two mobile platforms, so the answers are not simply opposites of
    // each other.
    for (const Case& c : {Case{Engine::Platform::Desktop, false, false}, Case{Engine::Platform::Android, false, true},
                          Case{Engine::Platform::IOS, true, false}}) {
        Device().SetPlatform(c.platform);
        EXPECT_EQ(Util::IsIOS(), c.isIOS);
        EXPECT_EQ(Util::IsAndroid(), c.isAndroid);
        EXPECT_FALSE(Util::IsEditor());
    }

    // Being connected means any reachability but NotReachable; carrier data and the local network
    // count alike.
    Device().SetReachability(Engine::Reachability::NotReachable);
    EXPECT_FALSE(Util::IsNetworkConnection());
    Device().SetReachability(Engine::Reachability::ViaCarrierData);
    EXPECT_TRUE(Util::IsNetworkConnection());
    Device().SetReachability(Engine::Reachability::ViaLocalArea);
    EXPECT_TRUE(Util::IsNetworkConnection());
}

TEST_F(UtilTest, TheSkyFollowsTheLocalHour) {
    // Both materials exist here, so the hour alone decides which one is set.
    Write("Skybox/Day.material.json", R"({"shader": "Sky"})");
    Write("Skybox/Evening.material.json", R"({"shader": "Sky"})");
    struct Case {
        int hour;
        int minute;
        const char* sky;
    };
    // Day runs from 4:00 up to but not including 17:00. The minutes on either side of both limits
    // are tested, and midnight belongs to the evening.
    const Case cases[] = {
        {0, 0, "Skybox/Evening"}, {3, 59, "Skybox/Evening"}, {4, 0, "Skybox/Day"},      {12, 0, "Skybox/Day"},
        {16, 59, "Skybox/Day"},   {17, 0, "Skybox/Evening"}, {23, 59, "Skybox/Evening"},
    };
    for (const Case& c : cases) {
        SetClock(c.hour, c.minute);
        Util::TimeChangeSkybox();
        // An ASSERT, because the next line reads the path through this pointer.
        ASSERT_NE(runtime.GetScene().GetSkyMaterial(), nullptr) << c.hour << ":" << c.minute;
        EXPECT_EQ(runtime.GetScene().GetSkyMaterial()->path, c.sky) << c.hour << ":" << c.minute;
    }
}

TEST_F(UtilTest, AMissingSkyLeavesTheSceneWithoutOneQuietly) {
    Write("Skybox/Day.material.json", R"({"shader": "Sky"})");
    SetClock(10, 0);
    Util::TimeChangeSkybox();
    // A sky has to be in place first; otherwise the null below could mean that none was ever set,
    // not that the old one was removed.
    ASSERT_NE(runtime.GetScene().GetSkyMaterial(), nullptr);

    // 20:00 asks for the evening material, which this case did not write.
    SetClock(20, 0);
    Util::TimeChangeSkybox();
    EXPECT_EQ(runtime.GetScene().GetSkyMaterial(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(UtilTest, CreateSpriteCoversTheWholeTextureFromItsBottomLeftCorner) {
    // Width and height differ so that swapping them would show in the rectangle.
    WritePng("UI/bt_soundon.png", 64, 32);
    const std::optional<Engine::Sprite> sprite = Util::CreateSprite("UI/bt_soundon");
    ASSERT_TRUE(sprite.has_value());
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_EQ(sprite->texture->width, 64);
    // The rectangle is x, y, width and height in pixels, here the full texture.
    EXPECT_EQ(sprite->rect, glm::vec4(0.0f, 0.0f, 64.0f, 32.0f));
    EXPECT_EQ(sprite->pivot, glm::vec2(0.0f, 0.0f));
    EXPECT_TRUE(log.Entries().empty());

    // A path with no texture gives an empty optional and an error naming the path, so callers have
    // to test the result before using it.
    EXPECT_EQ(Util::CreateSprite("UI/missing"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI/missingのパスにTexture2Dに変換できるファイルは見つかりません"));
}

TEST_F(UtilTest, GetMultipleSpritePicksASliceByItsExactName) {
    WritePng("UI/sheet.png", 40, 20);
    // The slices are described in a file beside the image, named after it with a further suffix.
    Write("UI/sheet.png.sprites.json", R"({"sprites": [
        {"name": "left", "rect": [0, 0, 20, 20]},
        {"name": "right", "rect": [20, 0, 20, 20]}]})");

    const auto right = Util::GetMultipleSprite("UI/sheet", "right");
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(right->rect, glm::vec4(20.0f, 0.0f, 20.0f, 20.0f));
    // Neither a different case nor a part of the name matches, and a sheet that does not exist
    // also gives an empty optional rather than a throw.
    EXPECT_EQ(Util::GetMultipleSprite("UI/sheet", "Right"), std::nullopt);
    EXPECT_EQ(Util::GetMultipleSprite("UI/sheet", "righ"), std::nullopt);
    EXPECT_EQ(Util::GetMultipleSprite("UI/none", "left"), std::nullopt);
}

TEST_F(UtilTest, DistinctDrawsCoverTheRangeWithoutTheExcludedValue) {
    // The upper bound is exclusive. Asking for all five values of [0, 5) leaves only the order to
    // chance, so the sorted result is the same for any seed.
    std::vector<std::int32_t> all = Util::GetRandomToNotDuplicate(0, 5, 5);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

    // Excluding 2 leaves exactly the four values asked for, the tightest request that can still be
    // met in full.
    std::vector<std::int32_t> withoutTwo = Util::GetRandomToNotDuplicate(0, 5, 4, true, 2);
    std::sort(withoutTwo.begin(), withoutTwo.end());
    EXPECT_EQ(withoutTwo, (std::vector<std::int32_t>{0, 1, 3, 4}));

    // Without the flag the exclusion number is only a number.
    std::vector<std::int32_t> flagOff = Util::GetRandomToNotDuplicate(0, 3, 3, false, 2);
    std::sort(flagOff.begin(), flagOff.end());
    EXPECT_EQ(flagOff, (std::vector<std::int32_t>{0, 1, 2}));

    // A count of zero or less is an empty request, not an error, so nothing is logged.
    EXPECT_TRUE(Util::GetRandomToNotDuplicate(0, 5, 0).empty());
    EXPECT_TRUE(Util::GetRandomToNotDuplicate(0, 5, -3).empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(UtilTest, DrawsAskedOfTooSmallARangeAreLoggedInsteadOfHanging) {
    // [10, 13) holds 10, 11 and 12; without 11 two values remain, and those two are returned
    // although five were asked for. Callers cannot count on getting the requested number.
    std::vector<std::int32_t> values = Util::GetRandomToNotDuplicate(10, 13, 5, true, 11);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::int32_t>{10, 12}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GetRandomToNotDuplicate: [10, 13) holds 2 eligible values, not 5"));

    log.Clear();
    // The only value in [7, 8) is the excluded one, and [5, 5) holds none. Both calls log an error
    // and give back the lower bound, so the answer may equal the excluded value.
    EXPECT_EQ(Util::ExclusionRandom(7, 8, 7), 7);
    EXPECT_EQ(Util::ExclusionRandom(5, 5, 0), 5);
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(UtilTest, RandomDrawsStayInTheirRangeAndReachEveryValue) {
    std::set<std::int32_t> seen;
    std::set<bool> coins;
    // With four possible values, 400 rounds leave practically no chance of missing one, and the
    // fixture's fixed seed makes the outcome repeatable.
    for (int i = 0; i < 400; ++i) {
        const std::int32_t value = Util::ExclusionRandom(-2, 3, 0);
        EXPECT_NE(value, 0);
        EXPECT_GE(value, -2);
        EXPECT_LT(value, 3);
        seen.insert(value);
        coins.insert(Util::IsTrueOrFalse());
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{-2, -1, 1, 2}));
    // Two entries in the set mean that both true and false came up.
    EXPECT_EQ(coins.size(), 2u);
    // One value left besides the exclusion: it is the only answer.
    EXPECT_EQ(Util::ExclusionRandom(4, 6, 4), 5);
}

TEST_F(UtilTest, TheSameSeedDrawsTheSameValues) {
    const auto first = Util::GetRandomToNotDuplicate(0, 52, 10);
    // Seeding again restarts the sequence. The results are compared unsorted, so the order of the
    // draws must repeat too.
    runtime.GetRandom().Seed(42);
    EXPECT_EQ(Util::GetRandomToNotDuplicate(0, 52, 10), first);
}

TEST_F(UtilTest, StorePagesAndTheRankingBundleFollowThePackageId) {
    Device().SetPackageId("jp.example.oddcard");
    EXPECT_EQ(Util::GetGooglePlayStoreUrl(), "https://play.google.com/store/apps/details?id=jp.example.oddcard&hl=ja");
    EXPECT_EQ(Util::GetAppStoreUrl(), "https://apps.apple.com/jp/app/id" + std::string(BuildConfig::AppStoreId));

    struct Case {
        const char* packageId;
        const char* bundleId;
        bool logged;
    };
    // The bundle id is the third part between dots, and later parts such as "debug" are ignored.
    // An empty part still counts, so "a..c" gives "c". With fewer than three parts the result is
    // empty and an error is logged.
    const Case cases[] = {
        {"jp.example.oddcard", "oddcard", false},
        {"jp.example.oddcard.debug", "oddcard", false},
        {"a..c", "c", false},
        {"jp.example", "", true},
        {"oddcard", "", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        // Without this, an error from an earlier case would make Contains true for the later ones.
        log.Clear();
        Device().SetPackageId(c.packageId);
        EXPECT_EQ(Util::GetGameCenterBundleId(), c.bundleId) << '"' << c.packageId << '"';
        EXPECT_EQ(log.Contains(LogLevel::Error, "BundleIDに誤りがあります GetGameCenterBundleId"), c.logged)
            << '"' << c.packageId << '"';
    }
}

TEST_F(UtilTest, StageProgressIsTheStageOverTheRemoteTotal) {
    Sdk::RemoteConfig::DesktopRemoteConfig service;
    service.SetDefaults(Common::Consts::FBConfigParameter);
    FBConfigUtility::SetService(&service);

    struct Case {
        int stage;
        const char* remoteTotal;  // null: nothing fetched
        float rate;
    };
    // The default total is 200, so stage 50 gives 0.25; a fetched total of 100 turns the same
    // stage into 0.5. The 3 of 7 case needs a floating-point division, as an integer one would
    // give 0.
    const Case cases[] = {
        {1, nullptr, 0.005f}, {50, nullptr, 0.25f}, {200, nullptr, 1.0f}, {0, nullptr, 0.0f},
        {50, "100", 0.5f},    {3, "7", 3.0f / 7.0f},
    };
    for (const Case& c : cases) {
        // Both branches are spelled as FetchedValues because the conditional needs one common
        // type. The last case also depends on "7" taking the place of the "100" activated before
        // it.
        service.Activate(c.remoteTotal ? Sdk::RemoteConfig::FetchedValues{{Common::FBConfigKey::TotalStage, c.remoteTotal}}
                                       : Sdk::RemoteConfig::FetchedValues{});
        GlobalParams::StageNumber = c.stage;
        EXPECT_FLOAT_EQ(Util::GetStageProgressRate(), c.rate) << c.stage << " / " << (c.remoteTotal ? c.remoteTotal : "-");
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(UtilTest, ARemoteTotalOfNoStagesIsLoggedAndTheDefaultRunUsed) {
    Sdk::RemoteConfig::DesktopRemoteConfig service;
    service.SetDefaults(Common::Consts::FBConfigParameter);
    // "0" is a valid integer, so the config getter accepts it; the refusal has to come from the
    // progress calculation, which would otherwise divide by zero.
    service.Activate({{Common::FBConfigKey::TotalStage, "0"}});
    FBConfigUtility::SetService(&service);
    GlobalParams::StageNumber = 50;

    // 50 / 200, the built-in total in place of the fetched 0. The log entry is a warning, since a
    // usable rate is still returned.
    EXPECT_FLOAT_EQ(Util::GetStageProgressRate(), 0.25f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Remote config \"AndroidTotalStage\" = 0: must be at least 1 stage"));
}

} // namespace
