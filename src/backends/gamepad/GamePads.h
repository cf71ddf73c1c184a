// Game controllers as a player holds them: SDL2's game controller interface read into the
// engine's input as its pad keys.
//
// Implements: one controller that plays at a time: the first attached controller that can
// rumble (so the one vibration goes to is the one in the player's hands), else the first
// attached; chosen again whenever one is plugged in or out, at any time. A, B, X, Y, Start, Back
// and the D-pad as the Pad keys; the left stick past half way as the pad's directions, let go
// only below a quarter so a stick held near the line does not flutter. A virtual controller
// (SDL's own) for scripts and tests, pressed through the same events as a real one.
// Does not: read more than one controller, the right stick or the triggers; rumble (the
// vibrator backend does, on the controller this names).
// Needs: SDL's game controller subsystem, started by Open and stopped when the last object
// goes; SDL's events pumped: in a window the window's poll hands them over (Handle), without one
// Poll pumps them itself.
#pragma once

#include "engine/input/Input.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Backends {

class GamePads {
public:
    // Null (and a logged warning) when SDL's controller support cannot start.
    static std::unique_ptr<GamePads> Open();
    ~GamePads();
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // A controller's event (a const SDL_Event*) into the input; true when it was one, so the
    // window does not look at it again.
    bool Handle(const void* sdlEvent, Engine::Input& input);
    // Without a window: pumps SDL's events and hands the controllers' over.
    void Poll(Engine::Input& input);
    // Opens what is attached now, before its event comes (a controller attached by the program
    // itself, whose first press would otherwise find it not yet open).
    void Refresh();
    // The SDL_GameController* that plays, typeless so that this header needs no SDL; null
    // when none is attached.
    void* GetPlaying() const;
    // Its name, for the log; empty when none plays.
    std::string GetPlayingName() const;

private:
    struct State;
    explicit GamePads(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

// One of SDL's virtual controllers, attached while it lives: a script's or a test's hands on a
// controller. Its presses arrive as the events of a real one do, at the next pump.
class VirtualPad {
public:
    // Null (and the reason in the log) when SDL cannot attach one.
    static std::unique_ptr<VirtualPad> Attach(bool withRumble = true);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // A Pad key held or let go: a button, or for the directions the D-pad, or the left stick
    // pushed all the way that way (or back to the centre) when `stick`.
    void Set(Engine::Key padKey, bool down, bool stick = false);
    // A rumble SDL handed this controller: its low and high frequency motors' strengths.
    struct Rumble {
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        bool operator==(const Rumble&) const = default;
    };
    // Rumbles SDL has handed this controller so far, oldest first.
    const std::vector<Rumble>& GetRumbles() const;
    int GetRumbleCount() const;

    // The names scripts use ("A", "Start", "Up", "StickLeft"...): the key and whether it is
    // the stick's.
    struct Control {
        Engine::Key key = Engine::Key::Unknown;
        bool stick = false;
    };
    static std::optional<Control> ParseControl(std::string_view name);

private:
    struct State;
    explicit VirtualPad(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

} // namespace Backends
