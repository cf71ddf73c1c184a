/*
 * Places canvas objects on the screen, splits label text into sized runs, and turns pointer input
 * into button events. A component's pose goes through Canvas::GetCanvasMatrix into canvas units
 * (origin at the centre, y up), then through CanvasToScreen into pixels (y down). Panel group
 * state is gathered from the ancestors and handed down the branch by VisitInDrawOrder, which
 * Raycast uses to find the topmost target. EventSystem::OnUpdate resolves that target to a Button
 * and sets its hovered and pressed flags; Button::GetState derives the state from them, and
 * Button::OnUpdate fades the tint towards that state's colour.
 */
#include "engine/ui/UI.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/i18n/I18n.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Engine::UI {
namespace {

// The canvas lies in the play area, the portrait part of a window of any shape.
struct CanvasArea {
    glm::vec2 offset;
    glm::vec2 size;
};

// The size is held to at least one pixel per axis: the scale factor is derived from it and
// ScreenToCanvas divides by that, so an area of zero size must not get through.
CanvasArea PlayArea() {
    const PixelArea area = GetRuntime().GetDevice().GetPlayArea();
    return {glm::vec2(area.offset), glm::max(glm::vec2(area.size), glm::vec2(1.0f))};
}

// The nearest enabled button on the object or above it, within its canvas: a press on a
// button's label or icon belongs to the button.
Button* FindButton(GameObject* object) {
    for (; object; object = object->GetParent()) {
        // A disabled button does not end the walk, so an enabled one further up takes the press. A
        // button that is enabled but not interactable is still returned; callers ask
        // IsInteractable themselves.
        if (auto* button = object->GetComponent<Button>(); button && button->IsActiveAndEnabled()) {
            return button;
        }
        // Tested after the button, so a button on the canvas object itself is still found.
        if (object->GetComponent<Canvas>()) {
            break;
        }
    }
    return nullptr;
}

// A rectangle of `size` canvas units centred on a component's pose, on the screen.
std::pair<glm::vec2, glm::vec2> ScreenRectOf(const Component& component, glm::vec2 size) {
    const Canvas* canvas = Canvas::Of(component.GetGameObject());
    if (!canvas) {
        return {glm::vec2(0.0f), glm::vec2(0.0f)};
    }
    const glm::mat4 m = canvas->GetCanvasMatrix(component.GetTransform());
    // The y flip puts the lower corner at the larger screen y, so min and max restore the order.
    // With size (100, 40) at the canvas origin, scale 2 and the centre at (500, 500), a is (400,
    // 540) and b is (600, 460), giving (400, 460) to (600, 540).
    const glm::vec2 a = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(-size * 0.5f, 0.0f, 1.0f)));
    const glm::vec2 b = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(size * 0.5f, 0.0f, 1.0f)));
    return {glm::min(a, b), glm::max(a, b)};
}

bool RectContains(const std::pair<glm::vec2, glm::vec2>& rect, glm::vec2 point) {
    return point.x >= rect.first.x && point.x <= rect.second.x && point.y >= rect.first.y && point.y <= rect.second.y;
}

// What the enabled groups on one object make of the state coming down from above.
void ApplyGroups(const GameObject& object, float& alpha, bool& blocksRaycasts, bool& interactable) {
    for (const auto& component : object.GetComponents()) {
        const auto* group = dynamic_cast<const PanelGroup*>(component.get());
        if (!group || !group->IsEnabled() || group->IsDestroyed()) {
            continue;
        }
        // Alphas multiply (0.5 inside 0.5 gives 0.25) and the flags are ANDed, so an inner group
        // can restrict further but never undo what an outer one has set. The clamp keeps a group
        // from making its content more opaque than its parent.
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        blocksRaycasts = blocksRaycasts && group->blocksRaycasts;
        interactable = interactable && group->interactable;
    }
}

struct GroupState {
    float alpha = 1.0f;
    bool blocksRaycasts = true;
    bool interactable = true;
};

// Climbs from the object to the root, past any canvas on the way. Going upwards gives the same
// result as going down, because the order of the products and ANDs does not matter.
GroupState GroupStateOf(const GameObject& object) {
    GroupState state;
    for (const GameObject* o = &object; o; o = o->GetParent()) {
        ApplyGroups(*o, state.alpha, state.blocksRaycasts, state.interactable);
    }
    return state;
}

