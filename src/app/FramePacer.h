// The real clock read once a frame, turned into the step the game is handed and the moment the
// next frame should begin, so the loop sleeps (never spins) between frames.
//
// Implements: the frame's real seconds, capped after a stall; no time at all for the first
// frame back after the game was paused, so it resumes exactly where it stopped; the wake-up
// time at the target frame rate, or a few frames a second while the game is paused.
// Does not: sleep (the loop does, with sleep_until) or read any clock on its own.
// Needs: nothing.
#pragma once

#include <chrono>
#include <optional>

namespace App {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // While the window is left the game sleeps most of the time, as a phone does with an app
    // in the background.
    static constexpr int BackgroundFrameRate = 4;
    // A stall (a debugger, a dragged window) is not played back as one huge step.
    static constexpr double MaxFrameSeconds = 0.25;

    explicit FramePacer(Clock::time_point start) : last(start), frameStart(start) {}

    // At the start of a frame, with the pause state its events left: the seconds to step.
    float BeginFrame(Clock::time_point now, bool paused);
    // When the next frame should begin: the target rate (frames a second, as the game sets it),
    // or BackgroundFrameRate while paused; nothing for "at once" (no target).
    std::optional<Clock::time_point> NextFrameAt(int targetFrameRate, bool paused) const;

private:
    Clock::time_point last;
    Clock::time_point frameStart;
    bool wasPaused = false;
};

} // namespace App
