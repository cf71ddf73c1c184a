// The play screen. This file holds the stage generator: every stage is drawn afresh from the
// engine's random generator, in a fixed order of draws, from how far the player is through the
// run; the layout goes to the card table and, for the hidden-card type, a row of answer buttons
// is built.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/events/Subject.h"
#include "engine/resources/Resources.h"

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace Select {

class SelectPresenter final : public Engine::Component {
public:
    static constexpr int SlotCount = 16;
    static constexpr int FaceCount = 52;
    static constexpr float ButtonSpacing = 180.0f;

    // What the scene provides.
    std::vector<Engine::Sprite> cardSources;
    Engine::GameObject* buttonsObject = nullptr;

    // Generates and shows a new stage (a retry keeps the previous one).
    void SetStage();
    void CreateAnswerButton(int x, int y, bool isCorrect, int answer);
    // Same formula as the buttons' placement: first the column, then the row.
    glm::vec3 GetNumberButtonPosition(int column, int row) const;

    int GetStageType() const { return stageType; }
    float GetTimeLimitSeconds() const { return timeLimitSeconds; }
    int GetCorrectCardIndex() const { return correctCardIndex; }
    int GetStageType1CorrectCardSource() const { return stageType1CorrectCardSource; }
    glm::vec2 GetButtonMatrix() const { return buttonMatrix; }
    const std::array<int, SlotCount>& GetLayout() const { return layout; }

    // Answers given on this screen (a pressed answer button); the flow after an answer
    // subscribes here.
    Engine::Subject<bool> Answered;

    static int Suit(int face) { return face / 13; }
    static int Rank(int face) { return face % 13; }

private:
    void TransitionConfirm(bool isCorrect);
    int DrawDistractor(int replaced) const;

    int stageType = 0;
    float timeLimitSeconds = 0.0f;
    int correctCardIndex = 0;
    int stageType1CorrectCardSource = 0;
    glm::vec2 buttonMatrix{0.0f, 0.0f};
    std::array<int, SlotCount> layout{};
};

} // namespace Select