// `state` is taken by value, so a group changes its own branch and leaves its siblings alone.
void VisitBranch(GameObject& object, Canvas& canvas, GroupState state, bool isRoot,
                 const std::function<void(const UiNode&)>& visit) {
    if (!object.IsActiveSelf() || (!isRoot && object.GetComponent<Canvas>())) {
        // Inactive branches are hidden; a nested canvas has its own turn.
        return;
    }
    // The root's groups are already in the state from GroupStateOf; applying them again would turn
    // an alpha of 0.5 into 0.25.
    if (!isRoot) {
        ApplyGroups(object, state.alpha, state.blocksRaycasts, state.interactable);
    }
    // Parents come before their children and siblings in child order, so a later visit lies on top
    // of an earlier one.
    visit(UiNode{object, canvas, state.alpha, state.blocksRaycasts, state.interactable});
    for (const auto& child : object.GetChildren()) {
        VisitBranch(*child, canvas, state, false, visit);
    }
}

// ---- rich text ----------------------------------------------------------------------------

struct Token {
    enum class Kind { Text, Open, Close } kind;
    // A view into the string being parsed, which must outlive the token.
    std::string_view text;
    float size = 0.0f;
    // Paired with its opening or closing tag; an unpaired tag reads as text.
    bool paired = false;
};

// "N>" with N digits and an optional fraction, positive; the length up to and including '>'.
std::optional<std::pair<float, std::size_t>> ParseSizeValue(std::string_view rest) {
    std::size_t i = 0;
    // Moves i past a run of digits and fails if there were none, so both ".5>" and "36.>" are
    // refused.
    auto digits = [&] {
        const std::size_t start = i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    if (!digits()) {
        return std::nullopt;
    }
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        if (!digits()) {
            return std::nullopt;
        }
    }
    if (i >= rest.size() || rest[i] != '>') {
        return std::nullopt;
    }
    float value = 0.0f;
    // Parses just the characters checked above and must consume them all. "36.5>abc" gives 36.5
    // and length 5; zero, or a number too large for a float, gives nothing, and the tag then stays
    // text.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + i, value);
    if (error != std::errc() || end != rest.data() + i || !std::isfinite(value) || value <= 0.0f) {
        return std::nullopt;
    }
    return std::pair{value, i + 1};
}

std::vector<Token> Tokenise(std::string_view text) {
    constexpr std::string_view OpenPrefix = "<size=";
    constexpr std::string_view CloseTag = "</size>";
    std::vector<Token> tokens;
    std::size_t textStart = 0;
    // Emits the text gathered since the last tag, if there is any. It does not move textStart; the
    // caller sets that to just past the tag.
    auto flushText = [&](std::size_t end) {
        if (end > textStart) {
            tokens.push_back({Token::Kind::Text, text.substr(textStart, end - textStart)});
        }
    };
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(CloseTag)) {
            flushText(i);
            tokens.push_back({Token::Kind::Close, rest.substr(0, CloseTag.size())});
            i += CloseTag.size();
            textStart = i;
        } else if (rest.starts_with(OpenPrefix)) {
            if (const auto value = ParseSizeValue(rest.substr(OpenPrefix.size()))) {
                flushText(i);
                const std::size_t length = OpenPrefix.size() + value->second;
                tokens.push_back({Token::Kind::Open, rest.substr(0, length), value->first});
                i += length;
                textStart = i;
            } else {
                // Not a valid tag: step over the '<' but leave textStart, so the characters stay
                // part of the surrounding text.
                ++i;
            }
        } else {
            ++i;
        }
    }
    flushText(text.size());
    return tokens;
}

void AppendRun(std::vector<TextRun>& runs, std::string_view text, float size) {
    if (text.empty()) {
        return;
    }
    // Neighbouring pieces of one size become one run, so an unpaired tag does not split the text
    // around it. Exact comparison works because sizes are copied around, never recalculated.
    if (!runs.empty() && runs.back().fontSize == size) {
        runs.back().text.append(text);
    } else {
        runs.push_back({std::string(text), size});
    }
}

} // namespace

// ---- canvas and groups --------------------------------------------------------------------

float Canvas::GetScaleFactor() const {
    const glm::vec2 area = PlayArea().size;
    // The smaller ratio, so the whole reference area fits: an area 2 times as wide and 1.5 times
    // as high as the reference gives 1.5.
    return std::min(area.x / ReferenceSize.x, area.y / ReferenceSize.y);
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 canvasPoint) const {
    const CanvasArea area = PlayArea();
    const float scale = GetScaleFactor();
    const glm::vec2 centre = area.offset + area.size * 0.5f;
    return {centre.x + canvasPoint.x * scale, centre.y - canvasPoint.y * scale};
}

