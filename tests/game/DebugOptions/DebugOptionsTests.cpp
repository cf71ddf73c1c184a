#include "engine/core/Runtime.h"
#include "engine/i18n/I18n.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/LanguageSetting.h"
#include "game/Common/PrefsKey.h"
#include "game/DebugOptions/DebugOptions.h"
#include "sdk/debugoverlay/DebugOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Common::DebugOptions;
using Sdk::DebugOverlay::EntryKind;

class RecordingPanel final : public Sdk::DebugOverlay::Panel {
public:
    void Show() override { isShown = true; }
    void Hide() override { isShown = false; }
    bool IsShown() const override { return isShown; }

    bool isShown = false;
};

class DebugOptionsTest : public testing::Test {
protected:
    DebugOptionsTest() {
        Common::GlobalParams::ResetForTests();
        DebugOptions::Register();
        Sdk::DebugOverlay::SetPanel(&panel);
    }
    ~DebugOptionsTest() override {
        Sdk::DebugOverlay::SetPanel(nullptr);
        DebugOptions::Unregister();
        Common::GlobalParams::ResetForTests();
    }

    const Sdk::DebugOverlay::Entry& Find(const std::string& name) {
        for (const Sdk::DebugOverlay::Category& category : Sdk::DebugOverlay::GetCategories()) {
            for (const Sdk::DebugOverlay::Entry& entry : category.entries) {
                if (entry.name == name) {
                    return entry;
                }
            }
        }
        ADD_FAILURE() << "no entry " << name;
        static const Sdk::DebugOverlay::Entry none;
        return none;
    }

    Engine::SettingsStore& Settings() { return runtime.GetSettings(); }

    Engine::Runtime runtime{{.seed = 1, .assetRoots = {}}};
    RecordingPanel panel;
};

// What the overlay reads from the class's table, category by category.
TEST_F(DebugOptionsTest, RegisteredEntriesReadAsDeclared) {
    struct Expected {
        std::string name;
        EntryKind kind;
        int order;
        std::string label;
        Sdk::DebugOverlay::NumberRange range;
    };
    const std::vector<std::pair<std::string, std::vector<Expected>>> expected = {
        {"General",
         {{"CurrentStage", EntryKind::IntProperty, 0, "ステージ数セット", {1, 100, 1}},
          {"TotalPoint", EntryKind::IntProperty, 1, "ポイントセット", {0, 500, 5}},
          {"ResetAchievement", EntryKind::Action, 2, "達成項目リセット", {}},
          {"Language", EntryKind::IntProperty, 3, "言語 0:環境 1:日本語 2:English", {0, 2, 1}}}},
        {"Other", {{"CloseScreen", EntryKind::Action, 1, "画面を閉じる", {}}}},
    };

    const std::vector<Sdk::DebugOverlay::Category>& categories = Sdk::DebugOverlay::GetCategories();
    ASSERT_EQ(categories.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE(expected[c].first);
        EXPECT_EQ(categories[c].name, expected[c].first);
        ASSERT_EQ(categories[c].entries.size(), expected[c].second.size());
        for (std::size_t e = 0; e < expected[c].second.size(); ++e) {
            const Sdk::DebugOverlay::Entry& entry = categories[c].entries[e];
            const Expected& want = expected[c].second[e];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(entry.name, want.name);
            EXPECT_EQ(entry.kind, want.kind);
            EXPECT_EQ(entry.category, expected[c].first);
            EXPECT_EQ(entry.order, want.order);
            EXPECT_EQ(entry.label, want.label);
            if (want.kind == EntryKind::IntProperty) {
                EXPECT_EQ(entry.range.min, want.range.min);
                EXPECT_EQ(entry.range.max, want.range.max);
                EXPECT_EQ(entry.range.step, want.range.step);
                EXPECT_TRUE(entry.get && entry.set && !entry.invoke);
            } else {
                EXPECT_TRUE(!entry.get && !entry.set && entry.invoke);
            }
        }
    }
    EXPECT_EQ(DebugOptions::GeneralCategory, "General");
    EXPECT_EQ(DebugOptions::OtherCategory, "Other");
}

