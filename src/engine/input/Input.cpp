/*
 * Collects pointer and key events into per-frame edges (down, up) and a lasting held state. Events
 * set the edges, the queries read them without consuming them, and EndFrame wipes them, so it has
 * to run after the frame's last query. A press and release within one frame leave both edges set,
 * so a quick tap is not lost.
 */
#include "engine/input/Input.h"

namespace Engine {

void Input::ButtonState::Press() {
    // Repeated presses of a button already held raise no second down edge.
    if (!held) {
        down = true;
        held = true;
    }
}

void Input::ButtonState::Release() {
    if (held) {
        up = true;
        held = false;
    }
}

std::optional<std::size_t> Input::SlotOf(Key key) {
    const auto slot = static_cast<std::size_t>(key);
    // The enum value doubles as the index into keys, so Unknown and out-of-range values are turned
    // away here.
    if (key == Key::Unknown || slot >= KeyCount) {
        return std::nullopt;
    }
    return slot;
}

void Input::SetPointerPosition(glm::vec2 screen) { pointerPosition = screen; }
void Input::PressPointer() { pointer.Press(); }
void Input::ReleasePointer() { pointer.Release(); }

unsigned Input::ModifierBit(Key key) {
    return key == Key::Shift ? 1u : key == Key::Ctrl ? 2u : 0u;
}

void Input::PressKey(Key key) {
    if (auto slot = SlotOf(key)) {
        // Modifiers are noted at the moment of the press: with Ctrl held the mask is 2, and it
        // stays 2 if Ctrl is let go before the query. A repeat while held leaves the mask alone.
        if (!keys[*slot].held) {
            keys[*slot].pressedWith = 0;
            for (const Key modifier : {Key::Shift, Key::Ctrl}) {
                if (IsKeyHeld(modifier)) {
                    keys[*slot].pressedWith |= ModifierBit(modifier);
                }
            }
        }
        keys[*slot].Press();
        // Holding a modifier says nothing about which device the player has in hand.
        if (key != Key::Shift && key != Key::Ctrl) {
            padUsedLast = IsPadKey(key);
        }
    }
}

void Input::ReleaseKey(Key key) {
    if (auto slot = SlotOf(key)) {
        keys[*slot].Release();
    }
}

// Leaves held untouched, so a key kept down goes on answering IsKeyHeld in later frames.
void Input::EndFrame() {
    pointer.down = false;
    pointer.up = false;
    for (ButtonState& state : keys) {
        state.down = false;
        state.up = false;
        state.pressedWith = 0;
    }
}

bool Input::GetKeyDown(Key key) const {
    auto slot = SlotOf(key);
    return slot && keys[*slot].down;
}

bool Input::GetKeyDownWith(Key key, Key modifier) const {
    auto slot = SlotOf(key);
    // A key other than Shift or Ctrl given as modifier has bit 0, so the answer is false.
    return slot && keys[*slot].down && (keys[*slot].pressedWith & ModifierBit(modifier)) != 0;
}

bool Input::GetKeyUp(Key key) const {
    auto slot = SlotOf(key);
    return slot && keys[*slot].up;
}

bool Input::AnyKeyDown() const {
    for (const ButtonState& state : keys) {
        if (state.down) {
            return true;
        }
    }
    return false;
}

bool Input::IsKeyHeld(Key key) const {
    auto slot = SlotOf(key);
    return slot && keys[*slot].held;
}

} // namespace Engine
