// Stepping the assembled game through its launch: the startup screen's waits (network check,
// settle, fetch, ad start-up, cover) stand between building the scene and the title, and most
// scene tests start at the title.
#pragma once

#include "app/GameScene.h"
#include "engine/core/Runtime.h"
#include "game/Title/TitlePresenter.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Longer than every wait of the launch together: the fetch and the ad manager's start-up each
// give up after 10 s of game time.
inline constexpr float LaunchLimitSeconds = 30.0f;

// Steps frames of `frameSeconds` until the title screen is up and has had its first frame
// (its buttons are wired then). Fails the test when the launch never gets there.
inline void StepUntilTitle(Engine::Runtime& runtime, const App::GameRefs& refs, float frameSeconds = 1.0f / 30.0f) {
    ASSERT_NE(refs.titlePresenter, nullptr);
    const Engine::GameObject& title = refs.titlePresenter->GetGameObject();
    const double deadline = runtime.GetTime().GetTime() + LaunchLimitSeconds;
    while (!title.IsActiveInHierarchy()) {
        ASSERT_LT(runtime.GetTime().GetTime(), deadline) << "the launch never reached the title";
        runtime.Step(frameSeconds);
    }
    runtime.Step(frameSeconds);
}

} // namespace TestSupport
