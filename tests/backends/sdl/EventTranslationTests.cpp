/*
 * SDL events are turned into pointer, key, pause and quit state on a Runtime, with no window
 * opened. Feed passes events in order to ApplyEvent, which takes scaling and options from the
 * context and is given the same WindowState each time. Presses and releases are checked before
 * Input's EndFrame, which closes the frame they belong to. The last test polls a HeadlessPlatform
 * instead, for its screen size and quit request.
 */
#include "backends/sdl/detail/EventTranslation.h"
#include "backends/video/Video.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Backends::detail::ApplyEvent;
using Backends::detail::EventContext;
using Backends::detail::WindowState;
using Engine::Key;
using TestSupport::SdlEvents::Finger;
using TestSupport::SdlEvents::MouseButton;
using TestSupport::SdlEvents::Window;
namespace SdlEvents = TestSupport::SdlEvents;

// Context, state and runtime last for a whole test, so a gesture can be split over several Feed
// calls; each test starts with new ones.
class EventTranslationTest : public ::testing::Test {
protected:
    // Feed does not end the frame, so all events of one call, and of further calls before
    // EndFrame, count as the same frame.
    void Feed(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& event : events) {
            ApplyEvent(event, context, state, runtime);
        }
    }
    Engine::Input& Input() { return runtime.GetInput(); }

    Engine::Runtime runtime{{.seed = 42}};
    EventContext context;
    WindowState state;
};

// A high-DPI window: two drawable pixels per point.
TEST_F(EventTranslationTest, MouseLeftButtonIsThePointerInDrawablePixels) {
    // Mouse events come in points: (100, 200) times 2 gives the (200, 400) expected below.
    context.pointsToPixels = {2.0f, 2.0f};
    Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200)});
    EXPECT_TRUE(Input().GetPointerDown());
    EXPECT_EQ(Input().GetPointerPosition(), glm::vec2(200.0f, 400.0f));
    // Ends the frame of the first press; otherwise GetPointerDown would still be true below and
    // say nothing about the right button.
    Input().EndFrame();

    // The release carries its own position, so the pointer moves to (300, 420) without a motion
    // event.
    Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), MouseButton(SDL_MOUSEBUTTONUP, 150, 210)});
    EXPECT_FALSE(Input().GetPointerDown()) << "the right button is not the pointer";
    EXPECT_TRUE(Input().GetPointerUp());
    EXPECT_EQ(Input().GetPointerPosition(), glm::vec2(300.0f, 420.0f));
}

// A touch arrives twice: as a finger and as a synthesised mouse click. Only the finger counts,
// and only the first finger down.
TEST_F(EventTranslationTest, FirstFingerIsThePointerAndTouchMouseCopiesAreDropped) {
    // Finger positions are fractions of the drawable size: 0.5 of 1080 is 540 and 0.25 of 1920 is
    // 480. The mouse copy and finger 8 come later in the list, so either would overwrite that
    // position if it counted.
    context.drawableSize = {1080.0f, 1920.0f};
    Feed({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), MouseButton(SDL_MOUSEBUTTONDOWN, 3, 3, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
          Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f)});
    EXPECT_TRUE(Input().GetPointerDown());
    EXPECT_EQ(Input().GetPointerPosition(), glm::vec2(540.0f, 480.0f));
    Input().EndFrame();

    Feed({Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f), Finger(SDL_FINGERUP, 8, 0.1f, 0.1f)});
    EXPECT_TRUE(Input().IsPointerHeld()) << "the second finger neither moves nor releases it";
    EXPECT_EQ(Input().GetPointerPosition(), glm::vec2(540.0f, 480.0f));

    // The leading finger's lift also moves the pointer, to 0.25 of 1080 and 0.5 of 1920.
    Feed({Finger(SDL_FINGERUP, 7, 0.25f, 0.5f)});
    EXPECT_TRUE(Input().GetPointerUp());
    EXPECT_EQ(Input().GetPointerPosition(), glm::vec2(270.0f, 960.0f));
    Input().EndFrame();

    // Finger 8 was ignored before, but its id is not barred: a new touch can lead once no other
    // finger does.
    Feed({Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f)});
    EXPECT_TRUE(Input().GetPointerDown()) << "after the first finger lifted, the next one leads";
}

