// Taps and key presses fed into the engine's input the way the window's events are (the
// keyboard's buttons, the bot and the scripts all press through it): a press
// before one frame, the release before the next, so the game sees exactly what a finger or a
// key would give it.
//
// Implements: a queue of gestures, one at a time, each taking two frames; tickets to tell when
// one has been played out.
// Does not: move the pointer between gestures or hold anything longer than a frame.
// Needs: the Engine::Input it is handed before each frame.
#pragma once

#include "engine/input/Input.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>

namespace App {

class InputDriver {
public:
    using Ticket = std::uint64_t;

    // Window pixels, origin top-left.
    Ticket Tap(glm::vec2 screenPoint);
    Ticket PressKey(Engine::Key key);

    bool IsIdle() const { return gestures.empty(); }
    bool IsDone(Ticket ticket) const { return ticket < finished; }

    // Before the frame: the current gesture's press, or its release a frame later.
    void BeforeFrame(Engine::Input& input);
    // After the frame: a released gesture is done.
    void AfterFrame();

private:
    struct Gesture {
        bool isKey = false;
        glm::vec2 point{0.0f};
        Engine::Key key = Engine::Key::Unknown;
        // 0: to press, 1: pressed (to release), 2: released.
        int phase = 0;
    };

    std::deque<Gesture> gestures;
    Ticket issued = 0;
    Ticket finished = 0;
};

} // namespace App
