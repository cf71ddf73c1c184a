// The game's vibration: one short pulse of a fixed strength per call.
//
// On Android the pulse goes through the vibrator wrapper (AndroidVibration); elsewhere
// straight to the platform's vibrator service (on the desktop a controller's rumble, where
// one is attached). A device without a vibrator does nothing; callers never test for one.
// Main thread only.
#pragma once

#include "game/Common/Velmo/VibrationType.h"

namespace Common::Velmo {

class Vibration {
public:
    Vibration() = delete;

    static void WeakVibration();
    static void MiddleVibration();
    static void StrongVibration();
    // The pulse of `type`; None gives none.
    static void Vibrate(VibrationType type);
};

} // namespace Common::Velmo
