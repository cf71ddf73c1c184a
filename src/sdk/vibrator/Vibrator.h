// The device's vibrator: one-shot pulses of a length and a strength.
//
// Implements: the interface the game's vibration code sees, the check every implementation
// applies to a pulse before it reaches the hardware, and the one installed service (a service
// that does nothing answers while none is installed, so callers never test for a vibrator).
// Does not: patterns, repeating pulses, or cancelling a pulse that is running.
// Needs: the engine log.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace Sdk::Vibrator {

// Strength on the platform's scale.
inline constexpr std::int32_t MinAmplitude = 1;
inline constexpr std::int32_t MaxAmplitude = 255;
// "The device's own strength", the only strength a vibrator without amplitude control has.
inline constexpr std::int32_t DefaultAmplitude = -1;

struct Pulse {
    std::int64_t milliseconds = 0;
    // MinAmplitude to MaxAmplitude, or DefaultAmplitude.
    std::int32_t amplitude = DefaultAmplitude;

    bool operator==(const Pulse&) const = default;
};

class VibratorService {
public:
    virtual ~VibratorService() = default;

    // False where there is nothing to vibrate; pulses then do nothing.
    virtual bool HasVibrator() const = 0;
    // Whether a pulse's strength can be chosen. Without it (phones before API level 26) every
    // pulse runs at the device's one fixed strength and its amplitude is not used.
    virtual bool HasAmplitudeControl() const = 0;
    // One pulse. A pulse that IsPossible refuses is logged and dropped; a device that fails is
    // logged too: nothing here throws.
    virtual void Vibrate(const Pulse& pulse) = 0;
};

// A positive length and an amplitude on the scale (or the default one). The platforms reject
// anything else (Android throws), so an impossible pulse is logged and refused here.
bool IsPossible(const Pulse& pulse);

// Not owned: the start-up code keeps the service alive while it is installed. Null uninstalls.
void SetService(VibratorService* service);
// The installed service, or one that has no vibrator.
VibratorService& GetService();

} // namespace Sdk::Vibrator
