#include "app/GameScene.h"

#include "app/screens/Screens.h"
#include "engine/core/Runtime.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Velmo/AdManager.h"

namespace App {

GameRefs BuildGameScene() {
    GameRefs refs = AssembleGameScene();
    StartGameScene(refs);
    return refs;
}

GameRefs AssembleGameScene() {
    GameRefs refs;
    refs.table = BuildCardTableScene();
    refs.canvas = refs.table.canvas;

    Engine::GameObject& ads = Engine::GetScene().CreateObject("AdManager");
    refs.adManager = &ads.AddComponent<Common::Velmo::AdManager>();

    // [SECTION] Screens: each builder makes its screen's objects, inactive, and fills its
    // presenter's own fields. Order = drawing order on the canvas (later on top).
    // (screen builders are called here)
    BuildSplashScreen(refs);
    BuildTitleScreen(refs);
    BuildSelectScreen(refs);
    BuildConfirmScreen(refs);
    BuildNextScreen(refs);
    BuildResultScreen(refs);
    // Over the title and the result, which it opens from.
    BuildHistoryScreen(refs);
    // Over every screen: a dialog is modal to all of them.
    BuildDialogScreen(refs);
    // Last: its transition image draws over every screen.
    BuildBaseScreen(refs);

    // [SECTION] Wiring: references between screens, once all exist.
    // (screen wiring is called here)
    WireSplashScreen(refs);
    WireTitleScreen(refs);
    WireSelectScreen(refs);
    WireConfirmScreen(refs);
    WireNextScreen(refs);
    WireResultScreen(refs);
    WireHistoryScreen(refs);
    WireDialogScreen(refs);
    WireBaseScreen(refs);
    return refs;
}

void StartGameScene(GameRefs& refs) {
    // [SECTION] Start: the root presenter's creation shows the startup screen and hides the
    // rest; the fetch starts before any screen's first frame.
    refs.basePresenter->GetGameObject().SetActive(true);
    Base::BasePresenter::InitializeFirebase();
}

} // namespace App
