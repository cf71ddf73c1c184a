// Taps, key presses and controller presses fed into the engine's input the way the window's
// events are (the keyboard's buttons, the bot and the scripts all press through it): a press
// before one frame, the release before the next, so the game sees exactly what a finger or a
// key would give it.
//
// Implements: a queue of gestures, one at a time, each taking two frames (a key held with
// others, Shift+Tab, is pressed and released with them); a controller's press goes to the
// controller it is handed (SDL's virtual one), whose events arrive at the next frame's poll,
// and takes a frame more; tickets to tell when one has been played out.
// Does not: move the pointer between gestures or hold anything longer than a frame.
// Needs: the Engine::Input it is handed before each frame.
#pragma once

#include "engine/input/Input.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace App {

class InputDriver {
public:
    using Ticket = std::uint64_t;
    // Holds (true) or lets go of (false) a control of a controller; `stick` for the left
    // stick's direction rather than the D-pad's.
    using PadSink = std::function<void(Engine::Key padKey, bool down, bool stick)>;

    // Window pixels, origin top-left.
    Ticket Tap(glm::vec2 screenPoint);
    Ticket PressKey(Engine::Key key);
    // Pressed together in one frame, let go together in the next.
    Ticket PressKeys(std::vector<Engine::Key> keys);
    Ticket PressPad(Engine::Key padKey, bool stick, PadSink sink);

    bool IsIdle() const { return gestures.empty(); }
    bool IsDone(Ticket ticket) const { return ticket < finished; }
    // The pointer went down in this frame by a tap of this driver, not a person's hand.
    bool IsPlayingTap() const { return tapPressed; }

    // Before the frame: the current gesture's press, or its release a frame later.
    void BeforeFrame(Engine::Input& input);
    // After the frame: a released gesture is done.
    void AfterFrame();

private:
    enum class Kind { Tap, Keys, Pad };
    struct Gesture {
        Kind kind = Kind::Tap;
        glm::vec2 point{0.0f};
        std::vector<Engine::Key> keys;
        bool stick = false;
        PadSink sink;
        // 0: to press, 1: pressed (to release), 2: released, 3 (a controller's): its release
        // seen.
        int phase = 0;
    };

    std::deque<Gesture> gestures;
    Ticket issued = 0;
    Ticket finished = 0;
    bool tapPressed = false;
};

} // namespace App
