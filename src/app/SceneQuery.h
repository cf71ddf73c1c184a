// What the program reads of the running scene, for the automation's scripts and bot and for
// keyboard play alike: objects by the names a script uses, where a press on one lands, what lies
// under a screen point, the play screen's stage and the cards. Reading never changes the scene
// (nothing is created on the way, unlike the game's singleton accessors).
#pragma once

#include "engine/core/Result.h"
#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Select {
class SelectPresenter;
}

namespace App {

// "Ancestor/name": the last part names the object, the parts before it name ancestors from the
// outside in, each somewhere above the next but not necessarily its parent, so that
// "TitlePresenter/startButton" finds the start button wherever the title screen's layout puts
// it. Siblings that share a name are told apart by their place among them, from 0:
// "buttonsObject/AnswerButton_Image(Clone)[2]". The first match active in the hierarchy wins
// (depth first, roots in creation order), else the first match at all; nothing when no object
// matches or the path is malformed.
Engine::GameObject* FindObject(const Engine::Scene& scene, std::string_view path);
// Empty when the path is fine, else what is wrong with it.
std::string CheckPath(std::string_view path);
// Every name from the root down, joined by '/', each with its place where siblings share it:
// a path that FindObject takes back to this very object.
std::string PathOf(const Engine::GameObject& object);

// Live components of T whether or not their objects are active, in creation order.
template <typename T>
T* FindAnyComponent(const Engine::Scene& scene) {
    for (Engine::Component* component : scene.GetLiveComponents()) {
        if (auto* match = dynamic_cast<T*>(component)) {
            return match;
        }
    }
    return nullptr;
}

// The centre of the object's own image or label on the screen; nothing for an object that has
// neither or is on no canvas.
std::optional<glm::vec2> UiCentre(const Engine::GameObject& object);
// Where a press on the object lands, in window pixels: the centre of its image or label on the
// screen, or for a 3D object (a card) the main camera's projection of its position. Fails, with
// the reason, when it has neither or the point is off the screen.
Engine::Result<glm::vec2> PressPoint(const Engine::GameObject& object);
// The topmost UI element that takes presses under a screen point, else the 3D object the
// camera's ray hits there.
Engine::GameObject* HitAt(Engine::Scene& scene, glm::vec2 screenPoint);

struct AnswerButtonInfo {
    Engine::GameObject* object = nullptr;
    // The card face it shows (suit * 13 + rank), -1 when it shows none of the deck's faces.
    int face = -1;
    bool isCorrect = false;
    bool isActive = false;
    bool isInteractable = false;
    std::optional<glm::vec2> at;
};

struct CardInfo {
    int slot = 0;
    Engine::GameObject* object = nullptr;
    // From the stage's layout: a face, -1 empty, -2 the face-down card.
    int face = -1;
    bool isActive = false;
    std::optional<glm::vec2> at;
    // What the card covers on the screen (its collider's corners seen by the main camera): min
    // corner, max corner; nothing while any corner is behind the camera.
    std::optional<std::pair<glm::vec2, glm::vec2>> rect;
};

struct StageInfo {
    // The play screen's object is active.
    bool isShowing = false;
    int number = 0;
    int type = 0;
    int correctSlot = 0;
    float timeLimitSeconds = 0.0f;
    // What is left of the countdown of the attempt in play.
    float timeLeftSeconds = 0.0f;
    // The face of the face-down card of a hidden-card stage, -1 otherwise.
    int hiddenFace = -1;
    std::array<int, 16> layout{};
    std::vector<AnswerButtonInfo> buttons;
};

// Empty when the scene has no play screen.
std::optional<StageInfo> ReadStage(const Engine::Scene& scene);
StageInfo ReadStage(const Select::SelectPresenter& presenter);
// The table's sixteen slots; empty when the scene has no card table.
std::vector<CardInfo> ReadCards(const Engine::Scene& scene);

} // namespace App
