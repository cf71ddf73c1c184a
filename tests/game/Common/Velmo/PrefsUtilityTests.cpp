/*
 * Checks how saved settings are written, read back and refused. PrefsUtility and the fixture's
 * settings reference work on the same store, so a test can write through one and inspect the exact
 * stored value through the other. Lists, dictionaries and records pass through JSON text, and the
 * tests pin that text as well as the round trip. Text that cannot be read gives an empty list or a
 * failed result, and the log capture shows the warnings that go with it.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/PrefsDefaultValue.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/Serialization.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Common::PrefsDefaultValue;
using Common::PrefsKey;
using Common::Velmo::PrefsUtility;
using Common::Velmo::Serialization;
using Engine::LogLevel;
using Engine::SettingsValue;

// The runtime owns the store, so it must be declared before the settings reference that is bound
// to it. A new runtime for each test means that no saved value carries over.
class PrefsTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{{.seed = 42}};
    Engine::SettingsStore& settings = runtime.GetSettings();
    Engine::Log::Capture log;
};

// The names are what players' devices hold: a renamed constant silently forgets progress.
TEST_F(PrefsTest, EveryKeyIsItsOwnName) {
    const std::vector<std::pair<std::string_view, std::string_view>> keys = {
        {PrefsKey::IsMute, "IsMute"},
        {PrefsKey::StageNumber, "StageNumber"},
        {PrefsKey::TotalPlayStage, "TotalPlayStage"},
        {PrefsKey::MovieAdCount, "MovieAdCount"},
        {PrefsKey::GameCenterRank, "GameCenterRank"},
        {PrefsKey::TotalClearCount, "TotalClearCount"},
        {PrefsKey::AnswerTime, "AnswerTime"},
        {PrefsKey::CorrectCount, "CorrectCount"},
        {PrefsKey::CorrectRanking, "CorrectRanking"},
        {PrefsKey::IsShowReviewDialog, "IsShowReviewDialog"},
    };
    for (const auto& [key, name] : keys) {
        EXPECT_EQ(key, name);
    }
}

// Reading must not write: a default handed back is not saved under its key. An absent list is also
// a normal state that logs nothing, whereas a list stored as empty text is refused with a warning
// further down.
TEST_F(PrefsTest, AnEmptyStoreReadsTheDefaultsAndStaysEmpty) {
    EXPECT_FALSE(PrefsUtility::GetBool(PrefsKey::IsMute, PrefsDefaultValue::IsMute));
    EXPECT_EQ(settings.GetInt(PrefsKey::StageNumber, PrefsDefaultValue::StageNumber), 1);
    EXPECT_EQ(settings.GetInt(PrefsKey::MovieAdCount, PrefsDefaultValue::MovieAdCount), 0);
    EXPECT_EQ(settings.GetFloat(PrefsKey::AnswerTime), 0.0f);
    EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty());
    EXPECT_TRUE(PrefsUtility::GetList<int>(PrefsKey::CorrectRanking).empty());
    for (std::string_view key : {PrefsKey::IsMute, PrefsKey::StageNumber, PrefsKey::CorrectCount, PrefsKey::CorrectRanking}) {
        EXPECT_FALSE(settings.HasKey(key)) << key;
    }
    EXPECT_TRUE(log.Entries().empty());
}

// An integer is compared with 1, so 2 and -1 read false even when the default is true. A value of
// another type is not converted and gives the default: the float 1.0 with default false reads
// false. In the integer rows the default is the opposite of the expected result, so falling back
// to it would fail the row.
TEST_F(PrefsTest, GetBoolIsTrueOnlyForTheInteger1) {
    struct Case {
        const char* name;
        std::optional<SettingsValue> stored;
        bool defaultValue;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"1", 1, false, true},
        {"0", 0, true, false},
        {"2", 2, true, false},
        {"-1", -1, true, false},
        {"absent, default false", std::nullopt, false, false},
        {"absent, default true", std::nullopt, true, true},
        {"a string", std::string("1"), true, true},
        {"a float", 1.0f, false, false},
    };
    for (const Case& c : cases) {
        // Set takes a value of any stored type, which the float and string rows need. The cast is
        // unchecked, so it holds only while the runtime's store really is a MemorySettingsStore.
        Engine::MemorySettingsStore& store = static_cast<Engine::MemorySettingsStore&>(settings);
        // Without this the absent rows would read the -1 left by the row before them.
        store.DeleteKey(PrefsKey::IsMute);
        if (c.stored) {
            store.Set(PrefsKey::IsMute, *c.stored);
        }
        EXPECT_EQ(PrefsUtility::GetBool(PrefsKey::IsMute, c.defaultValue), c.expected) << c.name;
    }

    PrefsUtility::SetBool(PrefsKey::IsShowReviewDialog, true);
    // A flag is stored as the integer 1 or 0, the form that GetBool reads back.
    EXPECT_EQ(settings.GetValue(PrefsKey::IsShowReviewDialog), SettingsValue(1));
    PrefsUtility::SetBool(PrefsKey::IsShowReviewDialog, false);
    EXPECT_EQ(settings.GetValue(PrefsKey::IsShowReviewDialog), SettingsValue(0));
}

// The exact text matters because it is the saved format: one object with the field "target" and no
// spaces. The empty list is written out too, and the largest int, 2147483647, comes back
// unchanged.
TEST_F(PrefsTest, ListsAreStoredAsCompactWrapperText) {
    const std::vector<std::pair<std::vector<bool>, std::string>> booleans = {
        {{true, false, true}, R"({"target":[true,false,true]})"},
        {{}, R"({"target":[]})"},
    };
    for (const auto& [list, text] : booleans) {
        PrefsUtility::SetList(PrefsKey::CorrectCount, list);
        EXPECT_EQ(settings.GetString(PrefsKey::CorrectCount), text);
        EXPECT_EQ(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount), list);
    }
    const std::vector<std::pair<std::vector<int>, std::string>> integers = {
        {{90, 75, 60, 40}, R"({"target":[90,75,60,40]})"},
        {{-1, 0, std::numeric_limits<int>::max()}, R"({"target":[-1,0,2147483647]})"},
    };
    for (const auto& [list, text] : integers) {
        PrefsUtility::SetList(PrefsKey::CorrectRanking, list);
        EXPECT_EQ(settings.GetString(PrefsKey::CorrectRanking), text);
        EXPECT_EQ(PrefsUtility::GetList<int>(PrefsKey::CorrectRanking), list);
    }
    EXPECT_TRUE(log.Entries().empty());
}

// One bad element refuses the whole list: [true,null] gives an empty list, not one holding true.
// Numbers do not count as booleans, and text after the closing brace spoils the document. The
// stored text stays as it was, so a failed read destroys nothing.
TEST_F(PrefsTest, AStoredListThatIsNotAListReadsEmptyAndIsLeftAsStored) {
    const std::vector<std::string> notBooleanLists = {
        "", "not json", R"([true])", R"({"target":true})", R"({"target":[1,0]})",
        R"({"target":[true,null]})", R"({})", R"({"target":[true]} trailing)", R"({"keys":[],"values":[]})",
    };
    for (const std::string& text : notBooleanLists) {
        // Cleared for each text, so the warning found below belongs to this one.
        log.Clear();
        settings.SetString(PrefsKey::CorrectCount, text);
        EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty()) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Saved list \"CorrectCount\" cannot be read")) << text;
        EXPECT_EQ(settings.GetValue(PrefsKey::CorrectCount), SettingsValue(text));
    }
    // Numbers are neither rounded nor wrapped: 1.5 is no integer, and 3000000000 lies above the
    // int limit of 2147483647.
    for (const std::string text : {R"({"target":[1.5]})", R"({"target":[3000000000]})", R"({"target":[true]})"}) {
        settings.SetString(PrefsKey::CorrectRanking, text);
        EXPECT_TRUE(PrefsUtility::GetList<int>(PrefsKey::CorrectRanking).empty()) << text;
        EXPECT_EQ(settings.GetString(PrefsKey::CorrectRanking), text);
    }

    // A number where a list belongs: one warning, not a second one about its (empty) text.
    log.Clear();
    settings.SetInt(PrefsKey::CorrectCount, 3);
    EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty());
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(settings.GetValue(PrefsKey::CorrectCount), SettingsValue(3));
}

// Pairs are made by position, and surplus keys or values are dropped: three keys with two values
// give two pairs. For a repeated key the first value stays, so keys a, b, a with 1, 2, 3 give a=1
// and b=2, and a warning names the key.
TEST_F(PrefsTest, TheDictionaryWrapperPairsKeysAndValuesUpToTheShorterList) {
    struct Case {
        const char* text;
        std::map<std::string, int> expected;
    };
    const std::vector<Case> cases = {
        {R"({"keys":["a","b","c"],"values":[1,2]})", {{"a", 1}, {"b", 2}}},
        {R"({"keys":["a"],"values":[1,2,3]})", {{"a", 1}}},
        {R"({"keys":[],"values":[]})", {}},
        {R"({"keys":["a","b","a"],"values":[1,2,3]})", {{"a", 1}, {"b", 2}}},
    };
    for (const Case& c : cases) {
        const auto wrapper = PrefsUtility::Deserialize<Serialization<std::string, int>>(c.text);
        ASSERT_TRUE(wrapper.IsOk()) << c.text;
        EXPECT_EQ(wrapper.Value().ToDictionary(), c.expected) << c.text;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Saved dictionary key \"a\" appears twice"));
    for (const char* text : {R"({"keys":["a"]})", R"({"keys":[1],"values":[1]})", R"({"target":[]})"}) {
        // The extra parentheses keep the macro from splitting its argument at the comma between
        // the template arguments.
        EXPECT_FALSE((PrefsUtility::Deserialize<Serialization<std::string, int>>(text).IsOk())) << text;
    }

    // The keys are saved in sorted order, although the literal names b first.
    PrefsUtility::SetDictionary<std::string, int>("Dictionary", {{"b", 2}, {"a", 1}});
    EXPECT_EQ(settings.GetString("Dictionary"), R"({"keys":["a","b"],"values":[1,2]})");
    EXPECT_EQ((PrefsUtility::GetDictionary<std::string, int>("Dictionary")),
              (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}

// Since zeta stands before alpha, a writer that sorted the fields by name would not give the
// expected text. The initial values double as the defaults for fields missing from the JSON.
struct Record {
    int zeta = 1;
    std::string alpha = "default";
    bool isCleared = false;
    ODDCARD_JSON_FIELDS(Record, zeta, alpha, isCleared)
};

TEST_F(PrefsTest, ARecordIsWrittenInDeclarationOrderAndReadWithDefaultsForMissingFields) {
    EXPECT_EQ(PrefsUtility::Serialize(Record{3, "x", true}), R"({"zeta":3,"alpha":"x","isCleared":true})");

    const auto partial = PrefsUtility::Deserialize<Record>(R"({"alpha":"y"})");
    ASSERT_TRUE(partial.IsOk());
    EXPECT_EQ(partial.Value().zeta, 1);
    EXPECT_EQ(partial.Value().alpha, "y");

    // A missing field is accepted, but one of the wrong type refuses the whole record, as does
    // broken JSON. The failure has to carry a message.
    for (const char* text : {R"({"zeta":"three"})", "{"}) {
        const auto refused = PrefsUtility::Deserialize<Record>(text);
        EXPECT_FALSE(refused.IsOk()) << text;
        EXPECT_FALSE(refused.Error().empty()) << text;
    }
}

} // namespace
