/*
 * Checks a pulse, records it in a bounded queue and counts it, then passes it to the output, if
 * any.
 */
#include "sdk/vibrator/DesktopVibrator.h"

namespace Sdk::Vibrator {

void DesktopVibrator::Vibrate(const Pulse& pulse) {
    if (!IsPossible(pulse)) {
        return;
    }
    if (recorded.size() == MaxRecordedPulses) {
        recorded.pop_front();
    }
    recorded.push_back(pulse);
    ++pulseCount;
    if (output != nullptr) {
        output->Vibrate(pulse);
    }
}

} // namespace Sdk::Vibrator
