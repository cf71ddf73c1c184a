// The vibrator wrapper of the Android build.
//
// Implements: the three levels of the game as one-shot pulses, and the one-shot pulse itself
// the way Android offers it: with a chosen amplitude where the vibrator has amplitude control
// (API level 26 and above, VibrationEffect.createOneShot), otherwise the plain vibrate(ms) at
// the device's fixed strength, the amplitude unused.
// Does not: reach Java itself. The Android vibrator service (getSystemService("vibrator"),
// the API level, VibrationEffect) sits behind the platform's vibrator service
// (sdk/vibrator), which this wrapper asks at every pulse, so a service installed later is the
// one used; with none installed a pulse does nothing.
// Needs: Sdk::Vibrator::GetService(). Main thread only.
#pragma once

#include <cstdint>

namespace Velmo::Common {

class AndroidVibration {
public:
    // Made on first use and kept for the life of the process.
    static AndroidVibration& Instance();

    AndroidVibration(const AndroidVibration&) = delete;
    AndroidVibration& operator=(const AndroidVibration&) = delete;

    void WeakVibration();
    void MiddleVibration();
    void StrongVibration();
    // `amplitude` on the 1-255 scale; not used by a vibrator without amplitude control.
    void CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude);

private:
    AndroidVibration() = default;
};

} // namespace Velmo::Common
