// The UI model: a canvas of 1080 x 1920 reference units scaled to the screen, panel groups,
// images, buttons with state tints, rich-text labels, and the pointer dispatch that turns
// presses into button events.
//
// Implements: canvas <-> screen mapping, the walk of the UI in drawing order with what its
// panel groups make of each object (opacity, raycasts, interaction), hit testing (topmost
// active raycast target, later siblings on top, skipping what a non-blocking group covers),
// pointer-down / pointer-up / click streams, button tints that fade between the normal,
// highlighted (pointer over it), pressed and disabled colours, the `<size=N>` tags of labels.
// Does not: draw, measure or rasterise text (the renderer reads Image and Label and owns the
// font).
// Needs: the current Runtime's Input, Device and Time.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/events/Subject.h"
#include "engine/resources/Resources.h"

#include <glm/glm.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::UI {

class Canvas;

// One object met by the walk of the UI in drawing order, with what the panel groups on it and
// above it make of it.
struct UiNode {
    GameObject& object;
    Canvas& canvas;
    // Product of the group alphas, 0..1.
    float alpha;
    // No group on the way lets presses through.
    bool blocksRaycasts;
    // No group on the way turns interaction off.
    bool interactable;
};

// UI objects live below the object carrying the Canvas; their poses are in canvas units with
// the origin at the centre of the play area (Device::GetPlayArea, the portrait part of the
// window) and y up.
class Canvas final : public Component {
public:
    static constexpr glm::vec2 ReferenceSize{1080.0f, 1920.0f};

    // Canvas units to screen pixels: the reference fits the play area whole.
    float GetScaleFactor() const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;
    glm::vec2 ScreenToCanvas(glm::vec2 screenPoint) const;
    // Where a pose of this canvas sits, in canvas units (the canvas object's own pose ignored).
    glm::mat4 GetCanvasMatrix(const Transform& pose) const;

    // The canvas an object belongs to: the nearest ancestor (or itself) carrying one.
    static Canvas* Of(const GameObject& object);

    // Every active object of every enabled canvas, in the order they are drawn: canvases in
    // creation order, each depth first with parents before children and later siblings after
    // earlier ones; a canvas nested in another is walked on its own turn. Hit testing walks the
    // same way, so what is drawn on top is what catches a press.
    static void VisitInDrawOrder(Scene& scene, const std::function<void(const UiNode& node)>& visit);
};

