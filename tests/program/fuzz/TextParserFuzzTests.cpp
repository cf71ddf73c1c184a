// Damaged text for every parser that reads what the game did not write itself in this run: the
// master tables, saved lists, version strings and the house-ad profile. Each must end with a
// usable result (rows, a list, a number, a profile or a refusal with its reason) and a log line
// where it dropped something, never a crash, a hang or a sanitizer report.
#include "program/fuzz/Mutator.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/Util.h"
#include "game/Data/AnswerData.h"
#include "game/Data/StageData.h"
#include "game/Data/detail/MasterTableText.h"
#include "sdk/ads/house/HouseAdProfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Common::Velmo::PrefsUtility;
using FuzzTests::Iterations;
using FuzzTests::Mutator;
using FuzzTests::Printable;
using FuzzTests::Seed;

std::string ReadAsset(const std::string& path) {
    std::ifstream in(fs::path(ODDCARD_SOURCE_ASSETS) / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped tables, cut to a few rows so that each input stays small.
std::string FirstLines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; ++i) {
        end = text.find('\n', end + 1);
    }
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

TEST(MasterTableFuzz, DamagedTablesLoadWhatTheyCanAndAlwaysComplete) {
    const std::string answers = FirstLines(ReadAsset("Master/answer.csv"), 12);
    const std::string stages = FirstLines(ReadAsset("Master/question.csv"), 12);
    ASSERT_FALSE(answers.empty());
    ASSERT_FALSE(stages.empty());
    Mutator mutator(Seed(), {answers, stages, "0,80,a,b,c\r\n 7 ,30,,,\r1,x\n", "id,name\n3,abc,def\nword,1\n"});

    const fs::path assets = fs::temp_directory_path() / ("oddcard-fuzz-tables-" + std::to_string(::getpid()));
    fs::create_directories(assets / "Master");
    Engine::Runtime runtime{{.seed = 3, .assetRoots = {assets.string()}}};
    FuzzTests::QuietLog quiet;
    Engine::Log::Capture log;

    for (int i = 0, count = Iterations(1500); i < count; ++i) {
        const std::string text = mutator.Next();
        SCOPED_TRACE("seed " + std::to_string(Seed()) + " iteration " + std::to_string(i) + ": " + Printable(text));

        // The shared line reader sees every line of the text exactly once, in order.
        int lastLine = 0;
        Data::detail::ForEachDataLine(text, "Master/fuzz", [&](const Data::detail::DataLine& line) {
            EXPECT_GT(line.lineNumber, lastLine);
            EXPECT_FALSE(line.fields.empty());
            lastLine = line.lineNumber;
        });

        // Both tables as the game loads them: components in the scene, their hooks run.
        std::ofstream(assets / "Master" / "answer.csv", std::ios::binary | std::ios::trunc) << text;
        std::ofstream(assets / "Master" / "question.csv", std::ios::binary | std::ios::trunc) << text;
        Engine::GameObject& holder = runtime.GetScene().CreateObject("Tables");
        auto& answerData = holder.AddComponent<Data::AnswerData>();
        auto& stageData = holder.AddComponent<Data::StageData>();
        runtime.Step(1.0f / 30.0f);
        // The start-up screen waits for this; a damaged table must not keep it waiting.
        EXPECT_TRUE(answerData.IsComplete());
        if (answerData.GetAnswers().empty()) {
            EXPECT_FALSE(answerData.GetLoadError().empty()) << "a table with no brain age is reported";
        }
        for (float rate : {-1.0f, 0.0f, 50.0f, 100.0f, 1e9f, NAN}) {
            (void)answerData.GetAnswer(rate);
        }
        (void)answerData.GetRandomAnswer();
        (void)stageData.GetRandomStage();
        holder.Destroy();
        runtime.Step(1.0f / 30.0f);
        log.Clear();
    }
    fs::remove_all(assets);
}

TEST(SettingsListFuzz, DamagedSavedListsReadAsEmptyAndStayAsTheyWere) {
    const std::vector<std::string> seeds = {
        R"({"target":[true,false,true]})", R"({"target":[90,75,60,40]})", R"({"target":[]})",
        R"({"keys":["a","b","c"],"values":[1,2]})", R"({"keys":[],"values":[]})",
    };
    Mutator mutator(Seed() + 1, seeds);
    Engine::Runtime runtime{{.seed = 3, .assetRoots = {}}};
    FuzzTests::QuietLog quiet;
    Engine::Log::Capture log;
    Engine::SettingsStore& store = runtime.GetSettings();

    for (int i = 0, count = Iterations(4000); i < count; ++i) {
        const std::string text = mutator.Next();
        SCOPED_TRACE("seed " + std::to_string(Seed() + 1) + " iteration " + std::to_string(i) + ": " + Printable(text));
        store.SetString("CorrectCount", text);
        store.SetString("CorrectRanking", text);
        store.SetString("Dictionary", text);

        const std::vector<bool> flags = PrefsUtility::GetList<bool>("CorrectCount");
        const std::vector<int> rates = PrefsUtility::GetList<int>("CorrectRanking");
        const auto dictionary = PrefsUtility::GetDictionary<std::string, int>("Dictionary");
        // Reading never repairs (or loses) what is stored.
        EXPECT_EQ(store.GetString("CorrectCount"), text);
        EXPECT_EQ(store.GetString("CorrectRanking"), text);

        // What was read is what the game writes back: a second round trip changes nothing.
        PrefsUtility::SetList("CorrectCount", flags);
        PrefsUtility::SetList("CorrectRanking", rates);
        PrefsUtility::SetDictionary("Dictionary", dictionary);
        EXPECT_EQ(PrefsUtility::GetList<bool>("CorrectCount"), flags);
        EXPECT_EQ(PrefsUtility::GetList<int>("CorrectRanking"), rates);
        EXPECT_EQ((PrefsUtility::GetDictionary<std::string, int>("Dictionary")), dictionary);
        log.Clear();
    }
}

TEST(VersionFuzz, AnyVersionTextGivesANumberAndTheGatesAnswer) {
    const std::vector<std::string> seeds = {"1.2.3", "0.9.0", "0.9", "1.10.0", "3", "", "1..2", "1.2.3-beta",
                                            "99.99.99.99", "2147483647", " 1 . 2 ", "+1.-2.3"};
    Mutator mutator(Seed() + 2, seeds);
    Engine::Runtime runtime{{.seed = 3, .assetRoots = {}}};
    FuzzTests::QuietLog quiet;
    Engine::Log::Capture log;

    for (int i = 0, count = Iterations(20000); i < count; ++i) {
        const std::string text = mutator.Next();
        SCOPED_TRACE("seed " + std::to_string(Seed() + 2) + " iteration " + std::to_string(i) + ": " + Printable(text));
        (void)Common::Velmo::Util::ConvertAppVersionToInt(text);
        runtime.GetDevice().SetAppVersion(text);
        (void)Common::Velmo::Util::IsCamouflage();
        (void)Common::Velmo::Util::IsUpdateNeeded();
        log.Clear();
    }

    // Well-formed versions keep their meaning however they were drawn: parts 0 to 99 weigh
    // 100 times the part after them.
    std::mt19937 random(Seed() + 3);
    for (int i = 0, count = Iterations(5000); i < count; ++i) {
        const int parts = 1 + static_cast<int>(random() % 4);
        std::string text;
        std::int64_t expected = 0;
        for (int p = 0; p < parts; ++p) {
            const int value = static_cast<int>(random() % 100);
            text += (p ? "." : "") + std::to_string(value);
            expected = expected * 100 + value;
        }
        EXPECT_EQ(Common::Velmo::Util::ConvertAppVersionToInt(text), expected) << text;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(AdsProfileFuzz, DamagedProfilesAreRefusedWithAReasonOrReadWithinRange) {
    const std::vector<std::string> seeds = {
        R"({"latency": 0.5, "rewardCountdown": 5})",
        R"({"banner": {"fillRate": 0.2, "mediationError": 204, "directError": 3}, "rectangle": {"fillRate": 0}})",
        R"({"interstitial": {"fillRate": 0.1, "directError": 5}, "rewarded": {"fillRate": 1.0, "mediationError": -1}, "appOpen": {"fillRate": 0.5}})",
        "{}",
    };
    Mutator mutator(Seed() + 4, seeds);
    int accepted = 0;
    for (int i = 0, count = Iterations(10000); i < count; ++i) {
        const std::string text = mutator.Next();
        SCOPED_TRACE("seed " + std::to_string(Seed() + 4) + " iteration " + std::to_string(i) + ": " + Printable(text));
        const auto parsed = Sdk::Ads::House::ParseHouseAdProfile(text);
        if (!parsed.IsOk()) {
            EXPECT_FALSE(parsed.Error().empty());
            continue;
        }
        const auto* profile = &parsed.Value();
        ++accepted;
        EXPECT_TRUE(std::isfinite(profile->latencySeconds) && profile->latencySeconds >= 0.0f);
        EXPECT_TRUE(std::isfinite(profile->rewardCountdownSeconds) && profile->rewardCountdownSeconds >= 0.0f);
        for (const auto& format : profile->formats) {
            EXPECT_TRUE(format.fillRate >= 0.0 && format.fillRate <= 1.0) << format.fillRate;
        }
    }
    // Some damage leaves a profile (a changed number, a cut after a whole member): those paths
    // are exercised too, not only the refusals.
    EXPECT_GT(accepted, 0);
}

} // namespace