TEST_F(DebugOptionsTest, RegisteringAgainKeepsOneSetOfEntries) {
    DebugOptions::Register();
    ASSERT_EQ(Sdk::DebugOverlay::GetCategories().size(), 2u);
    EXPECT_EQ(Sdk::DebugOverlay::GetCategories()[0].entries.size(), 4u);
    EXPECT_EQ(&DebugOptions::Current(), &DebugOptions::Current());
}

TEST_F(DebugOptionsTest, CurrentStageIsSavedAndLiveAtOnce) {
    const Sdk::DebugOverlay::Entry& stage = Find("CurrentStage");
    stage.set(50);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::StageNumber), 50);
    EXPECT_EQ(Common::GlobalParams::StageNumber, 50);
    EXPECT_EQ(stage.get(), 50);

    // The live value, not a copy kept by the entry.
    Common::GlobalParams::StageNumber = 7;
    EXPECT_EQ(stage.get(), 7);
}

TEST_F(DebugOptionsTest, TotalPointReadsTheSavedCount) {
    const Sdk::DebugOverlay::Entry& points = Find("TotalPoint");
    ASSERT_FALSE(Settings().HasKey(Common::PrefsKey::TotalPlayStage));
    EXPECT_EQ(points.get(), 0);

    points.set(35);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), 35);
    EXPECT_EQ(points.get(), 35);
    Settings().SetInt(Common::PrefsKey::TotalPlayStage, 12);
    EXPECT_EQ(points.get(), 12);
}

// The range belongs to the editor: a value from elsewhere is written as it is.
TEST_F(DebugOptionsTest, SettersDoNotClamp) {
    Find("CurrentStage").set(150);
    Find("TotalPoint").set(-5);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::StageNumber), 150);
    EXPECT_EQ(Common::GlobalParams::StageNumber, 150);
    EXPECT_EQ(Settings().GetInt(Common::PrefsKey::TotalPlayStage), -5);
}

TEST_F(DebugOptionsTest, CloseScreenHidesThePanelAndResetChangesNothing) {
    panel.Show();
    Common::GlobalParams::StageNumber = 4;
    Find("ResetAchievement").invoke();
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(Common::GlobalParams::StageNumber, 4);
    EXPECT_FALSE(Settings().HasKey(Common::PrefsKey::StageNumber));

    Find("CloseScreen").invoke();
    EXPECT_FALSE(panel.IsShown());
    // With no panel installed the close has nothing to hide and must not fail.
    Sdk::DebugOverlay::SetPanel(nullptr);
    Find("CloseScreen").invoke();
    EXPECT_FALSE(Sdk::DebugOverlay::GetPanel().IsShown());
}

// The entry keeps the language with the other settings and speaks it at once, over --lang;
// 0 gives the choice back to the environment.
TEST_F(DebugOptionsTest, LanguageIsKeptAndSpokenAtOnce) {
    using Engine::I18n::Language;
    Common::LanguageSetting::SetStartupChoice(Language::Japanese, Language::Japanese);
    const Sdk::DebugOverlay::Entry& language = Find("Language");
    EXPECT_EQ(language.get(), 0);

    language.set(2);
    EXPECT_EQ(Settings().GetString(Common::PrefsKey::Language), "en");
    EXPECT_EQ(Engine::I18n::GetLanguage(), Language::English);
    EXPECT_EQ(language.get(), 2);

    language.set(1);
    EXPECT_EQ(Settings().GetString(Common::PrefsKey::Language), "ja");
    EXPECT_EQ(Engine::I18n::GetLanguage(), Language::Japanese);

    Common::LanguageSetting::SetStartupChoice(Language::English, std::nullopt);
    language.set(0);
    EXPECT_EQ(Settings().GetString(Common::PrefsKey::Language), "");
    EXPECT_EQ(language.get(), 0);
    EXPECT_EQ(Engine::I18n::GetLanguage(), Language::English);

    Common::LanguageSetting::SetStartupChoice(Language::Japanese, std::nullopt);
    Common::LanguageSetting::Apply();
}

} // namespace
