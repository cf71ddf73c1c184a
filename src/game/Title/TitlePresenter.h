// The title screen, the game's home: start or continue a run, sound on and off, a store review,
// the points-reward portal and the information page. Each visit resets the card table, picks
// the sky of the hour, shows the banner and applies the version gates (camouflage mode or a
// failed configuration fetch hide the reward-related buttons; an outdated app gets the update
// dialog).
//
// Main thread only.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>
#include <string_view>

namespace Engine::UI {
class Button;
class Image;
} // namespace Engine::UI
namespace Select {
class SelectPresenter;
} // namespace Select
namespace Common::Velmo {
class AdManager;
} // namespace Common::Velmo
namespace Base {
class BasePresenter;
} // namespace Base
namespace History {
class HistoryPresenter;
} // namespace History

namespace Title {

class TitlePresenter final : public Engine::Component {
public:
    static constexpr std::string_view SoundOnSprite = "UI/bt_soundon";
    static constexpr std::string_view SoundOffSprite = "UI/bt_soundoff";
    // A run resumed within this many stages of its end is moved back, so that at least the
    // last ten stages are played again.
    static constexpr int ResumeMarginStages = 9;

    // What the scene provides, in declaration order.
    Engine::UI::Button* startButton = nullptr;
    Engine::UI::Button* reviewButton = nullptr;
    // Its image shows the sound state.
    Engine::UI::Button* soundButton = nullptr;
    Engine::UI::Button* rakutenButton = nullptr;
    Engine::UI::Button* infoButton = nullptr;
    // Shown while the points-reward service holds unclaimed items.
    Engine::UI::Image* rakutenBadge = nullptr;
    Select::SelectPresenter* selectPresenter = nullptr;
    // The ranking board; there is none on this platform, so it is hidden there.
    Engine::UI::Button* gamecenterButton = nullptr;
    Common::Velmo::AdManager* adManager = nullptr;
    Engine::GameObject* fixScreenRateObject = nullptr;
    // The brain age over time, opened over the title.
    Engine::UI::Button* historyButton = nullptr;
    History::HistoryPresenter* historyPresenter = nullptr;

    // Shows the screen and reveals it from under the transition image.
    void Show();
    // Starts the play screen with the how-to and hides the title, without a fade.
    void TransitionSelect();

    void OnCreate() override;
    void OnStart() override;

private:
    void OnStartClicked();
    // A new run: stage 1, no answers, no time.
    static void ResetRun(Base::BasePresenter* base);
    static void DropAnswersBeyond(std::int64_t totalStages);
    void OnReviewClicked();
    void OnSoundClicked();
    void OnRakutenClicked();
    void OnInfoClicked();
    // Music on, the saved mute choice applied, and the sound button's image to match.
    void SetSound();
    void ApplyVersionGates();
};

} // namespace Title
