/*
 * Reaches through SDL to the X11 window beneath it, to learn its real size and set its background
 * colour. WatchX11Window comes first: it gives the id that X11ConfiguredSize compares events with,
 * and turns on the SDL events that carry them. Without X11 support compiled in, or on another
 * window system, the functions return nothing or do nothing.
 */
#include "backends/sdl/detail/X11Window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>

namespace Backends::detail {

std::optional<unsigned long> WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know which layout the caller was built with, so it
    // must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL leaves these events off by default; without this, X11ConfiguredSize would get none to
    // read.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return static_cast<unsigned long>(info.info.x11.window);
#else
    return std::nullopt;
#endif
}

std::optional<glm::ivec2> X11ConfiguredSize(const SDL_Event& event, unsigned long xWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ConfigureNotify || x.xconfigure.window != xWindow) {
        return std::nullopt;
    }
    return glm::ivec2(x.xconfigure.width, x.xconfigure.height);
#else
    static_cast<void>(event);
    static_cast<void>(xWindow);
    return std::nullopt;
#endif
}

namespace {

// `value` (0..1) in the bits of `mask`, as a visual's colour channel holds it.
unsigned long InMask(float value, unsigned long mask) {
    // An empty mask has no set bit, so the search below would never find one.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) {
        ++shift;
    }
    // For mask 0xFF00 the shift is 8 and top is 255; a value of 0.5 rounds to level 128 and gives
    // 0x8000.
    const unsigned long top = mask >> shift;
    const auto level = static_cast<unsigned long>(std::lround(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(top)));
    return (level << shift) & mask;
}

} // namespace

void SetWindowBackground(SDL_Window* window, glm::vec3 colour) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0 || !attributes.visual) {
        return;
    }
    const Visual& visual = *attributes.visual;
    const unsigned long pixel = InMask(colour.r, visual.red_mask) | InMask(colour.g, visual.green_mask) |
                                InMask(colour.b, visual.blue_mask);
    // This only stores the colour for the server's later fills; it does not repaint what the
    // window shows now.
    XSetWindowBackground(display, info.info.x11.window, pixel);
#else
    static_cast<void>(window);
    static_cast<void>(colour);
#endif
}

} // namespace Backends::detail
