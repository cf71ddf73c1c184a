// The assembled game in each language: every label of every screen and dialog (shown or not) in
// English holds no Japanese and fits its rectangle and its plate; in Japanese every fixed text
// is exactly the game's own; and a change of language shows on the next frame, no restart.
#include "support/TitleTestSupport.h"

#include "app/SceneQuery.h"
#include "backends/gl/TextMeasure.h"
#include "engine/i18n/I18n.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/LanguageSetting.h"
#include "game/Common/PrefsKey.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Dialog/Enums.h"
#include "game/Title/RewardPortalPanel.h"
#include "game/Title/TitlePresenter.h"
#include "sdk/reward/DesktopReward.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Dialog::Enums::DialogType;
using Engine::I18n::Language;

// Hiragana, katakana (with the long-vowel mark and the middle dot), the Japanese punctuation,
// the common kanji, and the full-width forms ("！", "？"): what an English label must not show.
bool HasJapanese(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        if (length == 3 && i + 2 < text.size()) {
            const char32_t point = (static_cast<char32_t>(byte & 0x0f) << 12) |
                                   (static_cast<char32_t>(static_cast<unsigned char>(text[i + 1]) & 0x3f) << 6) |
                                   static_cast<char32_t>(static_cast<unsigned char>(text[i + 2]) & 0x3f);
            if ((point >= 0x3000 && point <= 0x30ff) || (point >= 0x4e00 && point <= 0x9fff) ||
                (point >= 0xff01 && point <= 0xff9f)) {
                return true;
            }
        }
        i += length;
    }
    return false;
}

std::vector<Engine::UI::Label*> AllLabels(Engine::Scene& scene) {
    std::vector<Engine::UI::Label*> labels;
    std::function<void(Engine::GameObject&)> visit = [&](Engine::GameObject& object) {
        if (auto* label = object.GetComponent<Engine::UI::Label>()) {
            labels.push_back(label);
        }
        for (const auto& child : object.GetChildren()) {
            visit(*child);
        }
    };
    for (const auto& root : scene.GetRoots()) {
        visit(*root);
    }
    return labels;
}

class LanguageGame : public TitleTests::TitleGame {
public:
    explicit LanguageGame(Language language) {
        Engine::I18n::LoadCatalogue(Language::English, ODDCARD_GENERATED_ASSETS "/Locale/en.mo");
        Common::LanguageSetting::SetStartupChoice(language, std::nullopt);
        Common::LanguageSetting::Apply();
    }
    ~LanguageGame() {
        Common::LanguageSetting::SetStartupChoice(Language::Japanese, std::nullopt);
        Engine::I18n::SetLanguage(Language::Japanese);
    }
    LanguageGame(const LanguageGame&) = delete;
    LanguageGame& operator=(const LanguageGame&) = delete;

    // Path -> text of every label showing a text now, shown or not.
    std::map<std::string, std::string> Texts() {
        std::map<std::string, std::string> texts;
        for (const Engine::UI::Label* label : AllLabels(runtime.GetScene())) {
            if (!label->text.empty()) {
                texts[App::PathOf(label->GetGameObject())] = label->text;
            }
        }
        return texts;
    }

    // The scene as built, on its start-up screen (which is gone once the title is up), then on
    // to the title.
    std::map<std::string, std::string> BuildAndReadStartUp() {
        BuildScene();
        std::map<std::string, std::string> startUp = Texts();
        TestSupport::StepUntilTitle(runtime, refs, FrameSeconds);
        return startUp;
    }

    void ShowDialog(DialogType type) {
        refs.basePresenter->ShowDialog(type);
        Frames(2);
    }
};

