#include "app/FramePacer.h"

#include <algorithm>

namespace App {

float FramePacer::BeginFrame(Clock::time_point now, bool paused) {
    double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    frameStart = now;
    // The background frames' time was never the game's; handing it over on return would
    // move every countdown on by a quarter second.
    const bool returning = wasPaused && !paused;
    wasPaused = paused;
    if (returning || !(seconds > 0.0)) {
        return 0.0f;
    }
    return static_cast<float>(std::min(seconds, MaxFrameSeconds));
}

std::optional<FramePacer::Clock::time_point> FramePacer::NextFrameAt(int targetFrameRate, bool paused) const {
    const int rate = paused ? BackgroundFrameRate : targetFrameRate;
    if (rate <= 0) {
        return std::nullopt;
    }
    return frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

} // namespace App
