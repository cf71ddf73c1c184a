/*
 * Carries the debug panel's values straight to the game's state and keeps nothing in the object
 * itself. The stage lives in two places, the settings store and GlobalParams, and a change writes
 * both; the answer count is read from and written to the store alone. The language goes through
 * LanguageSetting, where having none kept stands for 0.
 */
#include "game/DebugOptions/DebugOptions.h"

#include "engine/core/Runtime.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/GlobalParams.h"
#include "game/Common/LanguageSetting.h"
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

int DebugOptions::GetLanguage() const {
    const std::optional<Engine::I18n::Language> kept = LanguageSetting::GetKept();
    if (!kept) {
        return 0;
    }
    // Any kept language other than Japanese reads as 2.
    return *kept == Engine::I18n::Language::Japanese ? 1 : 2;
}

void DebugOptions::SetLanguage(int value) {
    if (value == 1) {
        LanguageSetting::Keep(Engine::I18n::Language::Japanese);
    } else if (value == 2) {
        LanguageSetting::Keep(Engine::I18n::Language::English);
    } else {
        // Zero, like any number other than 1 and 2, leaves no language kept, which GetLanguage
        // reports as 0.
        LanguageSetting::Keep(std::nullopt);
    }
}

} // namespace Common