// Every text the game's screens hold in Japanese, as the game has always shown them.
const std::map<std::string, std::string>& JapaneseTexts() {
    static const std::map<std::string, std::string> texts = {
        {"Canvas/TitlePresenter/fixScreenRateObject/taglineText", "仲間はずれのカードを探せ！"},
        {"Canvas/TitlePresenter/fixScreenRateObject/startButton/Text", "スタート"},
        {"Canvas/TitlePresenter/fixScreenRateObject/rewardPortal/panel/titleText", "ポイント受け取り"},
        {"Canvas/TitlePresenter/fixScreenRateObject/rewardPortal/panel/claimButton/Text", "受け取る"},
        {"Canvas/TitlePresenter/fixScreenRateObject/rewardPortal/panel/closeButton/Text", "閉じる"},
        {"Canvas/SelectPresenter/fixScreenRateObject/howToDialog/Panel/Title", "あそびかた"},
        {"Canvas/SelectPresenter/fixScreenRateObject/howToDialog/Panel/OddCard",
         "ならんだカードの中から\nマークがちがう1枚を\nタップしよう！"},
        {"Canvas/SelectPresenter/fixScreenRateObject/howToDialog/Panel/HiddenCard",
         "うらむきのカードが\nあるときは下のボタンから\nそのカードをえらぼう！"},
        {"Canvas/SelectPresenter/fixScreenRateObject/howToDialog/Panel/Time", "時間内にこたえてね"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/clearPopup/Ribbon/Message", "せいかい！"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/clearPopup/clearButton/Text", "つぎへ"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/missPopup/Ribbon/Message", "ざんねん…"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/missPopup/missButton/Text", "つぎへ"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/retryPopup/Ribbon/Message", "もういちど挑戦する？"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/retryPopup/retryButton/Text", "リトライ"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/retryPopup/topButton/Text", "タイトルへ"},
        {"Canvas/ConfirmPresenter/fixScreenRateObject/popupCanvasGroup/popupImage/popupCloseButton/Text", "とじる"},
        {"Canvas/NextPresenter/fixScreenRateObject/nextMovieAdButton/Text", "動画を見てNEXT"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/AgeCaption", "脳年齢"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/RateCaption", "正答率"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/RankingCaption", "自己ベスト"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/Place1", "1位"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/Place2", "2位"},
        {"Canvas/ResultPresenter/fixScreenRateObject/Panel/Place3", "3位"},
        {"Canvas/DialogPresenter/fixScreenRateObject/errorDialog/retryButton/Text", "リトライ"},
        {"Canvas/DialogPresenter/fixScreenRateObject/RetryDialog/titleText", "つづきから遊びますか？"},
        {"Canvas/DialogPresenter/fixScreenRateObject/RetryDialog/detailText",
         "「はじめから」を選ぶと\nこれまでの成績はリセットされます"},
        {"Canvas/DialogPresenter/fixScreenRateObject/RetryDialog/yesButton/Text", "つづきから"},
        {"Canvas/DialogPresenter/fixScreenRateObject/RetryDialog/noButton/Text", "はじめから"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog1/titleText", "トラッキングについて"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog1/detailText",
         "次の画面で許可すると\nあなたに合った広告が表示されます"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog2/titleText", "トラッキングが未許可です"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog2/detailText", "設定アプリから\nトラッキングを許可できます"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog2/trackingDialog2SettingButton/Text", "設定"},
        {"Canvas/DialogPresenter/fixScreenRateObject/trackingDialog2/trackingDialog2CloseButton/Text", "閉じる"},
    };
    return texts;
}

// The dialogs whose texts their presenter sets, and what each says in Japanese.
struct DialogCase {
    DialogType type;
    std::string title;
    std::string detail;
};
const std::vector<DialogCase>& MessageDialogs() {
    static const std::vector<DialogCase> cases = {
        {DialogType::NetWorkErrorOk, "ERROR", "ネットワーク環境を\n確認してください"},
        {DialogType::GameCenterError, "ERROR", "GameCenterに\nログインできていません"},
        {DialogType::AppUpdate, "重要", "アプリを最新版に更新してください\n最新版のみ楽天リワードポイントが\n付与されます"},
    };
    return cases;
}

constexpr const char* MessageTitle = "Canvas/DialogPresenter/fixScreenRateObject/errorDialog/titleText";
constexpr const char* MessageDetail = "Canvas/DialogPresenter/fixScreenRateObject/errorDialog/detailText";

TEST(LanguageSceneTest, InJapaneseEveryTextIsTheGamesOwn) {
    LanguageGame game(Language::Japanese);
    std::map<std::string, std::string> texts = game.BuildAndReadStartUp();
    EXPECT_EQ(texts["Canvas/SplashPresenter/loadingText"], "読み込み中…");
    texts = game.Texts();
    for (const auto& [path, expected] : JapaneseTexts()) {
        EXPECT_EQ(texts[path], expected) << path;
    }
    for (const DialogCase& dialog : MessageDialogs()) {
        game.ShowDialog(dialog.type);
        texts = game.Texts();
        EXPECT_EQ(texts[MessageTitle], dialog.title);
        EXPECT_EQ(texts[MessageDetail], dialog.detail);
    }
}

// Every label that shows a text, measured as the renderer lays it out, in English.
void ExpectEnglishAndFitting(LanguageGame& game, Backends::TextMeasure& measure, const std::string& when) {
    SCOPED_TRACE(when);
    for (const Engine::UI::Label* label : AllLabels(game.runtime.GetScene())) {
        if (label->GetPlainText().empty()) {
            continue;
        }
        const std::string path = App::PathOf(label->GetGameObject());
        EXPECT_FALSE(HasJapanese(label->text)) << path << ": " << label->text;
        // The house adverts' labels are sized when an advert is placed, not before.
        if (label->size.x <= 0.0f || label->size.y <= 0.0f) {
            continue;
        }
        const std::optional<glm::vec2> extent = measure.Measure(*label);
        ASSERT_TRUE(extent.has_value()) << "the font cannot be read";
        EXPECT_LE(extent->x, label->size.x + 0.5f) << path << " runs over its width: " << label->text;
        EXPECT_LE(extent->y, label->size.y + 0.5f) << path << " runs over its height: " << label->text;
        // Where the renderer draws it, by its alignment, against the plate or panel under it.
        if (const Engine::UI::Image* plate = label->GetBackdrop()) {
            const auto [textMin, textMax] = label->GetTextScreenRect(*extent);
            const auto [plateMin, plateMax] = plate->GetScreenRect();
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(textMin, plateMin - 1.0f)) &&
                        glm::all(glm::lessThanEqual(textMax, plateMax + 1.0f)))
                << path << " runs off " << App::PathOf(plate->GetGameObject()) << ": " << label->text;
        }
    }
}

TEST(LanguageSceneTest, InEnglishNoLabelHoldsJapaneseAndEveryTextFits) {
    LanguageGame game(Language::English);
    game.refs = App::BuildGameScene();
    Backends::TextMeasure measure;
    ExpectEnglishAndFitting(game, measure, "the start-up screen");
    TestSupport::StepUntilTitle(game.runtime, game.refs, LanguageGame::FrameSeconds);
    ExpectEnglishAndFitting(game, measure, "the screens as built");
    for (const DialogCase& dialog : MessageDialogs()) {
        game.ShowDialog(dialog.type);
        ExpectEnglishAndFitting(game, measure, "dialog " + dialog.title);
    }
}

TEST(LanguageSceneTest, AChangeOfLanguageShowsAtOnceAndBackExactly) {
    LanguageGame game(Language::Japanese);
    game.Build();
    const std::map<std::string, std::string> japanese = game.Texts();
    game.ShowDialog(DialogType::NetWorkErrorOk);

    Common::LanguageSetting::Keep(Language::English);
    game.Frames(1);
    std::map<std::string, std::string> texts = game.Texts();
    EXPECT_EQ(texts["Canvas/TitlePresenter/fixScreenRateObject/startButton/Text"], "START");
    EXPECT_EQ(texts["Canvas/ResultPresenter/fixScreenRateObject/Panel/Place2"], "#2");
    // The open dialog's text, set by its presenter, follows too.
    EXPECT_EQ(texts[MessageDetail], "Please check your\nnetwork connection");

    Common::LanguageSetting::Keep(Language::Japanese);
    texts = game.Texts();
    for (const auto& [path, text] : japanese) {
        EXPECT_EQ(texts[path], text) << path;
    }
    EXPECT_EQ(texts[MessageDetail], "ネットワーク環境を\n確認してください");
}

// A text a presenter set by hand is its own: a change of language leaves it alone.
TEST(LanguageSceneTest, ATextSetByHandIsNotTranslatedOver) {
    LanguageGame game(Language::Japanese);
    game.Build();
    Engine::UI::Label* start = game.refs.titlePresenter->startButton->GetGameObject().GetComponentInChildren<Engine::UI::Label>(true);
    ASSERT_NE(start, nullptr);
    start->text = "42";
    Common::LanguageSetting::Keep(Language::English);
    EXPECT_EQ(start->text, "42");
    Common::LanguageSetting::Keep(std::nullopt);
}

// The list of points to claim with its bullets set as English sets them (a bullet and a space,
// not the Japanese middle dot glued to the date), and nothing to claim said on one line.
TEST(LanguageSceneTest, ThePointsPortalSpeaksEnglish) {
    // Before the game, so it outlives the game's last look at the service.
    const auto ledger = Sdk::Reward::DesktopReward::Open("");
    ASSERT_TRUE(ledger->ReportAction("stageclear_0001~"));
    ASSERT_TRUE(ledger->ReportAction("stageclear_0002~"));
    LanguageGame game(Language::English);
    Sdk::Reward::SetService(ledger.get());
    game.Build();
    Title::RewardPortalPanel* portal = game.refs.titlePresenter->GetGameObject().GetComponent<Title::RewardPortalPanel>();
    ASSERT_NE(portal, nullptr);
    Backends::TextMeasure measure;

    portal->Open();
    ASSERT_NE(portal->detailText, nullptr);
    const std::string& listed = portal->detailText->text;
    EXPECT_FALSE(HasJapanese(listed)) << listed;
    EXPECT_EQ(listed.rfind("Points to claim: 2\n• ", 0), 0u) << listed;
    EXPECT_NE(listed.find("\n• ", listed.find("\n• ") + 1), std::string::npos) << listed;
    ExpectEnglishAndFitting(game, measure, "the points portal with points to claim");

    game.Tap(portal->claimButton);
    portal->Open();
    EXPECT_EQ(portal->detailText->text, "No points to claim");
    ExpectEnglishAndFitting(game, measure, "the points portal with none");
}

} // namespace

