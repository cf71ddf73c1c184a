// How many drawing threads Mesa's software rasteriser (llvmpipe) is asked for, on machines
// without a graphics processor (virtual machines, remote desktops, CI). Left alone it starts
// one per core and wakes them all for every batch of drawing. A frame of a few hundred
// thousand pixels gains nothing from a dozen of them, and an idle title that redraws a small
// part of the screen would spend most of its time waking them.
//
// Does not: change anything for a graphics processor's driver, which does not read it, or
// override a count the user set.
// Needs: to be called before the GL driver is loaded (before the window's context is made) and
// before other threads read the environment.
#pragma once

#include <glm/glm.hpp>

namespace Backends {

// One thread per WindowPixelsPerThread pixels of the window (at least two, at most the
// machine's cores); `fullscreen`: the machine's cores. Two for the 540 x 960 window: its play
// frames' work stays near 15 ms, and its idle title costs a point and a half of a core less
// than with three.
inline constexpr long long WindowPixelsPerThread = 320 * 1024;
int RasteriserThreadsFor(glm::ivec2 windowPixels, bool fullscreen, int cores);

// Sets LP_NUM_THREADS to that count unless it is set already.
void AskSoftwareRasteriserThreads(glm::ivec2 windowPixels, bool fullscreen);

} // namespace Backends
