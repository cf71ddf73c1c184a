// The X window behind an SDL window, read from its X events. SDL keeps its own idea of the
// window's size, which it sets itself when it asks for fullscreen; with no window manager to
// act on that, the window never changes and SDL's idea stays wrong until the next resize. The X
// server's ConfigureNotify events say what the window really is.
//
// Kept in a file of its own: X11's headers define macros (Status, None, Bool) that the rest of
// the backend's names would meet.
#pragma once

#include <SDL.h>
#include <glm/glm.hpp>

#include <optional>

namespace Backends::detail {

// The X window's id for an SDL window on X11 (and SDL's X events turned on); none elsewhere.
std::optional<unsigned long> WatchX11Window(SDL_Window* window);
// The size the X server gave `xWindow`, when `event` is SDL's copy of that X event.
std::optional<glm::ivec2> X11ConfiguredSize(const SDL_Event& event, unsigned long xWindow);
// The colour the X server fills the window with where nothing has been drawn, the moment it
// maps, before any frame is copied in (`colour` linear 0..1, as the frame's pixels hold it).
// Nothing on other window systems (Wayland, SDL's offscreen driver).
void SetWindowBackground(SDL_Window* window, glm::vec3 colour);

} // namespace Backends::detail
