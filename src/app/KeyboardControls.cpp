#include "app/KeyboardControls.h"

#include "app/KeyboardOverlay.h"
#include "app/SceneQuery.h"
#include "app/ads/HouseAdView.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/UI.h"
#include "game/Dialog/DialogPresenter.h"
#include "game/Select/PausePanel.h"
#include "game/Select/SelectPresenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Index of this file
// [SECTION] What a press can reach
// [SECTION] The focus
// [SECTION] Keys

namespace App {
namespace {

// [SECTION] What a press can reach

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

// Every reachable button of the scene.
std::vector<Engine::UI::Button*> ReachableButtons(Engine::Scene& scene) {
    std::vector<Engine::UI::Button*> reachable;
    for (Engine::Component* component : scene.GetLiveComponents()) {
        auto* button = dynamic_cast<Engine::UI::Button*>(component);
        if (button && ReachablePoint(scene, *button)) {
            reachable.push_back(button);
        }
    }
    return reachable;
}

// The first name of the list that a reachable button bears.
Engine::UI::Button* FindNamed(Engine::Scene& scene, std::span<const std::string_view> names,
                              std::string_view except = {}) {
    const std::vector<Engine::UI::Button*> reachable = ReachableButtons(scene);
    for (std::string_view name : names) {
        if (name == except) {
            continue;
        }
        for (Engine::UI::Button* button : reachable) {
            if (button->GetName() == name) {
                return button;
            }
        }
    }
    return nullptr;
}

// The rectangle a button shows on the screen: its tinted image's, else its own label's.
std::optional<std::pair<glm::vec2, glm::vec2>> ButtonRect(const Engine::UI::Button& button) {
    if (const Engine::UI::Image* image = button.GetTargetImage()) {
        return image->GetScreenRect();
    }
    if (const auto* label = button.GetGameObject().GetComponent<Engine::UI::Label>()) {
        return label->GetScreenRect();
    }
    return std::nullopt;
}

// The cards a tap could answer with now: an odd-card stage waiting for its answer, the card
// shown, and nothing of the UI over its centre.
void AddCards(Engine::Scene& scene, std::vector<KeyboardControls::Focusable>& focusables) {
    const auto* select = FindAnyComponent<Select::SelectPresenter>(scene);
    if (!select || !select->GetGameObject().IsActiveInHierarchy() || !select->IsGameStart() || select->GetStageType() != 0) {
        return;
    }
    for (const CardInfo& card : ReadCards(scene)) {
        if (!card.isActive || !card.at || card.face == -1) {
            continue;
        }
        if (Engine::UI::EventSystem::Raycast(scene, *card.at) != nullptr || HitAt(scene, *card.at) != card.object) {
            continue;
        }
        if (!card.rect) {
            continue;
        }
        focusables.push_back({card.object, PathOf(*card.object), *card.at, *card.rect, true});
    }
}

// Reading order: rows from the top, each from the left. Two things whose centres lie within
// half the smaller one's height are one row.
void SortInReadingOrder(std::vector<KeyboardControls::Focusable>& focusables) {
    std::stable_sort(focusables.begin(), focusables.end(),
                     [](const KeyboardControls::Focusable& a, const KeyboardControls::Focusable& b) {
                         const float rowTolerance =
                             0.5f * std::min(a.rect.second.y - a.rect.first.y, b.rect.second.y - b.rect.first.y);
                         if (std::abs(a.at.y - b.at.y) > std::max(rowTolerance, 1.0f)) {
                             return a.at.y < b.at.y;
                         }
                         return a.at.x < b.at.x;
                     });
}

const KeyboardControls::Focusable* FindByPath(const std::vector<KeyboardControls::Focusable>& focusables,
                                              const std::string& path) {
    for (const KeyboardControls::Focusable& focusable : focusables) {
        if (focusable.path == path) {
            return &focusable;
        }
    }
    return nullptr;
}

} // namespace

std::vector<KeyboardControls::Focusable> KeyboardControls::FindFocusables(Engine::Scene& scene) {
    std::vector<Focusable> focusables;
    AddCards(scene, focusables);
    for (Engine::UI::Button* button : ReachableButtons(scene)) {
        const std::optional<glm::vec2> at = ReachablePoint(scene, *button);
        const auto rect = ButtonRect(*button);
        if (at && rect) {
            focusables.push_back({&button->GetGameObject(), PathOf(button->GetGameObject()), *at, *rect, false});
        }
    }
    SortInReadingOrder(focusables);
    return focusables;
}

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

// [SECTION] The focus

std::string KeyboardControls::DefaultFocus(Engine::Scene& scene, const std::vector<Focusable>& focusables) {
    if (const Engine::UI::Button* forward = FindForwardButton(scene)) {
        if (const Focusable* found = FindByPath(focusables, PathOf(forward->GetGameObject()))) {
            return found->path;
        }
    }
    return focusables.empty() ? std::string() : focusables.front().path;
}

void KeyboardControls::MoveFocus(Engine::Scene& scene, Move move) {
    const std::vector<Focusable> focusables = FindFocusables(scene);
    const Focusable* current = FindByPath(focusables, focusPath);
    // The first key shows where the focus is, and moves it no further.
    if (!focusShown || !current) {
        focusShown = true;
        focusPath = DefaultFocus(scene, focusables);
        return;
    }
    if (move == Move::Next || move == Move::Previous) {
        const auto index = static_cast<std::ptrdiff_t>(current - focusables.data());
        const auto count = static_cast<std::ptrdiff_t>(focusables.size());
        const std::ptrdiff_t next = (index + (move == Move::Next ? 1 : count - 1)) % count;
        focusPath = focusables[static_cast<std::size_t>(next)].path;
        return;
    }
    const glm::vec2 direction = move == Move::Left    ? glm::vec2(-1.0f, 0.0f)
                                : move == Move::Right ? glm::vec2(1.0f, 0.0f)
                                : move == Move::Up    ? glm::vec2(0.0f, -1.0f)
                                                      : glm::vec2(0.0f, 1.0f);
    // The nearest thing that way, a step to the side counting double: Down from a card goes to
    // the one below rather than to a nearer one across the row.
    const Focusable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Focusable& candidate : focusables) {
        const glm::vec2 offset = candidate.at - current->at;
        const float along = glm::dot(offset, direction);
        if (&candidate == current || along < 1.0f) {
            continue;
        }
        const float across = std::abs(offset.x * direction.y - offset.y * direction.x);
        const float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = &candidate;
        }
    }
    if (best) {
        focusPath = best->path;
    }
}

