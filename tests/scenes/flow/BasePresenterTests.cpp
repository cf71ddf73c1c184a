/*
 * Exercises the presenter that starts the game, loads saved choices, resets a run and fades the
 * cover image. Each test builds its own FlowGame, reaches the presenters through game.refs and
 * moves time on with frames or seconds. The current stage lives twice, as a saved key and as the
 * static GlobalParams::StageNumber, so the loading and reset tests look at both. Values meant to
 * be loaded at creation must be saved before the game is built.
 */
#include "support/FlowTestSupport.h"

#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/PrefsKey.h"
#include "game/Confirm/ConfirmPresenter.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Common/Velmo/PrefsUtility.h"
#include "game/Common/Velmo/SoundManager.h"
#include "game/Next/NextPresenter.h"
#include "game/Result/ResultPresenter.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"

#include <gtest/gtest.h>

namespace FlowTests {
namespace {

using Common::PrefsKey;
using Common::Velmo::PrefsUtility;

TEST(BasePresenter, StartUpShowsTheTitleAndHidesEveryOtherScreen) {
    FlowGame game;
    const App::GameRefs& refs = game.refs;
    ASSERT_NE(refs.basePresenter, nullptr);
    EXPECT_EQ(Base::BasePresenter::Instance(), refs.basePresenter);
    EXPECT_TRUE(IsShown(refs.titlePresenter));
    // Pointers to the common Component base let one loop check five different presenter types; the
    // name tells which screen failed.
    const std::pair<const char*, const Engine::Component*> hidden[] = {
        {"dialog", refs.dialogPresenter}, {"play", refs.selectPresenter},   {"confirm", refs.confirmPresenter},
        {"next", refs.nextPresenter},     {"result", refs.resultPresenter},
    };
    for (const auto& [name, screen] : hidden) {
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_FALSE(IsShown(screen)) << name;
    }
    // No fetch to wait for yet: start-up goes on with the built-in values.
    EXPECT_TRUE(Common::GlobalParams::FetchFirebaseRemoteConfig);
}

TEST(BasePresenter, CreationReadsTheSavedStageAndMuteChoice) {
    struct Case {
        const char* name;
        // An empty optional leaves the key out of the store, which is a different case from saving
        // 0.
        std::optional<int> savedStage;
        std::optional<int> savedMute;
        int expectedStage;
        bool expectedMute;
    };
    // Only a saved 1 means muted: 0 and 2 both load as sound on. With no saved stage the run
    // starts at 1.
    const Case cases[] = {
        {"nothing saved", std::nullopt, std::nullopt, 1, false},
        {"a run at stage 37, muted", 37, 1, 37, true},
        {"mute saved as 0", 5, 0, 5, false},
        {"mute saved as another number", 5, 2, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game is not built yet here, because the presenter reads the settings while it is
        // created. Anything saved after Build would be missed.
        FlowGame game("", false);
        if (c.savedStage) {
            game.Settings().SetInt(PrefsKey::StageNumber, *c.savedStage);
        }
        if (c.savedMute) {
            game.Settings().SetInt(PrefsKey::IsMute, *c.savedMute);
        }
        game.Build();
        EXPECT_EQ(Common::GlobalParams::StageNumber, c.expectedStage);
        ASSERT_NE(Common::Velmo::SoundManager::Instance(), nullptr);
        EXPECT_EQ(Common::Velmo::SoundManager::Instance()->volume.mute, c.expectedMute);
    }
}

TEST(BasePresenter, ResetEndsTheRunAndKeepsEverythingElse) {
    FlowGame game;
    Engine::SettingsStore& settings = game.Settings();
    settings.SetInt(PrefsKey::StageNumber, 11);
    settings.SetInt(PrefsKey::TotalPlayStage, 14);
    PrefsUtility::SetList<bool>(PrefsKey::CorrectCount, {true, false, true, true, true, true, true, true, true, false});
    settings.SetFloat(PrefsKey::AnswerTime, 23.5f);
    settings.SetInt(PrefsKey::TotalClearCount, 120);
    settings.SetInt(PrefsKey::MovieAdCount, 2);
    PrefsUtility::SetList<int>(PrefsKey::CorrectRanking, {90, 40});
    PrefsUtility::SetBool(PrefsKey::IsMute, true);
    PrefsUtility::SetBool(PrefsKey::IsShowReviewDialog, true);
    settings.SetInt(PrefsKey::GameCenterRank, 3);
    // Set along with the saved key, so that a reset of just one of the two copies is noticed.
    Common::GlobalParams::StageNumber = 11;

    game.refs.basePresenter->Reset();

    EXPECT_EQ(settings.GetInt(PrefsKey::StageNumber), 1);
    EXPECT_EQ(settings.GetInt(PrefsKey::TotalPlayStage), 0);
    // The key has to stay, holding an empty list; deleting it would fail here.
    EXPECT_TRUE(settings.HasKey(PrefsKey::CorrectCount));
    EXPECT_TRUE(PrefsUtility::GetList<bool>(PrefsKey::CorrectCount).empty());
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(settings.GetFloat(PrefsKey::AnswerTime, -1.0f), 0.0f);
    EXPECT_EQ(Common::GlobalParams::StageNumber, 1);

    // From here on are values that outlive a run: lifetime counters, ranking, mute choice, review
    // flag and rank.
    EXPECT_EQ(settings.GetInt(PrefsKey::TotalClearCount), 120);
    EXPECT_EQ(settings.GetInt(PrefsKey::MovieAdCount), 2);
    EXPECT_EQ(PrefsUtility::GetList<int>(PrefsKey::CorrectRanking), (std::vector<int>{90, 40}));
    EXPECT_TRUE(PrefsUtility::GetBool(PrefsKey::IsMute));
    EXPECT_TRUE(PrefsUtility::GetBool(PrefsKey::IsShowReviewDialog));
    EXPECT_EQ(settings.GetInt(PrefsKey::GameCenterRank), 3);
}

TEST(BasePresenter, TransitionImageCoversAndRevealsOverHalfASecond) {
    FlowGame game;
    Base::BasePresenter& base = *game.refs.basePresenter;
    ASSERT_NE(base.transitionImage, nullptr);
    // Gives a start-up fade time to end, so that the cover begins from fully transparent.
    game.Frames(30);
    ASSERT_EQ(base.transitionImage->color.a, 0.0f);

    // A counter rather than a flag, so a callback that ran twice would show.
    int covered = 0;
    base.ShowTransitionImage(0.5f).OnComplete([&] { ++covered; });
    game.runtime.Advance(0.4f);
    EXPECT_EQ(covered, 0);
    EXPECT_GT(base.transitionImage->color.a, 0.0f);
    EXPECT_LT(base.transitionImage->color.a, 1.0f);
    // 0.4 + 0.2 = 0.6 seconds, past the 0.5 of the fade.
    game.runtime.Advance(0.2f);
    EXPECT_EQ(covered, 1);
    EXPECT_EQ(base.transitionImage->color.a, 1.0f);

    int revealed = 0;
    base.HideTransitionImage(0.5f).OnComplete([&] { ++revealed; });
    game.runtime.Advance(0.6f);
    EXPECT_EQ(revealed, 1);
    EXPECT_EQ(base.transitionImage->color.a, 0.0f);
    // The second fade must not run the first one's callback again.
    EXPECT_EQ(covered, 1);
}

TEST(BasePresenter, HandOverWaitsForTheFadeEvenWithoutATransitionImage) {
    FlowGame game;
    Base::BasePresenter& base = *game.refs.basePresenter;
    // With nothing to draw, the callback must still come after 0.5 seconds and not at once: 0
    // calls at 0.4, 1 at 0.6.
    base.transitionImage = nullptr;
    int covered = 0;
    base.ShowTransitionImage(0.5f).OnComplete([&] { ++covered; });
    game.runtime.Advance(0.4f);
    EXPECT_EQ(covered, 0);
    game.runtime.Advance(0.2f);
    EXPECT_EQ(covered, 1);
}

} // namespace
} // namespace FlowTests
