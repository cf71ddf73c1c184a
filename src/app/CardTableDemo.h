// Plays the card table on its own until the screens around it exist: a stage is generated, a
// press on the odd card (or the right answer button) clears it, any other card blasts the
// table, and a press or Enter/Space afterwards moves on to the next stage.
#pragma once

#include "engine/core/GameObject.h"

namespace Common {
class PolygonObjectManager;
}
namespace Select {
class SelectPresenter;
}
namespace Engine::UI {
class EventSystem;
}

namespace App {

class CardTableDemo final : public Engine::Component {
public:
    Common::PolygonObjectManager* table = nullptr;
    Select::SelectPresenter* presenter = nullptr;
    Engine::UI::EventSystem* eventSystem = nullptr;

    void OnStart() override;
    void OnUpdate() override;

    bool IsAnswered() const { return answered; }
    int GetClears() const { return clears; }
    int GetMisses() const { return misses; }

private:
    void Answer(bool isCorrect);
    void NextStage();

    bool answered = false;
    double answeredAt = 0.0;
    int clears = 0;
    int misses = 0;
};

} // namespace App
