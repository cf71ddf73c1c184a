// The UI model: a canvas of 1080 x 1920 reference units scaled to the screen, images, buttons
// and the pointer dispatch that turns presses into button events.
//
// Implements: canvas <-> screen mapping, hit testing (topmost active raycast target, later
// siblings on top), pointer-down / pointer-up / click streams, interactable buttons.
// Does not: draw (the renderer reads Image), lay text out (labels come with the screens).
// Needs: the current Runtime's Input and Device.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/events/Subject.h"
#include "engine/resources/Resources.h"

#include <glm/glm.hpp>

#include <optional>

namespace Engine::UI {

// UI objects live below the object carrying the Canvas; their poses are in canvas units with
// the origin at the screen centre and y up.
class Canvas final : public Component {
public:
    static constexpr glm::vec2 ReferenceSize{1080.0f, 1920.0f};

    // Canvas units to screen pixels: the reference fits the screen whole.
    float GetScaleFactor() const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;
    glm::vec2 ScreenToCanvas(glm::vec2 screenPoint) const;
    // Where a pose of this canvas sits, in canvas units (the canvas object's own pose ignored).
    glm::mat4 GetCanvasMatrix(const Transform& pose) const;

    // The canvas an object belongs to: the nearest ancestor (or itself) carrying one.
    static Canvas* Of(const GameObject& object);
};

class Image final : public Component {
public:
    std::optional<Sprite> sprite;
    glm::vec4 color{1.0f};
    // Canvas units, centred on the pose.
    glm::vec2 size{100.0f, 100.0f};
    bool raycastTarget = true;

    // The rectangle this image covers on the screen, in pixels (min corner, max corner).
    std::pair<glm::vec2, glm::vec2> GetScreenRect() const;
    bool ContainsScreenPoint(glm::vec2 screenPoint) const;
};

class Button final : public Component {
public:
    bool interactable = true;
    // Pressed and released on the same button.
    Subject<> OnClick;
    Subject<> OnPointerDown;
    Subject<> OnPointerUp;

    bool IsPressed() const { return pressed; }

private:
    friend class EventSystem;
    bool pressed = false;
};

// Delivers the pointer to the UI once per frame. One per scene, created before the screens so
// that its frame hook runs first and presses reach buttons in the frame they happen.
class EventSystem final : public Component {
public:
    void OnUpdate() override;

    // The topmost raycast target under a screen point, or nothing.
    static Image* HitTest(Scene& scene, glm::vec2 screenPoint);
    // Whether this frame's press landed on the UI (the 3D table then ignores it).
    bool IsPointerOverUI() const { return pointerOverUI; }

private:
    WeakRef<Button> pressedButton;
    bool pointerOverUI = false;
};

} // namespace Engine::UI
