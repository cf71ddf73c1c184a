// Leaving the window stops the game where it is, and coming back goes on from exactly there:
// the window's events pause the clock, a stage stays paused under the pause's cover until the
// player resumes it, the loop's pacer hands no time over on the way back.
#include "support/DesktopLoop.h"

#include "app/FramePacer.h"
#include "backends/sdl/detail/EventTranslation.h"
#include "engine/physics/Physics.h"
#include "game/Select/PausePanel.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/tween/Tween.h"
#include "support/SdlEvents.h"

#include <chrono>

namespace DesktopTests {
namespace {

using App::FramePacer;
using namespace std::chrono_literals;

class FocusPauseTest : public DesktopLoopTest {
protected:
    void Send(Uint8 which) {
        Backends::detail::ApplyEvent(TestSupport::SdlEvents::Window(which), context, window, runtime);
    }

    // One frame of the program's loop on a real clock `elapsed` after the last.
    void RealFrame(std::chrono::milliseconds elapsed) {
        now += elapsed;
        LoopFrame(pacer.BeginFrame(now, runtime.GetTime().IsPaused()));
    }

    Backends::detail::EventContext context;
    Backends::detail::WindowState window;
    FramePacer::Clock::time_point now{};
    FramePacer pacer{now};
};

TEST_F(FocusPauseTest, LeavingTheWindowStopsEveryClockAndReturningGoesOnFromThere) {
    const struct {
        const char* what;
        Uint8 leave;
        Uint8 back;
    } cases[] = {
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const char* what = cases[c].what;
        Play(OddCardStage + static_cast<int>(c), 3);
        ASSERT_TRUE(select->IsGameStart());
        auto* pause = select->GetGameObject().GetComponent<Select::PausePanel>();
        ASSERT_NE(pause, nullptr);

        Engine::GameObject& mover = runtime.GetScene().CreateObject("Mover");
        // One unit a second.
        Engine::Tween::LocalMove(mover.GetTransform(), {10.0f, 0.0f, 0.0f}, 10.0f).SetEase(Engine::Ease::Linear);
        Engine::GameObject& falling = runtime.GetScene().CreateObject("Falling");
        falling.GetTransform().SetLocalPosition({0.0f, 50.0f, 0.0f});
        falling.AddComponent<Engine::BoxCollider>();
        falling.AddComponent<Engine::RigidBody>();
        bool timerFired = false;
        runtime.GetScheduler().After(1.0f, [&timerFired] { timerFired = true; });

        for (int i = 0; i < 15; ++i) {
            RealFrame(33ms);
        }
        const float countdown = select->GetCurrentTime();
        const double gameTime = runtime.GetTime().GetTime();
        const glm::vec3 moved = mover.GetTransform().GetLocalPosition();
        const glm::vec3 fell = falling.GetTransform().GetPosition();
        ASSERT_GT(countdown, 0.0f) << what;
        ASSERT_LT(fell.y, 50.0f) << what;

        Send(cases[c].leave);
        ASSERT_TRUE(runtime.GetTime().IsPaused()) << what;
        // Far longer than the timer and the stage's time limit, at the background's few frames.
        for (int i = 0; i < 40; ++i) {
            RealFrame(250ms);
        }
        EXPECT_EQ(select->GetCurrentTime(), countdown) << what;
        EXPECT_TRUE(select->IsGameStart()) << what << ": the stage has not timed out";
        EXPECT_EQ(runtime.GetTime().GetTime(), gameTime) << what;
        EXPECT_EQ(mover.GetTransform().GetLocalPosition(), moved) << what;
        EXPECT_EQ(falling.GetTransform().GetPosition(), fell) << what;
        EXPECT_FALSE(timerFired) << what;

        // The cards are covered while the clock stands still.
        EXPECT_TRUE(pause->IsPaused()) << what;
        EXPECT_TRUE(pause->panelObject->IsActiveInHierarchy()) << what;

        // The way back finds the stage still paused under its cover: the player resumes it.
        Send(cases[c].back);
        ASSERT_TRUE(runtime.GetTime().IsPaused()) << what;
        RealFrame(250ms);
        EXPECT_EQ(select->GetCurrentTime(), countdown) << what;
        EXPECT_EQ(mover.GetTransform().GetLocalPosition(), moved) << what;

        // P: every clock runs on from where it stood.
        runtime.GetInput().PressKey(Engine::Key::P);
        RealFrame(33ms);
        runtime.GetInput().ReleaseKey(Engine::Key::P);
        ASSERT_FALSE(runtime.GetTime().IsPaused()) << what;
        EXPECT_FALSE(pause->panelObject->IsActiveInHierarchy()) << what;
        EXPECT_NEAR(select->GetCurrentTime(), countdown + 0.033f, 1e-5f) << what;
        EXPECT_NEAR(runtime.GetTime().GetTime(), gameTime + 0.033, 1e-6) << what;
        EXPECT_NEAR(mover.GetTransform().GetLocalPosition().x, moved.x + 0.033f, 1e-4f) << what;
        for (int i = 0; i < 30; ++i) {
            RealFrame(33ms);
        }
        EXPECT_TRUE(timerFired) << what;
        EXPECT_LT(falling.GetTransform().GetPosition().y, fell.y) << what;

        mover.Destroy();
        falling.Destroy();
        runtime.Step(0.0f);
    }
}

TEST(FramePacerTest, StepsAndWakeUps) {
    const FramePacer::Clock::time_point start{};
    FramePacer pacer(start);
    EXPECT_FLOAT_EQ(pacer.BeginFrame(start + 20ms, false), 0.020f);
    // At 30 frames a second the next frame is due a thirtieth after this one began.
    EXPECT_EQ(pacer.NextFrameAt(30, false), start + 20ms + std::chrono::duration_cast<FramePacer::Clock::duration>(
                                                                std::chrono::duration<double>(1.0 / 30.0)));
    EXPECT_EQ(pacer.NextFrameAt(30, true), start + 20ms + 250ms) << "a few frames a second in the background";
    EXPECT_EQ(pacer.NextFrameAt(-1, false), std::nullopt) << "no target: at once";

    // A stall is cut short.
    EXPECT_FLOAT_EQ(pacer.BeginFrame(start + 5s, false), static_cast<float>(FramePacer::MaxFrameSeconds));
    // A clock that went backwards gives no time rather than a negative step.
    EXPECT_EQ(pacer.BeginFrame(start + 4s, false), 0.0f);
    EXPECT_FLOAT_EQ(pacer.BeginFrame(start + 4s + 100ms, true), 0.1f);
    EXPECT_FLOAT_EQ(pacer.BeginFrame(start + 4s + 350ms, true), 0.25f);
    EXPECT_EQ(pacer.BeginFrame(start + 4s + 600ms, false), 0.0f) << "the first frame back";
    EXPECT_FLOAT_EQ(pacer.BeginFrame(start + 4s + 633ms, false), 0.033f);
}

} // namespace
} // namespace DesktopTests
