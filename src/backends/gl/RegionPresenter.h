// Shows part of the window's back buffer without swapping, so that the buffer keeps what was
// drawn and the next frame need only draw what changed. X11 windows whose GL offers
// GLX_MESA_copy_sub_buffer can (Mesa's drivers, the software rasteriser among them); elsewhere
// there is none and frames are drawn whole and swapped.
//
// The part is copied out of the driver's back buffer, and the driver sizes that buffer to the
// window as the X server has it at the first drawing after a swap, or after a viewport change
// (it asks the server then). A part copied from a buffer of another size than the frame's is an
// X error that ends the program. So the window's size is watched as Xlib receives it: every
// ConfigureNotify of the window is seen as it arrives, whoever reads it later (SDL), and before a
// part is shown a round trip brings in every one the server sent until then. A part is shown
// only when the window has not changed size since the last frame shown, and is the frame's size:
// then every size the driver can have asked for is the frame's.
//
// Does not: draw, or know what changed (FrameDamage does); swap (the platform does).
// Needs: the window's GL context current when found and whenever shown; one presenter a window.
#pragma once

#include "backends/gl/FrameDamage.h"

#include <memory>
#include <optional>

namespace Backends {

class RegionPresenter {
public:
    // For the context current now; none where regions cannot be shown.
    static std::optional<RegionPresenter> ForCurrentContext();
    ~RegionPresenter();
    RegionPresenter(RegionPresenter&&) noexcept;
    RegionPresenter& operator=(RegionPresenter&&) noexcept;

    // The window's size as the last size change Xlib received says; no round trip.
    glm::ivec2 WindowSize() const;
    // Whether the window is `frame`'s size and no change of size has arrived since the last
    // frame shown (no round trip: what Xlib has read so far, an event loop's reading included).
    bool IsSettledAt(glm::ivec2 frame) const;
    // A round trip, then IsSettledAt: true when parts of a frame of `frame` pixels, drawn since
    // the last frame shown, may be copied now. Either way the next check counts from here.
    bool MayShowPartsOf(glm::ivec2 frame);
    // Copies `rect` of the back buffer to the window; only after MayShowPartsOf said yes.
    void Show(const PixelRect& rect) const;
    // The platform swapped the whole buffer (always safe: the driver swaps the size it has);
    // the next check counts from here.
    void SwappedWhole();

    struct Watch;

private:
    explicit RegionPresenter(std::unique_ptr<Watch> watch);
    std::unique_ptr<Watch> watch;
};

} // namespace Backends
