/*
 * Each call picks its route at that moment. Where Util::IsAndroid() holds, AndroidVibration is
 * told only which strength is wanted; elsewhere the pulse constant's own length and amplitude go
 * to the vibrator service. Vibrate maps the enum onto the same three methods.
 */
#include "game/Common/Velmo/Vibration.h"

#include "game/Common/Velmo/Util.h"
#include "game/Plugins/Android/AndroidVibration.h"
#include "sdk/vibrator/Vibrator.h"

namespace Common::Velmo {

namespace {

using ::Velmo::Common::AndroidVibration;

void VibrateWithPlatformService(const VibrationPulse& pulse) {
    Sdk::Vibrator::GetService().Vibrate({.milliseconds = pulse.milliseconds, .amplitude = pulse.amplitude});
}

} // namespace

void Vibration::WeakVibration() {
    if (Util::IsAndroid()) {
        AndroidVibration::Instance().WeakVibration();
    } else {
        VibrateWithPlatformService(WeakPulse);
    }
}

void Vibration::MiddleVibration() {
    if (Util::IsAndroid()) {
        AndroidVibration::Instance().MiddleVibration();
    } else {
        VibrateWithPlatformService(MiddlePulse);
    }
}

void Vibration::StrongVibration() {
    if (Util::IsAndroid()) {
        AndroidVibration::Instance().StrongVibration();
    } else {
        VibrateWithPlatformService(StrongPulse);
    }
}

void Vibration::Vibrate(VibrationType type) {
    switch (type) {
    case VibrationType::Weak: WeakVibration(); break;
    case VibrationType::Middle: MiddleVibration(); break;
    case VibrationType::Strong: StrongVibration(); break;
    // None has its own empty case; a value outside the enum matches no case and gives no pulse
    // either.
    case VibrationType::None: break;
    }
}

} // namespace Common::Velmo
