/*
 * Runs a stage as a two-state loop around one answered flag. While it is clear, an answer arrives
 * either from a card press polled each frame or from the presenter's Answered event, and both end
 * in the same handler, which sets the flag and drives the table's reaction. While it is set, input
 * can only move on to the next stage, which clears the flag and saves the new number.
 */
#include "app/CardTableDemo.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/FBConfigKey.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PolygonObjectManager.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/FBConfigUtility.h"
#include "game/Select/SelectPresenter.h"

#include <algorithm>
#include <string>

namespace App {
namespace {

// A moment for the reaction to show before a press can move on.
constexpr double MinimumReactionSeconds = 0.35;

} // namespace

void CardTableDemo::OnStart() {
    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    Common::GlobalParams::StageNumber = std::max(1, settings.GetInt(Common::PrefsKey::StageNumber, 1));
    if (presenter) {
        presenter->Answered.Subscribe([this](bool isCorrect) { Answer(isCorrect); }).AddTo(*this);
        presenter->SetStage();
    }
}

void CardTableDemo::OnUpdate() {
    if (!table || !presenter) {
        return;
    }
    Engine::Runtime& runtime = Engine::GetRuntime();
    const Engine::Input& input = runtime.GetInput();
    const bool overUI = eventSystem && eventSystem->IsPointerOverUI();

    if (answered) {
        const bool forward = (input.GetPointerDown() && !overUI) || input.GetKeyDown(Engine::Key::Enter) ||
                             input.GetKeyDown(Engine::Key::Space);
        // A press that comes too early is dropped, not queued: answered at 10.0 s, one at 10.2 s
        // does nothing and one at 10.4 s advances.
        if (forward && runtime.GetTime().GetTime() - answeredAt >= MinimumReactionSeconds) {
            NextStage();
        }
        return;
    }
    if (presenter->GetStageType() == 0 && input.GetPointerDown() && !overUI) {
        const int slot = table->CheckTap();
        // A negative slot leaves the stage open and counts as no miss.
        if (slot >= 0) {
            Answer(slot == presenter->GetCorrectCardIndex());
        }
    }
}

void CardTableDemo::Answer(bool isCorrect) {
    // Only the first answer of a stage counts, so the counters move once per stage.
    if (answered) {
        return;
    }
    answered = true;
    answeredAt = Engine::GetRuntime().GetTime().GetTime();
    if (isCorrect) {
        ++clears;
        table->Clear(presenter->GetStageType(), presenter->GetStageType1CorrectCardSource());
        table->ShowParticle();
    } else {
        ++misses;
        table->Miss(presenter->GetStageType());
    }
    Engine::Log::Info("stage " + std::to_string(Common::GlobalParams::StageNumber) + (isCorrect ? ": clear" : ": miss") +
                      ", streak " + std::to_string(table->GetClearCount()));
}

void CardTableDemo::NextStage() {
    answered = false;
    table->HideParticle();
    // The floor of 1 keeps the modulo below from dividing by zero. With 10 stages, 9 goes to 10,
    // 10 wraps to 1, and a saved 25 goes to 6.
    const auto total = std::max<long long>(1, Common::Velmo::FBConfigUtility::GetValueLong(Common::FBConfigKey::TotalStage));
    Common::GlobalParams::StageNumber = static_cast<int>(Common::GlobalParams::StageNumber % total) + 1;
    Engine::GetRuntime().GetSettings().SetInt(Common::PrefsKey::StageNumber, Common::GlobalParams::StageNumber);
    presenter->SetStage();
}

} // namespace App
