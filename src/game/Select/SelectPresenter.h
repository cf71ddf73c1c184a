// The play screen. It opens a stage (a fresh one from the generator below, or the same one again
// on a retry), optionally shows the how-to panel first, then runs the stage's countdown and
// takes the one answer the stage accepts: a tap on a table card (odd-card stages), an answer
// button (hidden-card stages) or the end of the time limit. The answer starts the table's clear
// or miss reaction, is added to the run's saved answers and hands over to the confirm screen.
//
// The generator draws every stage afresh from the engine's random generator, in a fixed order
// of draws, from how far the player is through the run; the layout goes to the card table and,
// for the hidden-card type, a row of answer buttons is built.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/tween/Tween.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace Engine::UI {
class Button;
class Image;
class PanelGroup;
} // namespace Engine::UI
namespace Common::Velmo {
class AdManager;
}
namespace Confirm {
class ConfirmPresenter;
}

namespace Select {

class SelectPresenter final : public Engine::Component {
public:
    static constexpr int SlotCount = 16;
    static constexpr int FaceCount = 52;
    static constexpr float ButtonSpacing = 180.0f;
    // Seconds the how-to panel takes to fade out after its OK.
    static constexpr float HowToFadeSeconds = 0.2f;
    // Seconds between a miss and the confirm screen, so the blast on the table shows first.
    static constexpr float MissConfirmDelaySeconds = 0.5f;

    // What the scene provides, in declaration order.
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    Confirm::ConfirmPresenter* confirmPresenter = nullptr;
    // The countdown bar's container, shown only while a stage runs.
    Engine::GameObject* gameTimeBase = nullptr;
    // Its horizontal scale is the fraction of the time left.
    Engine::UI::Image* timerGaugeImage = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;
    Engine::GameObject* buttonsObject = nullptr;
    std::vector<Engine::Sprite> cardSources;
    // Carries its own PanelGroup, faded out by its OK button.
    Engine::GameObject* howToDialog = nullptr;
    Engine::UI::Button* howToOkButton = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;

    // Opens the screen on a stage: the same one again when `isRetry`, else a new one; the
    // countdown waits for the how-to panel's OK when `showHowTo`.
    void Show(bool showHowTo, bool isRetry);
    void ResetPlayData();
    void ShowHowTo();
    void GameStart();

    // Generates and shows a new stage (a retry keeps the previous one).
    void SetStage();
    void CreateAnswerButton(int x, int y, bool isCorrect, int answer);
    // Same formula as the buttons' placement: first the column, then the row.
    glm::vec3 GetNumberButtonPosition(int column, int row) const;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    int GetStageType() const { return stageType; }
    float GetTimeLimitSeconds() const { return timeLimitSeconds; }
    int GetCorrectCardIndex() const { return correctCardIndex; }
    int GetStageType1CorrectCardSource() const { return stageType1CorrectCardSource; }
    glm::vec2 GetButtonMatrix() const { return buttonMatrix; }
    const std::array<int, SlotCount>& GetLayout() const { return layout; }
    // Seconds elapsed in the current attempt.
    float GetCurrentTime() const { return currentTime; }
    // The countdown runs and an answer is accepted.
    bool IsGameStart() const { return isGameStart; }
    // The how-to panel is up, waiting for its OK.
    bool IsHowToShown() const;
    // The stage is left unanswered (the pause's way back to the title): no answer is
    // recorded, nothing more is accepted, and nothing of the screen takes presses; the caller
    // hands over to the next screen.
    void Leave();

    static int Suit(int face) { return face / 13; }
    static int Rank(int face) { return face % 13; }

private:
    // Only the first answer of an attempt counts; later calls are ignored.
    void TransitionConfirm(bool isClear);
    void RecordAnswer(bool isClear) const;
    void SetGaugeScale(glm::vec3 scale);
    int DrawDistractor(int replaced) const;

    int stageType = 0;
    float timeLimitSeconds = 0.0f;
    float currentTime = 0.0f;
    int correctCardIndex = 0;
    int stageType1CorrectCardSource = 0;
    glm::vec2 buttonMatrix{0.0f, 0.0f};
    bool isGameStart = false;
    std::uint64_t gameStartFrame = 0;
    std::array<int, SlotCount> layout{};
    Engine::TweenHandle howToFade;
};

} // namespace Select