TEST_F(EventTranslationTest, KeysMapToTheGamesKeys) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    // Several SDL keys may share one game key, as both Enter keys do, and Android's Back acts as
    // Escape. Keys the game has no use for give Unknown.
    const std::vector<Case> cases = {
        {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter}, {SDLK_SPACE, Key::Space}, {SDLK_ESCAPE, Key::Escape},
        {SDLK_AC_BACK, Key::Escape}, {SDLK_1, Key::Num1}, {SDLK_KP_4, Key::Num4}, {SDLK_F1, Key::F1},
        {SDLK_F11, Key::F11}, {SDLK_F12, Key::F12}, {SDLK_LEFT, Key::Left}, {SDLK_DOWN, Key::Down},
        {SDLK_a, Key::Unknown}, {SDLK_5, Key::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Backends::detail::TranslateKey(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
    }

    Feed({SdlEvents::Key(SDL_KEYDOWN, SDLK_RETURN)});
    EXPECT_TRUE(Input().GetKeyDown(Key::Enter));
    Input().EndFrame();
    // The last argument marks the event as a repeat. The frame was ended first, so a true
    // GetKeyDown could only come from this event.
    Feed({SdlEvents::Key(SDL_KEYDOWN, SDLK_RETURN, 1)});
    EXPECT_FALSE(Input().GetKeyDown(Key::Enter)) << "auto-repeat is no new press";
    Feed({SdlEvents::Key(SDL_KEYUP, SDLK_RETURN)});
    EXPECT_TRUE(Input().GetKeyUp(Key::Enter));
    EXPECT_FALSE(Input().IsKeyHeld(Key::Enter));
}

TEST_F(EventTranslationTest, LeavingTheWindowPausesTheClockAndCloseQuits) {
    Engine::Time& time = runtime.GetTime();
    struct Step {
        SDL_Event event;
        bool paused;
    };
    // Each step builds on the last, and `paused` is the state after its event. Focus loss and
    // minimising are tracked apart: regaining focus alone does not restart the clock.
    const std::vector<Step> steps = {
        {Window(SDL_WINDOWEVENT_FOCUS_LOST), true},
        {Window(SDL_WINDOWEVENT_MINIMIZED), true},
        {Window(SDL_WINDOWEVENT_FOCUS_GAINED), true}, // still minimised
        {Window(SDL_WINDOWEVENT_RESTORED), false},
        {SdlEvents::Of(SDL_APP_WILLENTERBACKGROUND), true},
        {SdlEvents::Of(SDL_APP_DIDENTERFOREGROUND), false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Feed({steps[i].event});
        EXPECT_EQ(time.IsPaused(), steps[i].paused) << "step " << i;
    }
    EXPECT_FALSE(state.quit);
    Feed({Window(SDL_WINDOWEVENT_CLOSE)});
    EXPECT_TRUE(state.quit);

    // A separate state keeps the earlier close out of the quit check. The clock is running at this
    // point, so a pause could only come from the focus loss.
    WindowState other;
    EventContext scripted;
    scripted.pauseWhenInactive = false;
    ApplyEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST), scripted, other, runtime);
    EXPECT_FALSE(time.IsPaused()) << "runs driven from another window keep going";
    ApplyEvent(SdlEvents::Of(SDL_QUIT), scripted, other, runtime);
    EXPECT_TRUE(other.quit);
}

TEST(HeadlessPlatform, FeedsItsScreenSizeAndQuitsWhenAsked) {
    Engine::Runtime runtime({.seed = 42});
    Backends::HeadlessPlatform platform({720, 1280});
    // PollEvents returns true while the program should go on. A new screen size reaches the device
    // at the next poll, not when it is set.
    EXPECT_TRUE(platform.PollEvents(runtime));
    EXPECT_EQ(runtime.GetDevice().GetScreenSize(), glm::ivec2(720, 1280));
    platform.SetScreenSize({1080, 1920});
    EXPECT_TRUE(platform.PollEvents(runtime));
    EXPECT_EQ(runtime.GetDevice().GetScreenSize(), glm::ivec2(1080, 1920));
    platform.RequestQuit();
    EXPECT_FALSE(platform.PollEvents(runtime));

    Backends::NullRenderer renderer;
    renderer.Render(runtime.GetScene());
    // Nothing is drawn, so a screenshot has to report failure.
    EXPECT_FALSE(renderer.Screenshot("/tmp/never.png").IsOk());
}

} // namespace
