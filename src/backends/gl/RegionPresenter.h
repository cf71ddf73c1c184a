// Shows part of the window's back buffer without swapping, so that the buffer keeps what was
// drawn and the next frame need only draw what changed. X11 windows whose GL offers
// GLX_MESA_copy_sub_buffer can (Mesa's drivers, the software rasteriser among them); elsewhere
// there is none and frames are drawn whole and swapped.
//
// Does not: draw, or know what changed (FrameDamage does).
// Needs: the window's GL context current when found and whenever shown.
#pragma once

#include "backends/gl/FrameDamage.h"

#include <optional>

namespace Backends {

class RegionPresenter {
public:
    // For the context current now; none where regions cannot be shown.
    static std::optional<RegionPresenter> ForCurrentContext();

    // Copies `rect` of the back buffer to the window.
    void Show(const PixelRect& rect) const;
    // The window's size as the X server has it now (a round trip). The driver sizes the back
    // buffer to it when first drawn after a swap; a part may be copied only while it is the
    // size the frame was drawn for.
    glm::ivec2 WindowSize() const;

private:
    RegionPresenter(void* display, unsigned long drawable) : display(display), drawable(drawable) {}

    // Display* and GLXDrawable, kept as plain values so X11's macros stay out of this header.
    void* display;
    unsigned long drawable;
};

} // namespace Backends
