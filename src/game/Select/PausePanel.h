// The pause of a stage: the game clock stops (the countdown, the physics, the characters, every
// tween and timer), and a panel covers the whole table, so the cards cannot be studied for free
// while the clock stands still. Resume goes on from exactly where the stage stopped; back to the
// title leaves the stage unanswered (the run is kept: the title's start offers to continue it).
// Leaving the window during a stage pauses it the same way, and it stays paused, with the
// panel up, until the player resumes.
//
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"

namespace Engine::UI {
class Button;
}
namespace Title {
class TitlePresenter;
}

namespace Select {

class SelectPresenter;

class PausePanel final : public Engine::Component {
public:
    // What the scene provides. The cover over everything of the play screen, hidden until a
    // pause.
    Engine::GameObject* panelObject = nullptr;
    Engine::UI::Button* resumeButton = nullptr;
    Engine::UI::Button* titleButton = nullptr;
    SelectPresenter* selectPresenter = nullptr;
    Title::TitlePresenter* titlePresenter = nullptr;

    // A stage is open and not yet answered: its how-to panel is up or its countdown runs.
    bool CanPause() const;
    bool IsPaused() const { return paused; }
    void Pause();
    void Resume();
    // Resumes, then leaves the stage for the title.
    void BackToTitle();
    // Pause when a stage can be paused, resume when paused; false when it did neither.
    bool Toggle();

    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    bool paused = false;
};

} // namespace Select
