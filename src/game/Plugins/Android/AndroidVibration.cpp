/*
 * Turns the game's three vibration levels into one-shot pulses. Each level hands its constant
 * duration and amplitude to CreateOneShot, the one place that talks to the vibrator service.
 */
#include "game/Plugins/Android/AndroidVibration.h"

#include "game/Common/Velmo/VibrationType.h"
#include "sdk/vibrator/Vibrator.h"

namespace Velmo::Common {

using ::Common::Velmo::MiddlePulse;
using ::Common::Velmo::StrongPulse;
using ::Common::Velmo::WeakPulse;

AndroidVibration& AndroidVibration::Instance() {
    static AndroidVibration instance;
    return instance;
}

void AndroidVibration::WeakVibration() { CreateOneShot(WeakPulse.milliseconds, WeakPulse.amplitude); }

void AndroidVibration::MiddleVibration() { CreateOneShot(MiddlePulse.milliseconds, MiddlePulse.amplitude); }

void AndroidVibration::StrongVibration() { CreateOneShot(StrongPulse.milliseconds, StrongPulse.amplitude); }

void AndroidVibration::CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude) {
    Sdk::Vibrator::VibratorService& vibrator = Sdk::Vibrator::GetService();
    // Below API level 26 there is no VibrationEffect: vibrate(ms) at the device's one strength.
    const std::int32_t strength = vibrator.HasAmplitudeControl() ? amplitude : Sdk::Vibrator::DefaultAmplitude;
    // The duration goes through unchanged in both cases; without amplitude control only the
    // strength is replaced, so the three levels then differ by their length alone.
    vibrator.Vibrate({.milliseconds = milliseconds, .amplitude = strength});
}

} // namespace Velmo::Common
