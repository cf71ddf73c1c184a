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
#include <string>
#include <string_view>
#include <vector>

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

// Opacity and input for a whole panel: every image and label below it is drawn with the product
// of the alphas of its groups; a group that does not block raycasts lets presses through to what
// lies below; a group that is not interactable makes every button below it ignore presses.
class PanelGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of every group from the object up to its canvas.
    static float EffectiveAlpha(const GameObject& object);
    // False when any group above (or on) the object is not interactable.
    static bool AllowsInteraction(const GameObject& object);
    // False when any group above (or on) the object does not block raycasts.
    static bool AllowsRaycast(const GameObject& object);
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

// Tints of a button's target image by state, multiplied into the image's own colour.
struct ColorBlock {
    glm::vec4 normalColor{1.0f};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    // Seconds a tint takes to change.
    float fadeDuration = 0.1f;
};

class Button final : public Component {
public:
    bool interactable = true;
    ColorBlock colors;
    // The image tinted by state; the image on the same object when left empty.
    Image* targetGraphic = nullptr;

    // Interactable itself and under groups that allow interaction.
    bool IsInteractable() const;
    // The tint the target image shows now (the renderer multiplies it in).
    glm::vec4 GetCurrentTint() const { return currentTint; }
    void OnUpdate() override;
    // Pressed and released on the same button.
    Subject<> OnClick;
    Subject<> OnPointerDown;
    Subject<> OnPointerUp;

    bool IsPressed() const { return pressed; }

private:
    friend class EventSystem;
    bool pressed = false;
    glm::vec4 currentTint{1.0f};
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// One run of a rich text: plain text at one size.
struct TextRun {
    std::string text;
    float fontSize = 0.0f;
};

// A text label with rich-text size tags ("{0}<size=100>才</size>"), laid out in its rectangle.
class Label final : public Component {
public:
    std::string text;
    // Canvas units.
    float fontSize = 60.0f;
    glm::vec4 color{0.1f, 0.1f, 0.1f, 1.0f};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // The rectangle the text is laid out in, canvas units, centred on the pose.
    glm::vec2 size{600.0f, 120.0f};
    bool richText = true;
    bool bold = false;
    // Labels do not catch presses unless asked.
    bool raycastTarget = false;

    // The text split into runs by its size tags; unknown or broken tags stay as plain text.
    std::vector<TextRun> GetRuns() const;
    // The text without tags, as a player reads it.
    std::string GetPlainText() const;

    static std::vector<TextRun> ParseRichText(std::string_view text, float baseFontSize);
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
