#include "backends/gl/RegionPresenter.h"

#include <epoxy/glx.h>

namespace Backends {

std::optional<RegionPresenter> RegionPresenter::ForCurrentContext() {
    // A context made by EGL (SDL's offscreen driver, Wayland) has no GLX display.
    Display* display = glXGetCurrentContext() ? glXGetCurrentDisplay() : nullptr;
    const GLXDrawable drawable = display ? glXGetCurrentDrawable() : 0;
    if (!display || drawable == 0 ||
        !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) {
        return std::nullopt;
    }
    return RegionPresenter(display, drawable);
}

void RegionPresenter::Show(const PixelRect& rect) const {
    if (rect.IsEmpty()) {
        return;
    }
    const glm::ivec2 size = rect.Size();
    // Flushes the context first, as a swap would.
    glXCopySubBufferMESA(static_cast<Display*>(display), static_cast<GLXDrawable>(drawable), rect.low.x, rect.low.y,
                         size.x, size.y);
}

glm::ivec2 RegionPresenter::WindowSize() const {
    unsigned width = 0;
    unsigned height = 0;
    auto* x = static_cast<Display*>(display);
    glXQueryDrawable(x, static_cast<GLXDrawable>(drawable), GLX_WIDTH, &width);
    glXQueryDrawable(x, static_cast<GLXDrawable>(drawable), GLX_HEIGHT, &height);
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace Backends