namespace {

// --lang for the run over the kept setting over the environment; a kept value that is no
// language is passed over (logged once), never trusted.
TEST(LanguageSettingTest, TheRunsChoiceThenTheKeptOneThenTheEnvironments) {
    struct Case {
        const char* what;
        Language environment;
        std::optional<Language> forThisRun;
        std::optional<std::string> kept;
        Language expected;
    };
    const std::vector<Case> cases = {
        {"environment alone", Language::English, std::nullopt, std::nullopt, Language::English},
        {"kept over environment", Language::English, std::nullopt, "ja", Language::Japanese},
        {"run over kept", Language::Japanese, Language::English, "ja", Language::English},
        {"empty kept is none", Language::English, std::nullopt, "", Language::English},
        {"a bad kept value", Language::English, std::nullopt, "klingon", Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Runtime runtime{{.seed = 1, .assetRoots = {}}};
        if (c.kept) {
            runtime.GetSettings().SetString(Common::PrefsKey::Language, *c.kept);
        }
        Common::LanguageSetting::SetStartupChoice(c.environment, c.forThisRun);
        EXPECT_EQ(Common::LanguageSetting::Resolve(), c.expected);
    }
    Common::LanguageSetting::SetStartupChoice(Language::Japanese, std::nullopt);
}

} // namespace
