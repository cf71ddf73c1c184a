/*
 * Answers questions about the running scene without changing it: which object a path names, where
 * it lies on the screen, what a screen point hits, and how the stage and its cards stand. Paths
 * are split into parts first, then matched in a depth-first walk from the roots; PathOf goes the
 * other way and numbers siblings by the same count, so the two agree. Screen positions come from
 * the canvas for UI and from the main camera for 3D objects. Values that cannot be worked out come
 * back as empty optionals, null or -1, and PressPoint gives a reason instead.
 */
#include "app/SceneQuery.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/ui/UI.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/History/HistoryPresenter.h"
#include "game/Select/AnswerButton.h"
#include "game/Select/SelectPresenter.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>

namespace App {
namespace {

// Far enough to reach anything on the table from the camera.
constexpr float HitDistance = 1000.0f;

// One part of a path: a name, and which of the siblings of that name when they share it
// ("AnswerButton_Image(Clone)[2]", counted from 0).
struct PathPart {
    // A view into the caller's path text, which must outlive the part.
    std::string_view name;
    std::optional<std::size_t> index;
};

// "Card[2]" becomes the name "Card" with index 2. Brackets that hold no plain number, as in
// "Card[]", "Card[x]" or one too large for the type, are taken as part of the name, so objects
// really named that way can still be found.
std::optional<PathPart> ParsePart(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    const std::size_t open = part.rfind('[');
    // A bracket at the very start would leave no name before it, so "[2]" is a name as a whole.
    if (!part.ends_with(']') || open == std::string_view::npos || open == 0) {
        return PathPart{part, std::nullopt};
    }
    const std::string_view digits = part.substr(open + 1, part.size() - open - 2);
    std::size_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return PathPart{part, std::nullopt};
    }
    return PathPart{part.substr(0, open), index};
}

// One empty part spoils the whole path: "a//b", "/a" and "a/" all give nothing.
std::optional<std::vector<PathPart>> SplitPath(std::string_view path) {
    std::vector<PathPart> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const auto part = ParsePart(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(*part);
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

// The object's place among its siblings of the same name, and how many share it.
std::pair<std::size_t, std::size_t> SiblingIndex(const Engine::GameObject& object) {
    const Engine::GameObject* parent = object.GetParent();
    const auto& siblings = parent ? parent->GetChildren() : object.GetScene().GetRoots();
    std::size_t index = 0;
    std::size_t count = 0;
    for (const auto& sibling : siblings) {
        // The index is taken before the object itself is counted, so it is the number of namesakes
        // ahead of it. Among siblings A, B, A the last one gets index 1 of 2.
        if (sibling.get() == &object) {
            index = count;
        }
        if (sibling->GetName() == object.GetName()) {
            ++count;
        }
    }
    return {index, count};
}

bool Matches(const Engine::GameObject& object, const PathPart& part) {
    // A part without an index accepts whichever sibling bears the name, and the siblings are then
    // not counted.
    return object.GetName() == part.name && (!part.index || SiblingIndex(object).first == *part.index);
}

bool AncestorsMatch(const Engine::GameObject& object, const std::vector<PathPart>& parts) {
    // Greedy from the nearest ancestor outwards: an ordered subsequence of the ancestor chain.
    auto wanted = static_cast<std::ptrdiff_t>(parts.size()) - 2;
    for (const Engine::GameObject* a = object.GetParent(); a && wanted >= 0; a = a->GetParent()) {
        if (Matches(*a, parts[static_cast<std::size_t>(wanted)])) {
            --wanted;
        }
    }
    return wanted < 0;
}

// Walks parents before children and remembers two candidates. An inactive match does not end the
// walk, since an active one may follow; an active match stops it at once. Inactive branches are
// walked too, because firstAny may lie in one.
struct Search {
    const std::vector<PathPart>& parts;
    Engine::GameObject* firstActive = nullptr;
    Engine::GameObject* firstAny = nullptr;

    void Visit(Engine::GameObject& object) {
        if (firstActive) {
            return;
        }
        if (Matches(object, parts.back()) && AncestorsMatch(object, parts)) {
            if (!firstAny) {
                firstAny = &object;
            }
            if (object.IsActiveInHierarchy()) {
                firstActive = &object;
                return;
            }
        }
        for (const auto& child : object.GetChildren()) {
            Visit(*child);
        }
    }
};

glm::vec2 ScreenSize() {
    const glm::ivec2 size = Engine::GetRuntime().GetDevice().GetScreenSize();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

bool IsOnScreen(glm::vec2 point) {
    const glm::vec2 screen = ScreenSize();
    // The far edges are outside: on a screen 1080 wide, x 1079.5 is on it and 1080 is not.
    return point.x >= 0.0f && point.y >= 0.0f && point.x < screen.x && point.y < screen.y;
}

// Gives the upright screen rectangle round the projected collider, so for a tilted card it is
// larger than the card's outline.
std::optional<std::pair<glm::vec2, glm::vec2>> ScreenBoundsOf(const Engine::GameObject& object,
                                                               const Engine::Camera& camera) {
    const auto* box = object.GetComponent<Engine::BoxCollider>();
    if (!box) {
        return std::nullopt;
    }
    const glm::mat4 toWorld = object.GetTransform().GetLocalToWorldMatrix();
    glm::vec2 low(std::numeric_limits<float>::max());
    // lowest, not min: for floats min is the smallest positive value, and negative coordinates
    // would not replace it.
    glm::vec2 high(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the number picks a side on one axis: corner 5, binary 101, is +x, -y, +z.
        // The halves scale the full size from the centre.
        const glm::vec3 sign{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
        const glm::vec3 local = box->GetCenter() + sign * box->GetSize();
        const glm::vec3 seen = camera.WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(local, 1.0f)));
        // A point behind the camera has no usable projection, so a single such corner drops the
        // whole rectangle.
        if (seen.z <= 0.0f) {
            return std::nullopt;
        }
        low = glm::min(low, glm::vec2(seen));
        high = glm::max(high, glm::vec2(seen));
    }
    return std::pair{low, high};
}

// Works back from the sprite on a button to its position in cardSources. The first match wins if
// two sources share a texture.
int FaceOf(const Select::SelectPresenter& presenter, const Select::AnswerButton& button) {
    if (!button.image || !button.image->sprite) {
        return -1;
    }
    const Engine::Sprite& shown = *button.image->sprite;
    for (std::size_t i = 0; i < presenter.cardSources.size(); ++i) {
        const Engine::Sprite& face = presenter.cardSources[i];
        const bool sameTexture = shown.texture && shown.texture == face.texture;
        // Names decide only when neither sprite has a texture; otherwise two different textures
        // with one name would count as the same face.
        const bool sameName = !shown.texture && !face.texture && !shown.name.empty() && shown.name == face.name;
        if (sameTexture || sameName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::optional<glm::vec2> UiCentre(const Engine::GameObject& object) {
    std::optional<std::pair<glm::vec2, glm::vec2>> rect;
    // An object with both an image and a label is measured by its image. Whether it is active
    // plays no part.
    if (const auto* image = object.GetComponent<Engine::UI::Image>()) {
        rect = image->GetScreenRect();
    } else if (const auto* label = object.GetComponent<Engine::UI::Label>()) {
        rect = label->GetScreenRect();
    }
    if (!rect || !Engine::UI::Canvas::Of(object)) {
        return std::nullopt;
    }
    return (rect->first + rect->second) * 0.5f;
}

std::string CheckPath(std::string_view path) {
    if (path.empty()) {
        return "the path is empty";
    }
    // Checks the form alone; a path that passes may still match nothing in the scene.
    if (!SplitPath(path)) {
        return "the path \"" + std::string(path) + "\" has an empty part";
    }
    return "";
}

Engine::GameObject* FindObject(const Engine::Scene& scene, std::string_view path) {
    const std::optional<std::vector<PathPart>> parts = path.empty() ? std::nullopt : SplitPath(path);
    if (!parts) {
        return nullptr;
    }
    // The search keeps a reference to the parts, so they have to stay alive until it is done.
    Search search{*parts};
    for (const auto& root : scene.GetRoots()) {
        search.Visit(*root);
    }
    return search.firstActive ? search.firstActive : search.firstAny;
}

std::string PathOf(const Engine::GameObject& object) {
    std::vector<std::string> names;
    for (const Engine::GameObject* o = &object; o; o = o->GetParent()) {
        const auto [index, count] = SiblingIndex(*o);
        // The index is added just where siblings share the name, which keeps unique names short.
        // Names are gathered from the object upwards and reversed below.
        names.push_back(count > 1 ? o->GetName() + "[" + std::to_string(index) + "]" : o->GetName());
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) {
            path += '/';
        }
        path += *name;
    }
    return path;
}

Engine::Result<glm::vec2> PressPoint(const Engine::GameObject& object) {
    using Point = Engine::Result<glm::vec2>;
    std::optional<glm::vec2> point = UiCentre(object);
    if (!point) {
        // An object on a canvas is not tried through the camera: without an image or label it has
        // no point to press.
        if (Engine::UI::Canvas::Of(object)) {
            return Point::Failure(PathOf(object) + " has no image or label to press");
        }
        const Engine::Camera* camera = Engine::Camera::Main();
        if (!camera) {
            return Point::Failure("there is no main camera to see " + PathOf(object) + " through");
        }
        const glm::vec3 projected = camera->WorldToScreenPoint(object.GetTransform().GetPosition());
        if (projected.z <= 0.0f) {
            return Point::Failure(PathOf(object) + " is behind the camera");
        }
        point = glm::vec2(projected);
    }
    // Being on the screen is all that is checked; something may still cover the point, which HitAt
    // can tell.
    if (!IsOnScreen(*point)) {
        return Point::Failure(PathOf(object) + " lies off the screen, at (" + std::to_string(point->x) + ", " +
                              std::to_string(point->y) + ")");
    }
    return *point;
}

Engine::GameObject* HitAt(Engine::Scene& scene, glm::vec2 screenPoint) {
    // UI is asked first, so an element that takes presses hides the cards behind it. The physics
    // ray is cast when no such element is hit.
    if (Engine::Component* target = Engine::UI::EventSystem::Raycast(scene, screenPoint)) {
        return &target->GetGameObject();
    }
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) {
        return nullptr;
    }
    const auto hit = Engine::GetRuntime().GetPhysics().Raycast(camera->ScreenPointToRay(screenPoint), HitDistance);
    return hit ? hit->gameObject : nullptr;
}

std::optional<StageInfo> ReadStage(const Engine::Scene& scene) {
    // Inactive screens are found too, so a returned stage may be hidden; isShowing tells them
    // apart.
    const auto* presenter = FindAnyComponent<Select::SelectPresenter>(scene);
    if (!presenter) {
        return std::nullopt;
    }
    return ReadStage(*presenter);
}

StageInfo ReadStage(const Select::SelectPresenter& presenterRef) {
    const Select::SelectPresenter* presenter = &presenterRef;
    StageInfo stage;
    stage.isShowing = presenter->GetGameObject().IsActiveInHierarchy();
    stage.number = Common::GlobalParams::StageNumber;
    stage.type = presenter->GetStageType();
    stage.correctSlot = presenter->GetCorrectCardIndex();
    stage.timeLimitSeconds = presenter->GetTimeLimitSeconds();
    // An attempt that has run over reads as 0: a limit of 10 with 10.5 elapsed does not give -0.5.
    stage.timeLeftSeconds = std::max(0.0f, stage.timeLimitSeconds - presenter->GetCurrentTime());
    stage.hiddenFace = stage.type == 1 ? presenter->GetStageType1CorrectCardSource() : -1;
    stage.layout = presenter->GetLayout();
    // Without a button container the other fields are still filled in and the list stays empty.
    if (!presenter->buttonsObject) {
        return stage;
    }
    for (const auto& child : presenter->buttonsObject->GetChildren()) {
        const auto* answer = child->GetComponent<Select::AnswerButton>();
        // The row of the stage before is on its way out at the end of this frame.
        if (!answer || child->IsDestroyPending()) {
            continue;
        }
        AnswerButtonInfo info;
        info.object = child.get();
        info.face = FaceOf(*presenter, *answer);
        // The test for a face of 0 or more matters because -1 stands for unknown on both sides,
        // and two unknowns would otherwise compare equal and mark the button correct.
        info.isCorrect = stage.type == 1 && info.face >= 0 && info.face == stage.hiddenFace;
        info.isActive = child->IsActiveInHierarchy();
        const auto* button = child->GetComponent<Engine::UI::Button>();
        // Needs all three: active in the hierarchy, a Button component, and that button accepting
        // input.
        info.isInteractable = info.isActive && button && button->IsInteractable();
        if (info.isActive) {
            info.at = UiCentre(*child);
        }
        stage.buttons.push_back(info);
    }
    return stage;
}

std::vector<CardInfo> ReadCards(const Engine::Scene& scene) {
    std::vector<CardInfo> cards;
    const auto* table = FindAnyComponent<Common::PolygonObjectManager>(scene);
    if (!table) {
        return cards;
    }
    const std::optional<StageInfo> stage = ReadStage(scene);
    const Engine::Camera* camera = Engine::Camera::Main();
    for (std::size_t slot = 0; slot < table->cards.size(); ++slot) {
        Engine::GameObject* object = table->cards[slot];
        // Empty slots are left out, so a position in the result can differ from the slot number;
        // go by card.slot.
        if (!object) {
            continue;
        }
        CardInfo card;
        card.slot = static_cast<int>(slot);
        card.object = object;
        // The face stays -1 when there is no stage or the table has more slots than the layout's
        // 16.
        card.face = stage && slot < stage->layout.size() ? stage->layout[slot] : -1;
        card.isActive = object->IsActiveInHierarchy();
        if (camera) {
            const glm::vec3 projected = camera->WorldToScreenPoint(object->GetTransform().GetPosition());
            // The centre needs only itself in front of the camera, the rectangle all eight
            // corners, so a card close to the camera can have a point and no rectangle. Without a
            // camera both stay empty.
            if (projected.z > 0.0f) {
                card.at = glm::vec2(projected);
            }
            card.rect = ScreenBoundsOf(*object, *camera);
        }
        cards.push_back(card);
    }
    return cards;
}

} // namespace App
