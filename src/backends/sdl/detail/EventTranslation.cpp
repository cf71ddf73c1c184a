/*
 * Turns one SDL event at a time into changes to the engine's input, its pause state and a
 * WindowState that the caller keeps between calls. ApplyEvent is the way in: it hands window
 * events to ApplyWindowEvent, maps keys through TranslateKey and scales mouse and finger positions
 * to drawable pixels. Mouse and touch feed the same single pointer. Pausing is decided last, by
 * comparing the window's activity before and after the event.
 */
#include "backends/sdl/detail/EventTranslation.h"

#include "engine/core/Runtime.h"

namespace Backends::detail {

namespace {

void SetPointer(Engine::Input& input, glm::vec2 pixels) {
    input.SetPointerPosition(pixels);
}

// Mouse positions arrive in window points: with pointsToPixels at 2, the point (100, 50) becomes
// the pixel (200, 100).
glm::vec2 MousePixels(int x, int y, const EventContext& context) {
    return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * context.pointsToPixels;
}

// Fingers come normalised to the window (0..1).
glm::vec2 FingerPixels(float x, float y, const EventContext& context) {
    // Scaled by the drawable size, not by pointsToPixels: (0.5, 0.25) on a 540 x 960 drawable is
    // the pixel (270, 240).
    return glm::vec2(x, y) * context.drawableSize;
}

// Sets flags only; ApplyEvent draws the pause from them afterwards. Nothing here sets quit or
// exposed back to false, so both outlast later events until the state's owner clears them.
void ApplyWindowEvent(const SDL_WindowEvent& event, WindowState& state) {
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        state.focused = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        state.focused = true;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        state.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
        state.minimised = false;
        state.exposed = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        state.quit = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        state.exposed = true;
        break;
    default:
        break;
    }
}

} // namespace

// Works on the key's symbol, not its place on the keyboard, so the layout matters. Keypad and
// right-hand variants fold into one engine key, and whatever is not listed becomes Unknown, which
// ApplyEvent drops.
Engine::Key TranslateKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Engine::Key::Enter;
    case SDLK_SPACE:
        return Engine::Key::Space;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: // the Android back button
        return Engine::Key::Escape;
    case SDLK_1:
    case SDLK_KP_1:
        return Engine::Key::Num1;
    case SDLK_2:
    case SDLK_KP_2:
        return Engine::Key::Num2;
    case SDLK_3:
    case SDLK_KP_3:
        return Engine::Key::Num3;
    case SDLK_4:
    case SDLK_KP_4:
        return Engine::Key::Num4;
    case SDLK_F1:
        return Engine::Key::F1;
    case SDLK_F11:
        return Engine::Key::F11;
    case SDLK_F12:
        return Engine::Key::F12;
    case SDLK_LEFT:
        return Engine::Key::Left;
    case SDLK_RIGHT:
        return Engine::Key::Right;
    case SDLK_UP:
        return Engine::Key::Up;
    case SDLK_DOWN:
        return Engine::Key::Down;
    case SDLK_h:
        return Engine::Key::H;
    case SDLK_TAB:
        return Engine::Key::Tab;
    case SDLK_p:
        return Engine::Key::P;
    case SDLK_PAUSE:
        return Engine::Key::Pause;
    case SDLK_q:
        return Engine::Key::Q;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Engine::Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return Engine::Key::Ctrl;
    default:
        return Engine::Key::Unknown;
    }
}

void ApplyEvent(const SDL_Event& event, const EventContext& context, WindowState& state, Engine::Runtime& runtime) {
    Engine::Input& input = runtime.GetInput();
    // Taken before the switch changes the state, for the comparison at the end.
    const bool wasInactive = state.IsInactive();

    switch (event.type) {
    case SDL_QUIT:
        state.quit = true;
        break;
    case SDL_WINDOWEVENT:
        ApplyWindowEvent(event.window, state);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        state.backgrounded = true;
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        state.backgrounded = false;
        break;

    // A touch also arrives as a synthesised mouse event; the finger events below are the ones
    // used, so the copy is dropped rather than pressed twice.
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            SetPointer(input, MousePixels(event.motion.x, event.motion.y, context));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            // The position is set before the press or release, so that the click lands where this
            // event happened and not where the last motion left the pointer.
            SetPointer(input, MousePixels(event.button.x, event.button.y, context));
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                input.PressPointer();
            } else {
                input.ReleasePointer();
            }
        }
        break;

    // The first finger down is the pointer until it lifts; other fingers are ignored.
    case SDL_FINGERDOWN:
        if (!state.primaryFinger) {
            state.primaryFinger = event.tfinger.fingerId;
            SetPointer(input, FingerPixels(event.tfinger.x, event.tfinger.y, context));
            input.PressPointer();
        }
        break;
    case SDL_FINGERMOTION:
        // An empty primaryFinger equals no finger id, so motion without a tracked finger is
        // ignored.
        if (state.primaryFinger == event.tfinger.fingerId) {
            SetPointer(input, FingerPixels(event.tfinger.x, event.tfinger.y, context));
        }
        break;
    case SDL_FINGERUP:
        if (state.primaryFinger == event.tfinger.fingerId) {
            SetPointer(input, FingerPixels(event.tfinger.x, event.tfinger.y, context));
            input.ReleasePointer();
            // Frees the pointer for the next finger that goes down. A finger already resting on
            // the screen does not take over, since only SDL_FINGERDOWN claims it.
            state.primaryFinger.reset();
        }
        break;

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const Engine::Key key = TranslateKey(event.key.keysym.sym);
        if (key == Engine::Key::Unknown) {
            break;
        }
        // Key-downs that the system repeats while a key is held are skipped, so holding a key
        // presses it once.
        if (event.type == SDL_KEYUP) {
            input.ReleaseKey(key);
        } else if (event.key.repeat == 0) {
            input.PressKey(key);
        }
        break;
    }
    default:
        break;
    }

    // Acts only when the combined answer changes. Losing focus pauses; a minimise after it changes
    // nothing; restoring still leaves the window unfocused; regaining focus then resumes. Events
    // in between leave a pause set elsewhere untouched.
    if (context.pauseWhenInactive && state.IsInactive() != wasInactive) {
        runtime.GetTime().SetPaused(state.IsInactive());
    }
}

} // namespace Backends::detail