void KeyboardControls::AfterStep(Engine::Scene& scene) {
    auto* ring = FindAnyComponent<FocusRing>(scene);
    if (!focusShown) {
        if (ring && ring->IsShown()) {
            ring->Hide();
        }
        return;
    }
    const std::vector<Focusable> focusables = FindFocusables(scene);
    const Focusable* current = FindByPath(focusables, focusPath);
    if (!current) {
        // What had the focus went with its screen, or under a panel: back to where it was
        // before that panel came, else the screen's first choice.
        if (!focusPath.empty()) {
            earlier.push_back(focusPath);
            if (earlier.size() > MaxEarlier) {
                earlier.erase(earlier.begin());
            }
        }
        focusPath.clear();
        for (auto back = earlier.rbegin(); back != earlier.rend(); ++back) {
            if (FindByPath(focusables, *back)) {
                focusPath = *back;
                earlier.erase(std::next(back).base());
                break;
            }
        }
        if (focusPath.empty()) {
            focusPath = DefaultFocus(scene, focusables);
        }
        current = FindByPath(focusables, focusPath);
    }
    if (!ring) {
        return;
    }
    if (current) {
        ring->Show(current->path, current->rect);
    } else if (ring->IsShown()) {
        ring->Hide();
    }
}

// [SECTION] Keys

void KeyboardControls::TapAt(glm::vec2 point, Engine::Input& input) {
    input.SetPointerPosition(point);
    input.PressPointer();
    releasePending = true;
}

void KeyboardControls::TapOn(const Engine::UI::Button* button, Engine::Input& input) {
    if (!button) {
        return;
    }
    if (const Engine::Result<glm::vec2> point = PressPoint(button->GetGameObject()); point.IsOk()) {
        TapAt(point.Value(), input);
    }
}

// The how-to panel's line of the keys that play, once the player has used a key or a
// controller, for the one they used last.
void KeyboardControls::ShowHowToKeys(Engine::Scene& scene, bool pad) {
    Engine::GameObject* hint = FindObject(scene, "howToDialog/keysHint");
    auto* label = hint ? hint->GetComponent<Engine::UI::Label>() : nullptr;
    if (!label) {
        return;
    }
    const std::string wanted = pad ? "十字キーでえらんでAで決定、Startで一時停止" : "矢印でえらんでEnterで決定、Pで一時停止";
    if (label->GetSourceText() != wanted || !hint->IsActiveSelf()) {
        label->SetSourceText(wanted);
        hint->SetActive(true);
    }
}

