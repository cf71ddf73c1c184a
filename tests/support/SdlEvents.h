// SDL events as SDL itself fills them, for the tests that feed events straight into the
// translation, the panel's capture or the window's queue. The window id is left at 0 (no
// window); a test that pushes into a real window's queue sets it.
#pragma once

#include <SDL.h>

namespace TestSupport::SdlEvents {

// An event of `type` with nothing else in it (quit, app lifecycle, text editing...).
inline SDL_Event Of(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

// SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP at window pixel (x, y); `which` is the mouse, or
// SDL_TOUCH_MOUSEID for one SDL made up from a touch.
inline SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event event = Of(type);
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    event.button.which = which;
    return event;
}

inline SDL_Event MouseMotion(int x, int y) {
    SDL_Event event = Of(SDL_MOUSEMOTION);
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP at (x, y) in 0..1 of the window.
inline SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event = Of(type);
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

// SDL_KEYDOWN or SDL_KEYUP; `repeat` non-zero for the key held down.
inline SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event = Of(type);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    return event;
}

// SDL_WINDOWEVENT of kind `what` (SDL_WINDOWEVENT_FOCUS_LOST, _RESIZED...).
inline SDL_Event Window(Uint8 what) {
    SDL_Event event = Of(SDL_WINDOWEVENT);
    event.window.event = what;
    return event;
}

} // namespace TestSupport::SdlEvents
