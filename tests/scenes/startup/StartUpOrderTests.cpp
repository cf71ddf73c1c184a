// The program assembles the scene on a thread of its own while its window opens, before the
// window's size is known, and starts it once the first events have brought the size in. The
// split holds only while assembling shows no screen: a screen laid out from the screen size
// must see the size the game started with, not the one it was assembled at.
#include "app/GameScene.h"
#include "game/Splash/SplashPresenter.h"
#include "support/TitleTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(StartUpOrder, ScreensAreLaidOutForTheSizeTheGameStartsWith) {
    struct Case {
        const char* name;
        glm::ivec2 assembledAt;
        glm::ivec2 startedAt;
        // The title's layout scale for wide screens at `startedAt`.
        float titleScale;
    };
    const Case cases[] = {
        {"phone both times", {1080, 1920}, {1080, 1920}, 1.0f},
        {"a 3:4 window opened", {1080, 1920}, {1536, 2048}, 0.85f},
        {"a 5:8 window opened", {1080, 1920}, {1200, 1920}, 0.95f},
        {"a phone window after a 3:4 guess", {1536, 2048}, {540, 960}, 1.0f},
    };
    for (const Case& c : cases) {
        TitleTests::TitleGame game;
        game.runtime.GetDevice().SetScreenSize(c.assembledAt);
        game.refs = App::AssembleGameScene();
        ASSERT_NE(game.refs.splashPresenter, nullptr) << c.name;
        EXPECT_FALSE(game.refs.splashPresenter->GetGameObject().IsActiveInHierarchy()) << c.name;
        EXPECT_FALSE(game.refs.titlePresenter->GetGameObject().IsActiveInHierarchy()) << c.name;

        game.runtime.GetDevice().SetScreenSize(c.startedAt);
        App::StartGameScene(game.refs);
        EXPECT_TRUE(game.refs.splashPresenter->GetGameObject().IsActiveInHierarchy()) << c.name;
        TestSupport::StepUntilTitle(game.runtime, game.refs, TitleTests::TitleGame::FrameSeconds);
        ASSERT_NE(game.refs.titlePresenter->fixScreenRateObject, nullptr) << c.name;
        EXPECT_NEAR(game.refs.titlePresenter->fixScreenRateObject->GetTransform().GetLocalScale().x, c.titleScale,
                    1e-4f)
            << c.name;
    }
}

} // namespace
