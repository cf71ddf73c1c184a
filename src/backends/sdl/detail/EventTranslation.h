// SDL events to engine input, kept apart from the window so that tests can feed events.
#pragma once

#include "engine/input/Input.h"

#include <SDL.h>
#include <glm/glm.hpp>

#include <optional>

namespace Engine {
class Runtime;
}

namespace Backends::detail {

struct EventContext {
    // Drawable pixels per window point (2 on a typical high-DPI screen).
    glm::vec2 pointsToPixels{1.0f};
    glm::vec2 drawableSize{540.0f, 960.0f};
    bool pauseWhenInactive = true;
};

// What the events so far said about the window, carried from one event to the next.
struct WindowState {
    bool focused = true;
    bool minimised = false;
    bool backgrounded = false;
    std::optional<SDL_FingerID> primaryFinger;
    bool quit = false;
    // The window lost what it showed (uncovered, shown again, resized) since this was cleared.
    bool exposed = false;

    bool IsInactive() const { return !focused || minimised || backgrounded; }
};

Engine::Key TranslateKey(SDL_Keycode key);

// Applies one event to the runtime's input and time; quitting is recorded in the state.
void ApplyEvent(const SDL_Event& event, const EventContext& context, WindowState& state, Engine::Runtime& runtime);

} // namespace Backends::detail
