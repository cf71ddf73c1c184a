/*
 * Holds the pointer to the installed vibrator service, with a silent fallback while it is null,
 * and the test that refuses impossible pulses with a warning.
 */
#include "sdk/vibrator/Vibrator.h"

#include "engine/log/Log.h"

#include <string>

namespace Sdk::Vibrator {

namespace {

class NoVibrator final : public VibratorService {
public:
    bool HasVibrator() const override { return false; }
    bool HasAmplitudeControl() const override { return false; }
    void Vibrate(const Pulse&) override {}
};

NoVibrator noVibrator;
VibratorService* installed = nullptr;

} // namespace

bool IsPossible(const Pulse& pulse) {
    const bool isOnScale = pulse.amplitude >= MinAmplitude && pulse.amplitude <= MaxAmplitude;
    // DefaultAmplitude, -1, lies off the 1 to 255 scale and so needs a test of its own. An
    // amplitude of 0 passes neither test, and a length of 0 is refused at any amplitude.
    if (pulse.milliseconds > 0 && (isOnScale || pulse.amplitude == DefaultAmplitude)) {
        return true;
    }
    Engine::Log::Warning("Vibration of " + std::to_string(pulse.milliseconds) + " ms at amplitude " +
                         std::to_string(pulse.amplitude) + " is not possible (length above 0, amplitude " +
                         std::to_string(MinAmplitude) + " to " + std::to_string(MaxAmplitude) + "); ignored");
    return false;
}

void SetService(VibratorService* service) { installed = service; }

VibratorService& GetService() { return installed != nullptr ? *installed : noVibrator; }

} // namespace Sdk::Vibrator
