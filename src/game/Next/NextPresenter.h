// The between-stage screen, shown after every cleared stage: counts the clear, shows the
// progress ("NEXT 5/200") or, after the last stage, the lead-in to the result, paces the
// interstitials, and decides whether the player may press next or must first watch a
// rewarded video. Next starts the following stage, or shows the result after the last one.
//
// The saved stage number moves one ahead on arrival, so that a launch after quitting here
// resumes at the next stage; the in-memory stage number moves only when the player goes on.
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"
#include "game/Next/AdPacing.h"

#include <cstdint>

namespace Engine::UI {
class Button;
class Label;
class PanelGroup;
} // namespace Engine::UI
namespace Select {
class SelectPresenter;
} // namespace Select
namespace Result {
class ResultPresenter;
} // namespace Result
namespace Common::Velmo {
class AdManager;
} // namespace Common::Velmo

namespace Next {

class NextPresenter final : public Engine::Component {
public:
    // Seconds the video button stays locked after a press with no video ready.
    static constexpr float MovieAdRetryLockSeconds = 5.0f;

    // What the scene provides.
    Engine::UI::PanelGroup* canvasGroup = nullptr;
    Engine::UI::Button* nextMovieAdButton = nullptr;
    Engine::UI::Button* nextButton = nullptr;
    Engine::UI::Label* titleText = nullptr;
    Select::SelectPresenter* selectPresenter = nullptr;
    Result::ResultPresenter* resultPresenter = nullptr;
    Engine::UI::Label* rankingText = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;

    void Show();

    // The stage just cleared was the last of the run (as of the last Show).
    bool IsResult() const { return isResult; }
    const AdPacing& GetAdPacing() const { return pacing; }

    void OnCreate() override;
    void OnStart() override;

private:
    void SendRanking();
    void SetRanking();
    void PaceInterstitial();
    void ChooseNextButton();
    void OnNextClicked();
    void OnNextMovieAdClicked();
    void OnMovieAdWatched();
    void TransitionSelect();
    void TransitionResult();

    bool isResult = false;
    // interstitialCount and interstitialErrorCount: they live as long as this component.
    AdPacing pacing;
};

} // namespace Next
