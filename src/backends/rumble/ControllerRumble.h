// Vibration felt through a game controller's rumble motors.
//
// Implements: the vibrator interface on the controller that plays when the game reads its
// controllers (GamePads: it prefers one that can rumble, so the pad that rumbles is the pad in
// the player's hands), else on the first attached game controller that can rumble, found when
// a pulse comes (plugged in later, unplugged and replaced: the next pulse finds it); a pulse drives both motors for its length at its strength (1-255 mapped onto the
// motors' full range; the device's default strength is half of it).
// Does not: rumble more than one controller, or report the controller's own failures other
// than in the log (a pulse is a courtesy; nothing waits for it).
// Needs: SDL2's game controller subsystem (started and stopped here), and SDL's events pumped
// once a frame (the window backend does), which notices controllers and ends each rumble on
// time.
#pragma once

#include "sdk/vibrator/Vibrator.h"

#include <functional>
#include <memory>
#include <utility>

namespace Backends {

class GamePads;

class ControllerRumble final : public Sdk::Vibrator::VibratorService {
public:
    // Null (and a logged warning) when SDL's controller support cannot start.
    // With `pads`, only the controller that plays rumbles; `pads` outlives this.
    static std::unique_ptr<ControllerRumble> Open(const GamePads* pads = nullptr);
    ~ControllerRumble() override;
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    // Looks for a controller when none is in use.
    bool HasVibrator() const override;
    bool HasAmplitudeControl() const override { return true; }
    void Vibrate(const Sdk::Vibrator::Pulse& pulse) override;

private:
    struct State;
    explicit ControllerRumble(std::unique_ptr<State> state);

    std::unique_ptr<State> state;
};

// A controller's rumble with SDL's controller support started by the first pulse, not with the
// window: starting it looks through the machine's input devices, 2 ms of every launch for a
// pulse that may never come, and nothing vibrates before the first stage. Tried once: when the
// support cannot start, it has no vibrator for the rest of the run.
class RumbleOnFirstPulse final : public Sdk::Vibrator::VibratorService {
public:
    // The game's controllers at the time of the first pulse, if it reads any by then.
    explicit RumbleOnFirstPulse(std::function<const GamePads*()> pads = {}) : pads(std::move(pads)) {}
    bool HasVibrator() const override;
    bool HasAmplitudeControl() const override { return true; }
    void Vibrate(const Sdk::Vibrator::Pulse& pulse) override;

private:
    Sdk::Vibrator::VibratorService* Rumble() const;

    std::function<const GamePads*()> pads;
    mutable bool tried = false;
    mutable std::unique_ptr<Sdk::Vibrator::VibratorService> rumble;
};

} // namespace Backends
