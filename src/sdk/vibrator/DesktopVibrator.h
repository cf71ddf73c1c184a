// The desktop vibrator: a record of every pulse, felt through a game controller where one can.
//
// Implements: pulses with a chosen strength, checked (IsPossible) and recorded in the order
// they came (the debug panel and tests read the record), then handed to an output device if
// one is given, in practice a game controller's rumble (backends/rumble).
// Does not: talk to any hardware itself, or keep the record across launches; the record keeps
// the latest MaxRecordedPulses pulses and a count of all of them.
// Needs: nothing beyond the engine log.
#pragma once

#include "sdk/vibrator/Vibrator.h"

#include <cstddef>
#include <deque>

namespace Sdk::Vibrator {

class DesktopVibrator final : public VibratorService {
public:
    // Enough to see a whole stage's taps; an endless session must not grow without bound.
    static constexpr std::size_t MaxRecordedPulses = 256;

    // `output` feels the pulses (not owned; it must outlive this), or nothing does.
    explicit DesktopVibrator(VibratorService* output = nullptr) : output(output) {}

    // Something is felt only through an output that has a vibrator of its own.
    bool HasVibrator() const override { return output != nullptr && output->HasVibrator(); }
    // The record keeps each pulse's strength whatever the output can do with it.
    bool HasAmplitudeControl() const override { return true; }
    void Vibrate(const Pulse& pulse) override;

    // Oldest first.
    const std::deque<Pulse>& GetRecordedPulses() const { return recorded; }
    // Every accepted pulse since start, including those the record no longer holds.
    std::size_t GetPulseCount() const { return pulseCount; }

private:
    VibratorService* output;
    std::deque<Pulse> recorded;
    std::size_t pulseCount = 0;
};

} // namespace Sdk::Vibrator
