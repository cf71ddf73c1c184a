#include "app/InputDriver.h"

#include <utility>

namespace App {

InputDriver::Ticket InputDriver::Tap(glm::vec2 screenPoint) {
    Gesture tap;
    tap.point = screenPoint;
    gestures.push_back(std::move(tap));
    return issued++;
}

InputDriver::Ticket InputDriver::PressKey(Engine::Key key) { return PressKeys({key}); }

InputDriver::Ticket InputDriver::PressKeys(std::vector<Engine::Key> keys) {
    Gesture press;
    press.kind = Kind::Keys;
    press.keys = std::move(keys);
    gestures.push_back(std::move(press));
    return issued++;
}

InputDriver::Ticket InputDriver::PressPad(Engine::Key padKey, bool stick, PadSink sink) {
    Gesture press;
    press.kind = Kind::Pad;
    press.keys = {padKey};
    press.stick = stick;
    press.sink = std::move(sink);
    gestures.push_back(std::move(press));
    return issued++;
}

void InputDriver::BeforeFrame(Engine::Input& input) {
    tapPressed = false;
    if (gestures.empty()) {
        return;
    }
    Gesture& gesture = gestures.front();
    if (gesture.kind == Kind::Tap) {
        // Set again for the release, in case the window's own pointer moved in between.
        input.SetPointerPosition(gesture.point);
    }
    const bool press = gesture.phase == 0;
    if (gesture.phase > 1) {
        // A controller's release arrives with the events of this frame; nothing to do but wait.
        gesture.phase = 3;
        return;
    }
    switch (gesture.kind) {
    case Kind::Tap:
        press ? input.PressPointer() : input.ReleasePointer();
        tapPressed = press;
        break;
    case Kind::Keys:
        for (const Engine::Key key : gesture.keys) {
            press ? input.PressKey(key) : input.ReleaseKey(key);
        }
        break;
    case Kind::Pad:
        if (gesture.sink) {
            gesture.sink(gesture.keys.front(), press, gesture.stick);
        }
        break;
    }
    gesture.phase = press ? 1 : 2;
}

void InputDriver::AfterFrame() {
    if (gestures.empty()) {
        return;
    }
    const Gesture& gesture = gestures.front();
    // A controller's press is seen a frame after it is made: it is done once its release has
    // been seen too.
    const int donePhase = gesture.kind == Kind::Pad ? 3 : 2;
    if (gesture.phase == donePhase) {
        gestures.pop_front();
        ++finished;
    }
}

} // namespace App
