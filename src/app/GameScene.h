// The whole game's scene, assembled in one place: the card table, the canvas with every screen,
// and the services the screens reach (advertising, sound). Each screen's objects are built by
// its own builder in src/app/screens/; the references between screens are wired here once all
// of them exist, the way a scene file holds them.
#pragma once

#include "app/CardTableScene.h"

namespace Base {
class BasePresenter;
}
namespace Splash {
class SplashPresenter;
}
namespace Title {
class TitlePresenter;
}
namespace Select {
class SelectPresenter;
}
namespace Confirm {
class ConfirmPresenter;
}
namespace Next {
class NextPresenter;
}
namespace Result {
class ResultPresenter;
}
namespace Dialog {
class DialogPresenter;
}
namespace History {
class HistoryPresenter;
}
namespace Common::Velmo {
class AdManager;
}

namespace App {

struct GameRefs {
    CardTableScene table;
    // The canvas object every screen hangs under.
    Engine::GameObject* canvas = nullptr;
    // The full-screen image the root presenter fades between screens.
    Engine::GameObject* transitionImage = nullptr;

    Base::BasePresenter* basePresenter = nullptr;
    Splash::SplashPresenter* splashPresenter = nullptr;
    Title::TitlePresenter* titlePresenter = nullptr;
    Select::SelectPresenter* selectPresenter = nullptr;
    Confirm::ConfirmPresenter* confirmPresenter = nullptr;
    Next::NextPresenter* nextPresenter = nullptr;
    Result::ResultPresenter* resultPresenter = nullptr;
    Dialog::DialogPresenter* dialogPresenter = nullptr;
    History::HistoryPresenter* historyPresenter = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;
};

// Builds everything into the current runtime's scene and wires it. Screens are built inactive;
// the root presenter decides what shows first. The same as AssembleGameScene, then
// StartGameScene.
GameRefs BuildGameScene();

// Builds and wires everything with the root presenter still inactive: no screen has been
// created, so nothing has read the screen size or started a fetch yet (the program assembles
// the scene while its window opens, before it knows the window's size).
GameRefs AssembleGameScene();
// Activates the root presenter (it shows the startup screen) and starts the remote config fetch.
void StartGameScene(GameRefs& refs);

} // namespace App
