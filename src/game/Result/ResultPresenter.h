// The result screen, which closes a run: turns the run's correct answers into a rate and a
// brain age, shows the rate and the three best rates of all time, reports the finished run to
// the points-reward service, ends the run, and on the very first result asks the store for a
// review. Its one button goes back to the title.
//
// The run ends (the saved stage goes back to 1) as soon as the screen shows, so quitting here
// still starts the next launch with a fresh run.
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine::UI {
class Button;
class Label;
class PanelGroup;
} // namespace Engine::UI
namespace Title {
class TitlePresenter;
} // namespace Title
namespace Common::Velmo {
class AdManager;
} // namespace Common::Velmo
namespace History {
class HistoryPresenter;
} // namespace History

namespace Result {

class ResultPresenter final : public Engine::Component {
public:
    // Shown in a ranking place that no result has filled yet, and as the age when none exists.
    static constexpr const char* EmptyText = "----";

    // What the scene provides.
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    Engine::UI::Label* ageText = nullptr;
    Engine::UI::Label* correctRateText = nullptr;
    Engine::UI::Label* firstRateText = nullptr;
    Engine::UI::Label* secondRateText = nullptr;
    Engine::UI::Label* thirdRateText = nullptr;
    Title::TitlePresenter* titlePresenter = nullptr;
    Engine::UI::Button* homeButton = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;
    // The brain age over time, opened over the result.
    Engine::UI::Button* historyButton = nullptr;
    History::HistoryPresenter* historyPresenter = nullptr;

    void Show();

    static constexpr float MaxRate = 100.0f;

    // The first answers right among the run's own stages: the first `totalStage` answers only
    // (answers past them were given before the operator shortened the runs). The rate and the
    // run record both count this way.
    static std::int64_t CountFirstAnswersRight(const std::vector<bool>& correctCount, std::int64_t totalStage);
    // Percent of the run's stages answered right at the first attempt, in single precision:
    // CountFirstAnswersRight over `totalStage`, so never above 100.
    // `totalStage` below 1 is not a run; it gives 0 (and an error log).
    static float CalculateCorrectRate(const std::vector<bool>& correctCount, std::int64_t totalStage);
    // "39%" for 38.5: rounded to 7 significant digits, then to a whole number, halves away from
    // zero.
    static std::string FormatCorrectRate(float correctRate);
    // The ranking with the rate added (fraction dropped), best first; saved rates outside 0 to
    // 100 are dropped (and logged).
    static std::vector<std::int32_t> AddToRanking(std::vector<std::int32_t> ranking, float correctRate);

    void OnCreate() override;
    void OnStart() override;

private:
    // The age shown, if the answer table gave one.
    std::optional<int> ShowBrainAge(float correctRate);
    void ShowRanking(const std::vector<std::int32_t>& ranking);
    void RequestReviewOnce();
    void TransitionTitle();
};

} // namespace Result
