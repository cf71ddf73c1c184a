/*
 * Turns vibration pulses into SDL rumble on one game controller. A pulse goes through `Find`,
 * which yields either the pad in play or one this code searched for and opened itself; its
 * amplitude and length are then converted to SDL's units. SDL's controller subsystem is held from
 * a successful `Open` until the state is destroyed. The lazy wrapper at the end puts off that
 * `Open` until it is first used.
 */
#include "backends/rumble/ControllerRumble.h"

#include "backends/gamepad/GamePads.h"
#include "engine/log/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace Backends {

namespace {

using Sdk::Vibrator::DefaultAmplitude;
using Sdk::Vibrator::MaxAmplitude;

constexpr Uint16 MotorFull = 0xFFFF;

// 1-255 onto the motors' 0-65535, so 255 is full strength; the default sits at half.
Uint16 MotorStrength(std::int32_t amplitude) {
    // Tested before the scaling, so the default gets half strength (32767) whatever its own number
    // is.
    if (amplitude == DefaultAmplitude) {
        return MotorFull / 2;
    }
    // 65535 / 255 divides exactly to 257, so 128 gives 32896 and 255 gives 65535, which still fits
    // 16 bits.
    return static_cast<Uint16>(std::clamp(amplitude, 0, MaxAmplitude) * (MotorFull / MaxAmplitude));
}

} // namespace

struct ControllerRumble::State {
    const GamePads* pads = nullptr;
    // Owned, and set only when `pads` is null; a controller from `pads` is borrowed and must not
    // be closed here.
    SDL_GameController* controller = nullptr;
    // Devices seen at the last search: searching opens each controller, so a controller without
    // rumble is not reopened at every pulse, only once something is plugged in or out.
    int searchedDeviceCount = -1;

    // The controller is closed while its subsystem is still running.
    ~State() {
        Close();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Close() {
        if (controller != nullptr && pads == nullptr) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
        }
    }

    // May open or close a controller, so the pointer is good for immediate use and should not be
    // kept.
    SDL_GameController* Find() {
        if (pads != nullptr) {
            auto* playing = static_cast<SDL_GameController*>(pads->GetPlaying());
            return playing != nullptr && SDL_GameControllerHasRumble(playing) == SDL_TRUE ? playing : nullptr;
        }
        if (controller != nullptr && SDL_GameControllerGetAttached(controller) == SDL_TRUE) {
            return controller;
        }
        // Drops a detached controller; the loop below runs only while `controller` is null.
        Close();
        const int deviceCount = SDL_NumJoysticks();
        if (deviceCount == searchedDeviceCount) {
            return nullptr;
        }
        searchedDeviceCount = deviceCount;
        for (int index = 0; index < deviceCount && controller == nullptr; ++index) {
            if (SDL_IsGameController(index) != SDL_TRUE) {
                continue;
            }
            SDL_GameController* candidate = SDL_GameControllerOpen(index);
            if (candidate != nullptr && SDL_GameControllerHasRumble(candidate) == SDL_TRUE) {
                controller = candidate;
                const char* name = SDL_GameControllerName(candidate);
                Engine::Log::Info(std::string("Vibration through the rumble of ") + (name != nullptr ? name : "a controller"));
            } else if (candidate != nullptr) {
                SDL_GameControllerClose(candidate);
            }
        }
        return controller;
    }
};

std::unique_ptr<ControllerRumble> ControllerRumble::Open(const GamePads* pads) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Engine::Log::Warning(std::string("Game controllers are not available, no vibration: ") + SDL_GetError());
        return nullptr;
    }
    // Created only after the subsystem started, so the destructor's quit matches one successful
    // init.
    auto state = std::make_unique<State>();
    state->pads = pads;
    return std::unique_ptr<ControllerRumble>(new ControllerRumble(std::move(state)));
}

ControllerRumble::ControllerRumble(std::unique_ptr<State> opened) : state(std::move(opened)) {}

ControllerRumble::~ControllerRumble() = default;

bool ControllerRumble::HasVibrator() const { return state->Find() != nullptr; }

void ControllerRumble::Vibrate(const Sdk::Vibrator::Pulse& pulse) {
    if (!Sdk::Vibrator::IsPossible(pulse)) {
        return;
    }
    SDL_GameController* controller = state->Find();
    if (controller == nullptr) {
        return;
    }
    const Uint16 strength = MotorStrength(pulse.amplitude);
    // Limited before narrowing: 4294967296 ms would otherwise wrap to 0.
    const auto milliseconds =
        static_cast<Uint32>(std::min<std::int64_t>(pulse.milliseconds, std::numeric_limits<Uint32>::max()));
    if (SDL_GameControllerRumble(controller, strength, strength, milliseconds) != 0) {
        Engine::Log::Warning(std::string("Controller rumble failed: ") + SDL_GetError());
    }
}

// `Rumble()` must come first, as it fills `rumble`; merely asking therefore starts controller
// support too.
bool RumbleOnFirstPulse::HasVibrator() const { return Rumble() != nullptr && rumble->HasVibrator(); }

void RumbleOnFirstPulse::Vibrate(const Sdk::Vibrator::Pulse& pulse) {
    if (Rumble() != nullptr) {
        rumble->Vibrate(pulse);
    }
}

Sdk::Vibrator::VibratorService* RumbleOnFirstPulse::Rumble() const {
    if (!tried) {
        // Remembers the attempt itself, since a null `rumble` can also mean a failed start.
        tried = true;
        // `pads` is asked just once; a null answer selects searching for good.
        rumble = ControllerRumble::Open(pads ? pads() : nullptr);
    }
    return rumble.get();
}

} // namespace Backends
