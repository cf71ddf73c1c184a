/*
 * Freezes a stage by holding the runtime's clock and raising a cover, with one flag recording
 * whether this panel took the hold. Button presses, Toggle and the per-frame window check all go
 * through Pause and Resume, so clock, cover and flag change together.
 */
#include "game/Select/PausePanel.h"

#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"
#include "game/Base/BasePresenter.h"
#include "game/Common/Consts.h"
#include "game/Common/Velmo/Util.h"
#include "game/Select/SelectPresenter.h"
#include "game/Title/TitlePresenter.h"

namespace Select {

// False once an answer is taken, since the presenter drops its started flag before the delayed
// switch to the confirm screen.
bool PausePanel::CanPause() const {
    return selectPresenter && selectPresenter->GetGameObject().IsActiveInHierarchy() &&
           (selectPresenter->IsGameStart() || selectPresenter->IsHowToShown());
}

void PausePanel::Pause() {
    if (paused || !CanPause()) {
        return;
    }
    paused = true;
    Engine::GetRuntime().GetTime().SetHeld(true);
    if (panelObject) {
        panelObject->SetActive(true);
    }
}

void PausePanel::Resume() {
    // OnDisable calls this unconditionally; without the guard it would release a hold this panel
    // never took.
    if (!paused) {
        return;
    }
    paused = false;
    Engine::GetRuntime().GetTime().SetHeld(false);
    if (panelObject) {
        panelObject->SetActive(false);
    }
}

void PausePanel::BackToTitle() {
    if (!paused) {
        return;
    }
    // Must come before the transition, because tweens stand still while the clock is held.
    Resume();
    if (!selectPresenter) {
        return;
    }
    // Makes CanPause false, so losing the window during the transition cannot pause again.
    selectPresenter->Leave();
    Base::BasePresenter* base = Base::BasePresenter::Instance();
    const auto toTitle = [this] {
        if (titlePresenter) {
            titlePresenter->Show();
        }
        // Runs only on completion, keeping the play screen active until then.
        selectPresenter->GetGameObject().SetActive(false);
    };
    if (base) {
        base->ShowTransitionImage(Common::Consts::StartingFadeDuration).OnComplete(toTitle);
    } else {
        toTitle();
    }
}

bool PausePanel::Toggle() {
    if (paused) {
        Resume();
        return true;
    }
    if (!CanPause()) {
        return false;
    }
    Pause();
    return true;
}

void PausePanel::OnStart() {
    if (resumeButton) {
        Common::Velmo::Util::TouchButton(*resumeButton).OnClick.Subscribe([this] { Resume(); }).AddTo(*this);
    }
    if (titleButton) {
        Common::Velmo::Util::TouchButton(*titleButton).OnClick.Subscribe([this] { BackToTitle(); }).AddTo(*this);
    }
}

// A stage left with the window stays paused when the player comes back: the cards stay covered
// until they choose to go on.
void PausePanel::OnUpdate() {
    if (!paused && Engine::GetRuntime().GetTime().IsWindowLeft() && CanPause()) {
        Pause();
    }
}

// The play screen going away never leaves the clock held.
void PausePanel::OnDisable() { Resume(); }

} // namespace Select
