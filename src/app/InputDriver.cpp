#include "app/InputDriver.h"

namespace App {

InputDriver::Ticket InputDriver::Tap(glm::vec2 screenPoint) {
    gestures.push_back({.isKey = false, .point = screenPoint});
    return issued++;
}

InputDriver::Ticket InputDriver::PressKey(Engine::Key key) {
    gestures.push_back({.isKey = true, .key = key});
    return issued++;
}

void InputDriver::BeforeFrame(Engine::Input& input) {
    if (gestures.empty()) {
        return;
    }
    Gesture& gesture = gestures.front();
    if (!gesture.isKey) {
        // Set again for the release, in case the window's own pointer moved in between.
        input.SetPointerPosition(gesture.point);
    }
    if (gesture.phase == 0) {
        gesture.isKey ? input.PressKey(gesture.key) : input.PressPointer();
        gesture.phase = 1;
    } else if (gesture.phase == 1) {
        gesture.isKey ? input.ReleaseKey(gesture.key) : input.ReleasePointer();
        gesture.phase = 2;
    }
}

void InputDriver::AfterFrame() {
    if (!gestures.empty() && gestures.front().phase == 2) {
        gestures.pop_front();
        ++finished;
    }
}

} // namespace App
