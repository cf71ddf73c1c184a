/*
 * Turns a window's size and the core count into a number of drawing threads and leaves it in the
 * environment for the driver to read.
 */
#include "backends/gl/SoftwareRasteriser.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace Backends {

int RasteriserThreadsFor(glm::ivec2 windowPixels, bool fullscreen, int cores) {
    const int most = std::max(cores, 1);
    if (fullscreen) {
        return most;
    }
    const long long pixels = static_cast<long long>(std::max(windowPixels.x, 1)) * std::max(windowPixels.y, 1);
    // Rounds up: 1280 x 720 is 921600 pixels, about 2.8 shares of 327680, so 3 threads.
    const long long wanted = (pixels + WindowPixelsPerThread - 1) / WindowPixelsPerThread;
    return static_cast<int>(std::clamp<long long>(wanted, std::min(2, most), most));
}

void AskSoftwareRasteriserThreads(glm::ivec2 windowPixels, bool fullscreen) {
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return;
    }
    // May be 0 when unknown, which then counts as one core.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const std::string count = std::to_string(RasteriserThreadsFor(windowPixels, fullscreen, cores));
    setenv("LP_NUM_THREADS", count.c_str(), 0);
}

} // namespace Backends