// The inverse of CanvasToScreen; the two must change together. With the centre at (500, 500) and
// scale 2, canvas (10, 20) maps to screen (520, 460) and back.
glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screenPoint) const {
    const CanvasArea area = PlayArea();
    const float scale = GetScaleFactor();
    const glm::vec2 centre = area.offset + area.size * 0.5f;
    return {(screenPoint.x - centre.x) / scale, (centre.y - screenPoint.y) / scale};
}

glm::mat4 Canvas::GetCanvasMatrix(const Transform& pose) const {
    glm::mat4 m = pose.GetLocalMatrix();
    // Each parent is multiplied on the left, so the child's transform applies first. For a pose
    // below the canvas the walk stops short of the canvas object, whose own transform therefore
    // has no effect on the layout.
    for (const Transform* p = pose.GetParent(); p && &p->GetGameObject() != &GetGameObject(); p = p->GetParent()) {
        m = p->GetLocalMatrix() * m;
    }
    return m;
}

// The nearest canvas, starting with the object itself and whether or not it is enabled.
Canvas* Canvas::Of(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->GetParent()) {
        if (auto* canvas = o->GetComponent<Canvas>()) {
            return canvas;
        }
    }
    return nullptr;
}

void Canvas::VisitInDrawOrder(Scene& scene, const std::function<void(const UiNode& node)>& visit) {
    for (Canvas* canvas : scene.FindComponents<Canvas>()) {
        if (canvas->IsEnabled()) {
            // Each canvas is walked as a whole before the next, so the order of FindComponents
            // decides which canvas lies on top. Groups above the canvas object count through the
            // starting state.
            VisitBranch(canvas->GetGameObject(), *canvas, GroupStateOf(canvas->GetGameObject()), true, visit);
        }
    }
}

float PanelGroup::EffectiveAlpha(const GameObject& object) {
    return GroupStateOf(object).alpha;
}

bool PanelGroup::AllowsInteraction(const GameObject& object) {
    return GroupStateOf(object).interactable;
}

bool PanelGroup::AllowsRaycast(const GameObject& object) {
    return GroupStateOf(object).blocksRaycasts;
}

// ---- images and labels --------------------------------------------------------------------

std::pair<glm::vec2, glm::vec2> Image::GetScreenRect() const {
    return ScreenRectOf(*this, size);
}

bool Image::ContainsScreenPoint(glm::vec2 screenPoint) const {
    return RectContains(GetScreenRect(), screenPoint);
}

std::pair<glm::vec2, glm::vec2> Label::GetScreenRect() const {
    return ScreenRectOf(*this, size);
}

glm::vec2 Label::GetTextBlockTopLeft(glm::vec2 extent) const {
    const glm::vec2 half = size * 0.5f;
    // Anchors run upper-left to lower-right, three to a row.
    const int anchor = static_cast<int>(alignment);
    // Example: anchor 5 is column 2, row 1 (middle right). In a 200 x 100 label, a text block of
    // 80 x 20 gets left = 100 - 80 = 20 and top = 20 / 2 = 10.
    const int column = anchor % 3;
    const int row = anchor / 3;
    const float left = column == 0 ? -half.x : (column == 1 ? -extent.x * 0.5f : half.x - extent.x);
    const float top = row == 0 ? half.y : (row == 1 ? extent.y * 0.5f : -half.y + extent.y);
    return {left, top};
}

std::pair<glm::vec2, glm::vec2> Label::GetTextScreenRect(glm::vec2 extent) const {
    const Canvas* canvas = Canvas::Of(GetGameObject());
    if (!canvas) {
        return {glm::vec2(0.0f), glm::vec2(0.0f)};
    }
    const glm::vec2 topLeft = GetTextBlockTopLeft(extent);
    const glm::mat4 m = canvas->GetCanvasMatrix(GetTransform());
    const glm::vec2 a = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(topLeft, 0.0f, 1.0f)));
    // Canvas y points up, so the block's bottom edge is its top minus the height.
    const glm::vec2 b = canvas->CanvasToScreen(glm::vec2(m * glm::vec4(topLeft + glm::vec2(extent.x, -extent.y), 0.0f, 1.0f)));
    return {glm::min(a, b), glm::max(a, b)};
}

const Image* Label::GetBackdrop() const {
    // Starts at the parent, so an image on the label's own object does not count; one on the
    // canvas object does, as it is tested before the walk stops.
    for (const GameObject* o = GetGameObject().GetParent(); o; o = o->GetParent()) {
        if (const auto* image = o->GetComponent<Image>()) {
            return image;
        }
        if (o->GetComponent<Canvas>()) {
            break;
        }
    }
    return nullptr;
}

bool Label::ContainsScreenPoint(glm::vec2 screenPoint) const {
    return RectContains(GetScreenRect(), screenPoint);
}

