#include "app/GameScene.h"

#include "app/screens/Screens.h"
#include "engine/core/Runtime.h"
#include "game/Common/Velmo/AdManager.h"

namespace App {

GameRefs BuildGameScene() {
    GameRefs refs;
    refs.table = BuildCardTableScene();
    refs.canvas = refs.table.canvas;
    refs.selectPresenter = refs.table.selectPresenter;

    Engine::GameObject& ads = Engine::GetScene().CreateObject("AdManager");
    refs.adManager = &ads.AddComponent<Common::Velmo::AdManager>();

    // [SECTION] Screens: each builder makes its screen's objects, inactive, and fills its
    // presenter's own fields. Order = drawing order on the canvas (later on top).
    // (screen builders are called here)

    // [SECTION] Wiring: references between screens, once all exist.
    // (screen wiring is called here)

    // [SECTION] Start: the root presenter's creation decides what shows first.
    // (the root presenter is activated here)
    return refs;
}

} // namespace App
