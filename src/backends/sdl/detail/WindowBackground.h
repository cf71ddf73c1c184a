// The colour a window system fills a window with where nothing has been drawn: on X11 the
// window's background pixel, which the server paints the moment the window maps.
//
// Does not: draw, or do anything on window systems without one (Wayland, SDL's offscreen
// driver).
#pragma once

#include <glm/glm.hpp>

struct SDL_Window;

namespace Backends::detail {

// `colour` linear 0..1, as the frame's pixels hold it.
void SetWindowBackground(SDL_Window* window, glm::vec3 colour);

} // namespace Backends::detail
