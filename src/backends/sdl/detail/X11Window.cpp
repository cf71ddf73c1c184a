#include "backends/sdl/detail/X11Window.h"

#include <SDL_syswm.h>

namespace Backends::detail {

std::optional<unsigned long> WatchX11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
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

} // namespace Backends::detail