void Label::SetSourceText(std::string japanese, std::vector<std::string> values) {
    sourceText = std::move(japanese);
    sourceValues = std::move(values);
    // Both are cleared so that they compare equal; otherwise Retranslate would take the old text
    // for a direct change and drop the new source.
    shownTranslation.clear();
    text.clear();
    Retranslate();
}

void Label::Retranslate() {
    if (sourceText.empty()) {
        return;
    }
    // The text is no longer what was last put there, so it was set directly. It is kept, and the
    // label forgets its source and stays out of later language changes until SetSourceText is
    // called again.
    if (text != shownTranslation) {
        sourceText.clear();
        sourceValues.clear();
        shownTranslation.clear();
        return;
    }
    shownTranslation = sourceValues.empty() ? I18n::Tr(sourceText) : I18n::detail::Format(I18n::Tr(sourceText), sourceValues);
    text = shownTranslation;
}

void Label::RetranslateAll(Scene& scene) {
    // Visits inactive objects as well, so hidden labels already have the new language when they
    // are shown. A std::function lets the lambda call itself.
    std::function<void(GameObject&)> visit = [&](GameObject& object) {
        for (const auto& component : object.GetComponents()) {
            if (auto* label = dynamic_cast<Label*>(component.get())) {
                label->Retranslate();
            }
        }
        for (const auto& child : object.GetChildren()) {
            visit(*child);
        }
    };
    for (const auto& root : scene.GetRoots()) {
        visit(*root);
    }
}

std::vector<TextRun> Label::GetRuns() const {
    if (!richText) {
        std::vector<TextRun> runs;
        AppendRun(runs, text, fontSize);
        return runs;
    }
    return ParseRichText(text, fontSize);
}

// Paired size tags are gone from the result; with rich text off, or for unpaired tags, they remain
// as characters.
std::string Label::GetPlainText() const {
    std::string plain;
    for (const TextRun& run : GetRuns()) {
        plain += run.text;
    }
    return plain;
}

std::vector<TextRun> Label::ParseRichText(std::string_view text, float baseFontSize) {
    std::vector<Token> tokens = Tokenise(text);
    // Pair the tags innermost first; whatever is left unpaired is text.
    std::vector<std::size_t> open;
    // A closing tag takes the latest open one. In "<size=30><size=40>x</size>" it pairs with 40,
    // so "<size=30>" is shown as text in the base size and x has size 40.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Kind::Open) {
            open.push_back(i);
        } else if (tokens[i].kind == Token::Kind::Close && !open.empty()) {
            tokens[open.back()].paired = true;
            tokens[i].paired = true;
            open.pop_back();
        }
    }
    std::vector<TextRun> runs;
    // The base size stays at the bottom. Only paired tags push or pop, and an opening tag precedes
    // its closing one, so back() is always valid. With base 20, "a<size=30>b</size>c" gives runs
    // of 20, 30 and 20.
    std::vector<float> sizes{baseFontSize};
    for (const Token& token : tokens) {
        if (token.kind == Token::Kind::Text || !token.paired) {
            AppendRun(runs, token.text, sizes.back());
        } else if (token.kind == Token::Kind::Open) {
            sizes.push_back(token.size);
        } else {
            sizes.pop_back();
        }
    }
    return runs;
}

// ---- buttons ------------------------------------------------------------------------------

bool Button::IsInteractable() const {
    return interactable && PanelGroup::AllowsInteraction(GetGameObject());
}

