// Pointer and keyboard state for one frame.
//
// Implements: the primary pointer (press and release edges of the current frame, held state,
// position in drawable pixels with the origin top-left, y down) and a small set of keys with
// the same edges; a game controller's buttons are keys of their own (Pad...), its stick
// arrives as the pad's directions. A press and a release that both arrive within one frame (a scripted tap, a
// very quick touch) report both edges in that frame.
// Does not: read any device. The backend (or a test) feeds events before the frame; Runtime
// clears the edges at the end of every frame with EndFrame.
// Needs: nothing.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <optional>

namespace Engine {

enum class Key {
    Unknown, Enter, Space, Escape, Num1, Num2, Num3, Num4, F1, F11, F12, Left, Right, Up, Down, H,
    Tab, P, Pause, Q,
    // Either side's modifier.
    Shift, Ctrl,
    // The playing game controller, in SDL's names for the standard layout.
    PadA, PadB, PadX, PadY, PadStart, PadBack, PadUp, PadDown, PadLeft, PadRight,
    Last = PadRight
};

// The controller's buttons and directions, against the keyboard's.
constexpr bool IsPadKey(Key key) { return key >= Key::PadA && key <= Key::PadRight; }

class Input {
public:
    // Backend side.
    void SetPointerPosition(glm::vec2 screen);
    // A press while already held (a repeated event) is not a new edge.
    void PressPointer();
    void ReleasePointer();
    // Key repeat from the system does not make new edges either.
    void PressKey(Key key);
    void ReleaseKey(Key key);
    // Clears this frame's edges; the held state and the position carry over.
    void EndFrame();

    // Game side.
    bool GetPointerDown() const { return pointer.down; }
    bool GetPointerUp() const { return pointer.up; }
    bool IsPointerHeld() const { return pointer.held; }
    glm::vec2 GetPointerPosition() const { return pointerPosition; }
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    bool IsKeyHeld(Key key) const;
    // `key` went down in this frame while `modifier` (Shift or Ctrl) was held at that press. A
    // quick chord (Ctrl+Q tapped) may come and go whole within one frame: by the time the frame
    // reads it, the modifier is no longer held.
    bool GetKeyDownWith(Key key, Key modifier) const;
    // Any key (or controller button) went down in this frame.
    bool AnyKeyDown() const;
    // The last key that went down came from the controller, not the keyboard.
    bool WasPadUsedLast() const { return padUsedLast; }

private:
    static constexpr std::size_t KeyCount = static_cast<std::size_t>(Key::Last) + 1;

    // One button's edges of this frame and its held state; the pointer and every key alike.
    struct ButtonState {
        bool down = false;
        bool up = false;
        bool held = false;
        // The modifiers held when it last went down in this frame (ModifierBit).
        unsigned pressedWith = 0;
        void Press();
        void Release();
    };

    // Unknown (and anything out of range) has no state: nothing in the game binds it.
    static std::optional<std::size_t> SlotOf(Key key);
    // Shift and Ctrl as bits; 0 for any other key.
    static unsigned ModifierBit(Key key);

    glm::vec2 pointerPosition{0.0f};
    ButtonState pointer;
    std::array<ButtonState, KeyCount> keys{};
    bool padUsedLast = false;
};

} // namespace Engine
