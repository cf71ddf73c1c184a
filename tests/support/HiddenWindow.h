// A window nobody sees, for the tests that need SDL's video part or a GL context: under X when
// there is a display, otherwise SDL's offscreen driver, which needs none.
#pragma once

#include "backends/sdl/SdlPlatform.h"

#include <cstdlib>

namespace TestSupport {

inline Backends::WindowOptions HiddenWindow(glm::ivec2 size, Backends::GlApi gl = Backends::GlApi::Auto) {
    Backends::WindowOptions options;
    options.size = size;
    options.hidden = true;
    options.vsync = false;
    options.offscreen = std::getenv("DISPLAY") == nullptr;
    options.gl = gl;
    return options;
}

} // namespace TestSupport