SelectionState Button::GetState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    // Pressed shows only while the pointer is over the button. Dragging off shows Normal with the
    // press still held, and dragging back shows Pressed again.
    if (hovered) {
        return pressed ? SelectionState::Pressed : SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

glm::vec4 Button::GetStateColor(SelectionState state) const {
    glm::vec4 colour = colors.normalColor;
    switch (state) {
    case SelectionState::Normal:
        break;
    case SelectionState::Highlighted:
        colour = colors.highlightedColor;
        break;
    case SelectionState::Pressed:
        colour = colors.pressedColor;
        break;
    case SelectionState::Disabled:
        colour = colors.disabledColor;
        break;
    }
    // Scales alpha along with the colour.
    return colour * colors.colorMultiplier;
}

Image* Button::GetTargetImage() const {
    return targetGraphic ? targetGraphic : GetGameObject().GetComponent<Image>();
}

void Button::OnEnable() {
    // Starts at the current state's colour without a fade; setting fadeTo too keeps the next
    // OnUpdate from seeing a change.
    currentTint = fadeFrom = fadeTo = GetStateColor(GetState());
    fadeElapsed = 0.0f;
}

void Button::OnDisable() {
    // The pointer's state is stale once the button comes back; a release still reaches it.
    hovered = false;
    pressed = false;
}

void Button::OnUpdate() {
    const glm::vec4 target = GetStateColor(GetState());
    if (target != fadeTo) {
        // A new fade starts from the tint on show, so a change halfway through another fade does
        // not jump.
        fadeFrom = currentTint;
        fadeTo = target;
        fadeElapsed = 0.0f;
    }
    fadeElapsed += GetTime().GetDeltaTime();
    // A duration of zero or less switches at once and avoids the division. With a duration of 0.2,
    // 0.05 seconds in gives t = 0.25.
    const float t = colors.fadeDuration > 0.0f ? std::min(fadeElapsed / colors.fadeDuration, 1.0f) : 1.0f;
    currentTint = t >= 1.0f ? fadeTo : glm::mix(fadeFrom, fadeTo, t);
}

// ---- pointer dispatch ---------------------------------------------------------------------

Component* EventSystem::Raycast(Scene& scene, glm::vec2 screenPoint) {
    // The last target drawn under the point is the one on top.
    Component* top = nullptr;
    Canvas::VisitInDrawOrder(scene, [&](const UiNode& node) {
        // Skips this object's components only, but its children inherit the blocked state and are
        // skipped in turn.
        if (!node.blocksRaycasts) {
            return;
        }
        for (const auto& component : node.object.GetComponents()) {
            if (!component->IsEnabled() || component->IsDestroyed()) {
                continue;
            }
            if (auto* image = dynamic_cast<Image*>(component.get())) {
                if (image->raycastTarget && image->ContainsScreenPoint(screenPoint)) {
                    top = image;
                }
            } else if (auto* label = dynamic_cast<Label*>(component.get())) {
                if (label->raycastTarget && label->ContainsScreenPoint(screenPoint)) {
                    top = label;
                }
            }
        }
    });
    return top;
}

Image* EventSystem::HitTest(Scene& scene, glm::vec2 screenPoint) {
    // Looks at the topmost target alone: a label on top gives null, even with an image beneath it.
    return dynamic_cast<Image*>(Raycast(scene, screenPoint));
}

void EventSystem::SetHovered(Button* button) {
    Button* previous = hoveredButton.Get();
    if (previous == button) {
        return;
    }
    if (previous) {
        previous->hovered = false;
    }
    if (button) {
        button->hovered = true;
    }
    hoveredButton = button;
}

// Ends a press. OnPointerUp fires in every case; OnClick follows only if `clickIfOver` is set and
// the button can still take it.
void EventSystem::Release(Button& button, bool clickIfOver, glm::vec2 screenPoint) {
    // The press is cleared before the callbacks run, so they already see the button as released.
    pressedButton.Reset();
    button.pressed = false;
    button.OnPointerUp.OnNext();
    // Checked after OnPointerUp, whose subscribers may have disabled or destroyed the button.
    if (!clickIfOver || button.IsDestroyed() || !button.IsActiveAndEnabled() || !button.IsInteractable()) {
        return;
    }
    // Looked up again: what the press set off may have moved or hidden things.
    Component* under = Raycast(GetGameObject().GetScene(), screenPoint);
    // The click needs the pointer over the same button, by way of its label or icon too; a release
    // after dragging off it is no click.
    if (under && FindButton(&under->GetGameObject()) == &button) {
        button.OnClick.OnNext();
    }
}

void EventSystem::OnUpdate() {
    Input& input = GetRuntime().GetInput();
    Scene& scene = GetGameObject().GetScene();
    const glm::vec2 point = input.GetPointerPosition();
    Component* under = Raycast(scene, point);
    Button* button = under ? FindButton(&under->GetGameObject()) : nullptr;
    // Follows the pointer every frame, also for a button that is not interactable; GetState puts
    // Disabled before the hover.
    SetHovered(button);

    pointerOverUI = false;
    if (input.GetPointerDown()) {
        // Whatever catches the press keeps it from the table, a button that ignores it too.
        pointerOverUI = under != nullptr;
        if (Button* stale = pressedButton.Get()) {
            // A release we never saw: let it go without a click.
            Release(*stale, false, point);
        }
        // The press is recorded before OnPointerDown runs. As the release is handled further down,
        // a press and release within one frame still give down, up and click in that order.
        if (button && button->IsInteractable()) {
            pressedButton = button;
            button->pressed = true;
            button->OnPointerDown.OnNext();
        }
    }
    if (input.GetPointerUp()) {
        if (Button* pressed = pressedButton.Get()) {
            Release(*pressed, true, point);
        }
        pressedButton.Reset();
    }
}

} // namespace Engine::UI