// Opacity and input for a whole panel: every image and label below it is drawn with the product
// of the alphas of its groups; a group that does not block raycasts lets presses through to what
// lies below; a group that is not interactable makes every button below it ignore presses.
// A disabled group has no effect.
class PanelGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of the enabled groups on the object and every ancestor, 0..1.
    static float EffectiveAlpha(const GameObject& object);
    // False when any enabled group on the object or above it is not interactable.
    static bool AllowsInteraction(const GameObject& object);
    // False when any enabled group on the object or above it does not block raycasts.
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

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Button final : public Component {
public:
    bool interactable = true;
    ColorBlock colors;
    // The image tinted by state; the image on the same object when left empty.
    Image* targetGraphic = nullptr;

    // Interactable itself and under groups that allow interaction.
    bool IsInteractable() const;
    // Disabled when not interactable; pressed while held with the pointer on it; highlighted
    // while the pointer is over it; normal otherwise.
    SelectionState GetState() const;
    // The colour of a state, times the multiplier.
    glm::vec4 GetStateColor(SelectionState state) const;
    // The image the tint applies to: targetGraphic, or the image on the button's own object.
    Image* GetTargetImage() const;
    // The tint the target image shows now (the renderer multiplies it in).
    glm::vec4 GetCurrentTint() const { return currentTint; }
    // Shows the state's colour at once: a button that appears does not fade in from white.
    void OnEnable() override;
    void OnDisable() override;
    // Moves the tint towards the state's colour, reaching it fadeDuration seconds after the
    // state changed (game time).
    void OnUpdate() override;
    // Pressed and released on the same button.
    Subject<> OnClick;
    Subject<> OnPointerDown;
    Subject<> OnPointerUp;

    bool IsPressed() const { return pressed; }

private:
    friend class EventSystem;
    bool pressed = false;
    bool hovered = false;
    glm::vec4 currentTint{1.0f};
    glm::vec4 fadeFrom{1.0f};
    glm::vec4 fadeTo{1.0f};
    float fadeElapsed = 0.0f;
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
    // Lines longer than the rectangle break (at a space where the line has one, else between
    // characters); off: each line runs on past the rectangle. "\n" always breaks.
    bool wrap = true;

    // The text split into runs by its size tags; unknown or broken tags stay as plain text.
    // Without rich text, one run of the whole text.
    std::vector<TextRun> GetRuns() const;
    // The text without tags, as a player reads it.
    std::string GetPlainText() const;
    // The rectangle the label is laid out in, on the screen in pixels (min corner, max corner).
    std::pair<glm::vec2, glm::vec2> GetScreenRect() const;
    bool ContainsScreenPoint(glm::vec2 screenPoint) const;
    // Where a laid-out text block `extent` canvas units large lies, placed in the rectangle by
    // the alignment (a block larger than the rectangle runs over on the side away from its
    // anchor): its left and top edge in the label's own units, y up.
    glm::vec2 GetTextBlockTopLeft(glm::vec2 extent) const;
    // The same block on the screen in pixels (min corner, max corner).
    std::pair<glm::vec2, glm::vec2> GetTextScreenRect(glm::vec2 extent) const;
    // The plate or panel the label is drawn on: the nearest image on an object above it, within
    // its canvas; nothing when it sits on the screen itself.
    const Image* GetBackdrop() const;

    // `<size=N>...</size>` with N a positive number, nested as deep as wanted; adjacent runs of
    // one size are merged and empty ones dropped. An opening tag without its closing tag, a
    // closing tag without an opening one, a size that is not a positive number and any other
    // tag are kept as the plain text they are.
    static std::vector<TextRun> ParseRichText(std::string_view text, float baseFontSize);

    // Shows a fixed text of the game in the player's language: `text` becomes the translation
    // of `japanese` (Engine::I18n::Tr) with its `{0}`, `{1}`... replaced by `values`, and
    // RetranslateAll shows it again after a change of language, until `text` is set to
    // something else.
    void SetSourceText(std::string japanese, std::vector<std::string> values = {});
    // The Japanese this label translates; empty when its text is set as it stands.
    const std::string& GetSourceText() const { return sourceText; }
    // Every label of the scene, active or not, that shows a source text: shown in the language
    // now chosen. Labels whose text was set by hand since are left as they are.
    static void RetranslateAll(Scene& scene);

private:
    void Retranslate();

    std::string sourceText;
    std::vector<std::string> sourceValues;
    // What SetSourceText last put in `text`: a different text means someone set it since.
    std::string shownTranslation;
};

// Delivers the pointer to the UI once per frame. One per scene, created before the screens so
// that its frame hook runs first and presses reach buttons in the frame they happen.
class EventSystem final : public Component {
public:
    void OnUpdate() override;

    // The topmost raycast target (an enabled Image or Label with raycastTarget set, not under a
    // group that lets presses through) whose rectangle holds a screen point, or nothing.
    static Component* Raycast(Scene& scene, glm::vec2 screenPoint);
    // The same, when the topmost target is an image; nothing when it is a label.
    static Image* HitTest(Scene& scene, glm::vec2 screenPoint);
    // Whether this frame's press landed on the UI (the 3D table then ignores it). A press on a
    // button that is not interactable still lands on the UI.
    bool IsPointerOverUI() const { return pointerOverUI; }

private:
    void SetHovered(Button* button);
    void Release(Button& button, bool clickIfOver, glm::vec2 screenPoint);

    WeakRef<Button> pressedButton;
    WeakRef<Button> hoveredButton;
    bool pointerOverUI = false;
};

} // namespace Engine::UI