void KeyboardControls::HandleSystemKeys(Engine::Scene& scene, const Engine::Input& input) {
    using Engine::Key;
    if (input.GetKeyDownWith(Key::Q, Key::Ctrl) && actions.quit) {
        actions.quit();
    }
    if (input.GetKeyDown(Key::F11) && actions.toggleFullscreen) {
        actions.toggleFullscreen();
    }
    if (input.GetKeyDown(Key::F12) && actions.screenshot) {
        actions.screenshot();
    }
    auto* help = FindAnyComponent<HelpPanel>(scene);
    auto* pause = FindAnyComponent<Select::PausePanel>(scene);
    const bool helpKey = (input.GetKeyDown(Key::F1) && !input.GetKeyDownWith(Key::F1, Key::Shift)) || input.GetKeyDown(Key::PadBack);
    if (help && helpKey) {
        if (help->IsOpen()) {
            help->Close();
        } else {
            // A stage stops while the player reads: the clock is held and the table covered.
            if (pause) {
                pause->Pause();
            }
            help->Open();
        }
    }
    const bool pauseKey = input.GetKeyDown(Key::P) || input.GetKeyDown(Key::Pause) || input.GetKeyDown(Key::PadStart);
    if (pause && pauseKey && !(help && help->IsOpen())) {
        pause->Toggle();
    }
}

void KeyboardControls::BeforeStep(Engine::Scene& scene, Engine::Input& input) {
    using Engine::Key;
    if (std::exchange(releasePending, false)) {
        input.ReleasePointer();
    }
    // A person's pointer (not a script's or the bot's tap) hides the focus.
    if (input.GetPointerDown() && !taps.IsPlayingTap()) {
        focusShown = false;
    }
    if (!input.AnyKeyDown()) {
        return;
    }
    ShowHowToKeys(scene, input.WasPadUsedLast());
    HandleSystemKeys(scene, input);

    if (input.GetKeyDown(Key::Escape) || input.GetKeyDown(Key::PadB)) {
        auto* help = FindAnyComponent<HelpPanel>(scene);
        auto* pause = FindAnyComponent<Select::PausePanel>(scene);
        const auto* adverts = FindAnyComponent<HouseAdView>(scene);
        if (help && help->IsOpen()) {
            help->Close();
        } else if (adverts && adverts->IsFullScreenShown()) {
            // The advert covers the game: the key is its close, or nothing while it has none
            // (a rewarded video counting down), never the pause or the dialog it hides.
            TapOn(FindCloseButton(scene), input);
        } else if (pause && pause->IsPaused()) {
            pause->Resume();
        } else if (auto* dialog = FindAnyComponent<Dialog::DialogPresenter>(scene); dialog && dialog->Dismiss()) {
            // The continue panel's "no" starts the run over: a key that backs out must not
            // throw a run away, so it closes the panel and leaves the run as it is.
        } else {
            TapOn(FindCloseButton(scene), input);
        }
    }

    const std::array<std::pair<std::array<Key, 2>, Move>, 4> arrows{{{{Key::Left, Key::PadLeft}, Move::Left},
                                                                     {{Key::Right, Key::PadRight}, Move::Right},
                                                                     {{Key::Up, Key::PadUp}, Move::Up},
                                                                     {{Key::Down, Key::PadDown}, Move::Down}}};
    for (const auto& [keys, move] : arrows) {
        if (input.GetKeyDown(keys[0]) || input.GetKeyDown(keys[1])) {
            MoveFocus(scene, move);
        }
    }
    if (input.GetKeyDown(Key::Tab)) {
        MoveFocus(scene, input.GetKeyDownWith(Key::Tab, Key::Shift) ? Move::Previous : Move::Next);
    }

    if (input.GetKeyDown(Key::Enter) || input.GetKeyDown(Key::Space) || input.GetKeyDown(Key::PadA)) {
        const std::vector<Focusable> focusables = focusShown ? FindFocusables(scene) : std::vector<Focusable>{};
        if (const Focusable* focused = FindByPath(focusables, focusPath)) {
            TapAt(focused->at, input);
        } else {
            TapOn(FindForwardButton(scene), input);
        }
        // From now on the player sees where the next press goes.
        focusShown = true;
    }

    constexpr std::array<Key, 4> AnswerKeys{Key::Num1, Key::Num2, Key::Num3, Key::Num4};
    for (std::size_t i = 0; i < AnswerKeys.size(); ++i) {
        if (input.GetKeyDown(AnswerKeys[i])) {
            TapOn(FindAnswerButton(scene, static_cast<int>(i)), input);
        }
    }
    if (input.GetKeyDown(Key::H)) {
        TapOn(FindHistoryButton(scene), input);
    }
}

} // namespace App
