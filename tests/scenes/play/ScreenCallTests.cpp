// What each screen asks of the adverts, the sound, the particles and the camera, step by step
// through a launch and a run: one table of (screen step, calls expected), and the clips the
// table's characters idle and cheer with.
#include "support/PlaySceneFixture.h"

#include "engine/animation/Animator.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigKey.h"
#include "game/Data/AnswerData.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Next/NextPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "sdk/remoteconfig/DesktopRemoteConfig.h"
#include "support/ScreenCallRecorder.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace PlayTests {
namespace {

using Common::FBConfigKey;

class ScreenCallTest : public PlaySceneTest {
protected:
    void SetUp() override {
        BuildScene();
        adNetworks.emplace();
        // Every slot on the mediation network, so every advert call is one of its calls.
        remote.SetDefaults(Common::Consts::FBConfigParameter);
        remote.Activate({{FBConfigKey::MaxBannerRate, "100"},
                         {FBConfigKey::MaxRectangleRate, "100"},
                         {FBConfigKey::MaxMovieAdRate, "100"},
                         {FBConfigKey::MaxInterstitialRate, "100"}});
        game.services.Install({.remoteConfig = &remote});
        recorder = &TestSupport::ScreenCallRecorder::Attach(runtime, refs, adNetworks->mediation);
    }

    // The right answer of the stage on screen: the odd card, or the hidden card's button.
    void AnswerRight() {
        if (select->GetStageType() == 0) {
            TapCard(select->GetCorrectCardIndex());
        } else {
            TapScreen(CentreOf(*AnswerButtons(true).front()));
        }
    }

    std::string Unit(const std::string& key) const { return Common::Velmo::FBConfigUtility::GetValueString(key); }

    Sdk::RemoteConfig::DesktopRemoteConfig remote;
    TestSupport::ScreenCallRecorder* recorder = nullptr;
};

// Each step's calls must hold every expected line; a line starting with "!" must not be there.
TEST_F(ScreenCallTest, EachScreenStepAsksForItsAdvertsSoundParticlesAndCamera) {
    Data::AnswerData* answers = Data::AnswerData::Instance();
    ASSERT_NE(answers, nullptr);
    Next::NextPresenter* next = refs.nextPresenter;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"launch with the answer table still unread",
         [&] {
             answers->SetEnabled(false);
             Wait(TestSupport::LaunchLimitSeconds);
         },
         {"!music bgm_game", "!ads ShowBanner banner", "!table reset"}},
        {"the answer table read: the title",
         [&] {
             answers->SetEnabled(true);
             TestSupport::StepUntilTitle(runtime, refs, Frame);
         },
         {"music bgm_game", "ads ShowBanner banner", "table reset"}},
        {"the play screen, an odd-card stage",
         [&] {
             Settings().SetInt(Common::PrefsKey::TotalClearCount, 61);
             Play(OddCardStage, 21);
         },
         {"ads ShowBanner banner", "table reset"}},
        {"a wrong card, in its frame", [&] { TapCard(WrongShownSlot()); }, {"blast spins"}},
        {"the confirm screen after the miss", [&] { Wait(0.5f); }, {"ads ShowRectangle rectangle"}},
        {"the advert popup after its delay", [&] { Wait(0.8f); }, {"ads ShowRectangle popup"}},
        {"the advert popup closed",
         [&] {
             Settings().SetInt(Common::PrefsKey::TotalClearCount, 0);
             TapButton(*confirm->popupCloseButton);
             Wait(0.15f);
         },
         {"ads ShowRectangle rectangle"}},
        {"a clear and its confirm screen",
         [&] {
             TapButton(*confirm->missButton);
             TapButton(*confirm->retryButton);
             Settings().SetInt(Common::PrefsKey::MovieAdCount, 1000);
             AnswerRight();
             Wait(0.5f);
         },
         {"ads ShowRectangle rectangle", "sound se_correct", "confetti on"}},
        {"the between-stage screen asking for a video",
         [&] {
             TapButton(*confirm->clearButton);
             Wait(0.5f);
         },
         {"!confetti off"}},
        {"its video button with no video",
         [&] {
             ASSERT_TRUE(IsShown(&next->nextMovieAdButton->GetGameObject()));
             TapButton(*next->nextMovieAdButton);
         },
         {"ads ShowBanner banner", "ads CreateRectangle rectangle", "ads CreateRectangle popup", "!confetti off"}},
        {"a video watched",
         [&] {
             TapButton(*refs.dialogPresenter->okButton);
             Wait(Next::NextPresenter::MovieAdRetryLockSeconds + 0.1f);
             adNetworks->mediation.ready.insert(Unit(FBConfigKey::MaxMovieId));
             TapButton(*next->nextMovieAdButton);
             adNetworks->mediation.FireRewardReceived(Unit(FBConfigKey::MaxMovieId));
             adNetworks->mediation.FireRewardedHidden(Unit(FBConfigKey::MaxMovieId));
             Wait(0.2f);
         },
         {"ads ShowRewarded movie", "!confetti off"}},
        {"on to a hidden-card stage",
         [&] {
             Common::GlobalParams::StageNumber = HiddenCardStage - 1;
             ASSERT_TRUE(IsShown(&next->nextButton->GetGameObject()));
             TapButton(*next->nextButton);
             Wait(0.2f);
         },
         {"confetti off", "ads ShowBanner banner", "camera hidden-card", "table reset"}},
        {"the last stage cleared",
         [&] {
             Settings().SetInt(Common::PrefsKey::MovieAdCount, 0);
             Play(static_cast<int>(Common::Velmo::FBConfigUtility::GetValueLong(FBConfigKey::TotalStage)), 21);
             AnswerRight();
             Wait(0.5f);
             TapButton(*confirm->clearButton);
             Wait(0.5f);
         },
         {"confetti on"}},
        {"the result",
         [&] {
             TapButton(*next->nextButton);
             Wait(1.0f);
         },
         {"confetti off", "ads ShowBanner banner", "confetti on", "sound se_result"}},
        {"back to the title",
         [&] {
             Wait(1.0f);
             TapButton(*refs.resultPresenter->homeButton);
             Wait(1.0f);
         },
         {"confetti off", "table reset", "ads ShowBanner banner"}},
    };
    recorder->Take();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        if (HasFatalFailure()) {
            return;
        }
        const std::vector<std::string> calls = recorder->Take();
        std::string listed;
        for (const std::string& call : calls) {
            listed += "\n  " + call;
        }
        for (const std::string& expected : step.expected) {
            const bool absent = expected.front() == '!';
            const std::string line = absent ? expected.substr(1) : expected;
            const bool found = std::find(calls.begin(), calls.end(), line) != calls.end();
            EXPECT_NE(found, absent) << (absent ? "not expected: " : "expected: ") << line << "\ncalls:" << listed;
        }
    }
}

