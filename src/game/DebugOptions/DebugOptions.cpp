#include "game/DebugOptions/DebugOptions.h"

#include "engine/core/Runtime.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/PrefsKey.h"
#include "game/Common/Velmo/IosRankingManager.h"

namespace Common {

int DebugOptions::GetCurrentStage() const { return GlobalParams::StageNumber; }

// Saved first: the stage is where a restart resumes, so it must not live only in memory.
void DebugOptions::SetCurrentStage(int value) {
    Engine::GetRuntime().GetSettings().SetInt(PrefsKey::StageNumber, value);
    GlobalParams::StageNumber = value;
}

int DebugOptions::GetTotalPoint() const { return Engine::GetRuntime().GetSettings().GetInt(PrefsKey::TotalPlayStage, 0); }

void DebugOptions::SetTotalPoint(int value) { Engine::GetRuntime().GetSettings().SetInt(PrefsKey::TotalPlayStage, value); }

void DebugOptions::ResetAchievement() { Velmo::IosRankingManager::ResetAchievement(); }

void DebugOptions::CloseScreen() { Sdk::DebugOverlay::HidePanel(); }

} // namespace Common
