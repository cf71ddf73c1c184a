// The game's scene, assembled in code the way a scene editor would hold it: the camera and
// light, the table with its sixteen cards, the characters around it, the effects, the canvas,
// and the components with the references their fields name.
#pragma once

#include "engine/core/GameObject.h"

namespace Common {
class PolygonObjectManager;
}
namespace Engine::UI {
class EventSystem;
}

namespace App {

struct CardTableScene {
    Engine::GameObject* camera = nullptr;
    Engine::GameObject* table = nullptr;
    Engine::GameObject* canvas = nullptr;
    Engine::UI::EventSystem* eventSystem = nullptr;
    Common::PolygonObjectManager* polygonObjectManager = nullptr;
};

// Builds everything into the current runtime's scene. Card faces come from the resources
// "Cards/0" .. "Cards/51" and "Cards/question".
CardTableScene BuildCardTableScene();

// Where slot `index` (row * 4 + column) lies on the table, seen from the camera at the far end.
glm::vec3 SlotPosition(int index);

} // namespace App