// The characters idle with one of the eight idles after a reset, cheer with one of the first
// four up to the ninth clear in a row and one of the last four from the tenth on: every clip
// of each range comes up, and none outside it.
TEST_F(ScreenCallTest, TheCharactersIdleAndCheerWithTheClipsOfTheirRange) {
    TestSupport::StepUntilTitle(runtime, refs, Frame);
    Engine::Animator* animator = table->characters.front()->GetComponent<Engine::Animator>();
    ASSERT_NE(animator, nullptr);
    const auto range = [](const std::string& name, int first, int last) {
        std::set<std::string> names;
        for (int i = first; i <= last; ++i) {
            names.insert(name + std::to_string(i));
        }
        return names;
    };
    std::set<std::string> idles;
    std::set<std::string> earlyCheers;
    std::set<std::string> lateCheers;
    for (int round = 0; round < 12; ++round) {
        table->Reset();
        idles.insert(animator->GetCurrentStateName());
        // A hidden-card clear cheers at once.
        for (int clear = 1; clear <= 16; ++clear) {
            table->Clear(1, 0);
            runtime.Step(Frame);
            (clear <= 9 ? earlyCheers : lateCheers).insert(animator->GetCurrentStateName());
        }
        table->Miss(1);
        runtime.Step(Frame);
    }
    for (int round = 0; round < 40; ++round) {
        table->Reset();
        idles.insert(animator->GetCurrentStateName());
    }
    EXPECT_EQ(idles, range("Idle", 1, 8));
    EXPECT_EQ(earlyCheers, range("Clear", 1, 4));
    EXPECT_EQ(lateCheers, range("Clear", 5, 8));
}

// What one screen leaves must not show over the next: the clear's confetti is gone once the
// next stage is up (it fell for seconds after it stopped), and the title after a run shows the
// table it showed at launch, without the last stage's cards under its logo and button.
TEST_F(ScreenCallTest, NoConfettiOverTheNextStageAndNoCardsOnTheTitleAfterARun) {
    TestSupport::StepUntilTitle(runtime, refs, Frame);
    Engine::Camera* camera = Engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 titleCamera = camera->GetTransform().GetLocalPosition();
    const auto cardsOnTheTable = [&] {
        return std::count_if(table->cards.begin(), table->cards.end(), [](const Engine::GameObject* card) {
            const auto* sprite = card->GetComponent<Engine::SpriteRenderer>();
            return IsShown(card) && sprite && sprite->GetSprite().has_value();
        });
    };
    ASSERT_EQ(cardsOnTheTable(), 0);

    // No video asked for between the stages.
    Settings().SetInt(Common::PrefsKey::MovieAdCount, 0);
    Play(OddCardStage, 21);
    AnswerRight();
    Wait(0.5f);
    TapButton(*confirm->clearButton);
    Wait(1.0f);
    ASSERT_TRUE(table->particle->IsEmitting());
    TapButton(*refs.nextPresenter->nextButton);
    Wait(1.0f);
    ASSERT_TRUE(IsShown(&select->GetGameObject()));
    EXPECT_FALSE(table->particle->IsPlaying()) << "confetti still falls over the next stage";

    // The last stage (a hidden-card one: the camera stands elsewhere for it), to the result and
    // home.
    Play(static_cast<int>(Common::Velmo::FBConfigUtility::GetValueLong(FBConfigKey::TotalStage)), 21);
    ASSERT_EQ(select->GetStageType(), 1);
    AnswerRight();
    Wait(0.5f);
    TapButton(*confirm->clearButton);
    Wait(0.5f);
    TapButton(*refs.nextPresenter->nextButton);
    Wait(2.0f);
    ASSERT_GT(cardsOnTheTable(), 0);
    TapButton(*refs.resultPresenter->homeButton);
    Wait(1.0f);
    ASSERT_TRUE(IsShown(&refs.titlePresenter->GetGameObject()));
    EXPECT_EQ(cardsOnTheTable(), 0);
    EXPECT_EQ(camera->GetTransform().GetLocalPosition(), titleCamera);
}

} // namespace
} // namespace PlayTests
