#include "app/KeyboardControls.h"

#include "app/SceneQuery.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"
#include "game/Dialog/DialogPresenter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace App {
namespace {

// Where a tap on the button would land, when the tap would reach it: the button is active,
// interactable, and nothing else takes presses there first.
std::optional<glm::vec2> ReachablePoint(Engine::Scene& scene, const Engine::UI::Button& button) {
    if (!button.IsActiveAndEnabled() || !button.IsInteractable()) {
        return std::nullopt;
    }
    const Engine::Result<glm::vec2> pressed = PressPoint(button.GetGameObject());
    if (!pressed.IsOk()) {
        return std::nullopt;
    }
    const std::optional<glm::vec2> point = pressed.Value();
    Engine::Component* under = Engine::UI::EventSystem::Raycast(scene, *point);
    // The button's own image or label, or a part of it without a button of its own.
    for (const Engine::GameObject* object = under ? &under->GetGameObject() : nullptr; object;
         object = object->GetParent()) {
        if (const auto* owner = object->GetComponent<Engine::UI::Button>(); owner && owner->IsActiveAndEnabled()) {
            return owner == &button ? point : std::nullopt;
        }
    }
    return std::nullopt;
}

// The first name of the list that a reachable button bears.
Engine::UI::Button* FindNamed(Engine::Scene& scene, std::span<const std::string_view> names,
                              std::string_view except = {}) {
    std::vector<Engine::UI::Button*> reachable;
    for (Engine::Component* component : scene.GetLiveComponents()) {
        auto* button = dynamic_cast<Engine::UI::Button*>(component);
        if (button && button->GetName() != except && ReachablePoint(scene, *button)) {
            reachable.push_back(button);
        }
    }
    for (std::string_view name : names) {
        for (Engine::UI::Button* button : reachable) {
            if (button->GetName() == name) {
                return button;
            }
        }
    }
    return nullptr;
}

} // namespace

Engine::UI::Button* KeyboardControls::FindAnswerButton(Engine::Scene& scene, int index) {
    const std::optional<StageInfo> stage = ReadStage(scene);
    if (!stage || !stage->isShowing || index < 0) {
        return nullptr;
    }
    struct Placed {
        Engine::UI::Button* button;
        glm::vec2 at;
    };
    std::vector<Placed> shown;
    for (const AnswerButtonInfo& info : stage->buttons) {
        auto* button = info.object ? info.object->GetComponent<Engine::UI::Button>() : nullptr;
        // Every button on the screen keeps its key, reachable or not: a covered first button
        // must not hand key 1 to the second.
        if (button && info.at) {
            shown.push_back({button, *info.at});
        }
    }
    // Reading order on the screen: rows from the top, each from the left; a few pixels of
    // difference in height are the same row.
    std::sort(shown.begin(), shown.end(), [](const Placed& a, const Placed& b) {
        if (std::abs(a.at.y - b.at.y) > 4.0f) {
            return a.at.y < b.at.y;
        }
        return a.at.x < b.at.x;
    });
    if (index >= static_cast<int>(shown.size())) {
        return nullptr;
    }
    Engine::UI::Button* button = shown[static_cast<std::size_t>(index)].button;
    return ReachablePoint(scene, *button) ? button : nullptr;
}

Engine::UI::Button* KeyboardControls::FindForwardButton(Engine::Scene& scene) {
    return FindNamed(scene, ForwardButtons);
}

Engine::UI::Button* KeyboardControls::FindCloseButton(Engine::Scene& scene) {
    // The update notice's OK also opens the store: leaving it is a choice a key should not make.
    const auto* dialog = FindAnyComponent<Dialog::DialogPresenter>(scene);
    const bool okDecides = dialog && dialog->GetShowType() == Dialog::Enums::DialogType::AppUpdate;
    return FindNamed(scene, CloseButtons, okDecides ? "okButton" : "");
}

Engine::UI::Button* KeyboardControls::FindHistoryButton(Engine::Scene& scene) {
    return FindNamed(scene, HistoryButtons);
}

void KeyboardControls::BeforeStep(Engine::Scene& scene, const Engine::Input& input) {
    using Engine::Key;
    constexpr std::array<Key, 4> AnswerKeys{Key::Num1, Key::Num2, Key::Num3, Key::Num4};
    for (std::size_t i = 0; i < AnswerKeys.size(); ++i) {
        if (input.GetKeyDown(AnswerKeys[i])) {
            TapOn(FindAnswerButton(scene, static_cast<int>(i)));
        }
    }
    if (input.GetKeyDown(Key::Enter) || input.GetKeyDown(Key::Space)) {
        TapOn(FindForwardButton(scene));
    }
    if (input.GetKeyDown(Key::Escape)) {
        TapOn(FindCloseButton(scene));
    }
    if (input.GetKeyDown(Key::H)) {
        TapOn(FindHistoryButton(scene));
    }
}

void KeyboardControls::TapOn(const Engine::UI::Button* button) {
    if (!button) {
        return;
    }
    if (const Engine::Result<glm::vec2> point = PressPoint(button->GetGameObject()); point.IsOk()) {
        taps.Tap(point.Value());
    }
}

} // namespace App
