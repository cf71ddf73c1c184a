// Game time as the frame loop hands it down. Nothing reads the system clock on its own: the
// app measures real time once per frame, tests and headless runs step a virtual clock.
#pragma once

#include <cstdint>

namespace Engine {

class Time {
public:
    // Seconds of game time of the current frame (0 while paused).
    float GetDeltaTime() const { return deltaTime; }
    // Game time since start, seconds; stops while paused.
    double GetTime() const { return time; }
    // Seconds the loop was handed, paused or not.
    double GetUnscaledTime() const { return unscaledTime; }
    std::uint64_t GetFrameCount() const { return frameCount; }

    static constexpr float FixedDeltaTime = 1.0f / 50.0f;

    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate = framesPerSecond; }
    // -1: as fast as the platform allows.
    int GetTargetFrameRate() const { return targetFrameRate; }

    // The window left (focus lost, minimised): game time stands still.
    void SetPaused(bool value) { windowLeft = value; }
    // The player's own pause: game time stands still as well, while the frames go on at the
    // usual rate for the pause panel's buttons. Either pause is its own; ending one leaves the
    // other.
    void SetHeld(bool value) { held = value; }
    bool IsPaused() const { return windowLeft || held; }
    bool IsWindowLeft() const { return windowLeft; }
    bool IsHeld() const { return held; }

    // Called by Runtime at the start of each frame.
    void BeginFrame(float unscaledSeconds) {
        unscaledTime += unscaledSeconds;
        deltaTime = IsPaused() ? 0.0f : unscaledSeconds;
        time += deltaTime;
        ++frameCount;
    }

private:
    float deltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    std::uint64_t frameCount = 0;
    int targetFrameRate = -1;
    bool windowLeft = false;
    bool held = false;
};

} // namespace Engine
