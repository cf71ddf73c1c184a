/*
 * Picks the game's language from the one-run choice, the stored setting and the environment, in
 * that order, and shows it. The start-up choice must be set before the first Apply, which resolves
 * afresh on each call; Keep changes the sources and then goes through Apply.
 */
#include "game/Common/LanguageSetting.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "engine/ui/UI.h"
#include "game/Common/PrefsKey.h"

#include <string>

namespace Common {

void LanguageSetting::SetStartupChoice(Engine::I18n::Language environmentLanguage,
                                       std::optional<Engine::I18n::Language> runLanguage) {
    environment = environmentLanguage;
    forThisRun = runLanguage;
}

std::optional<Engine::I18n::Language> LanguageSetting::GetKept() {
    const std::string kept = Engine::GetRuntime().GetSettings().GetString(PrefsKey::Language);
    // Keep stores an empty text for "no choice", so empty and absent read alike and log nothing.
    if (kept.empty()) {
        return std::nullopt;
    }
    const std::optional<Engine::I18n::Language> language = Engine::I18n::ParseCode(kept);
    if (!language) {
        // The value itself stays out of the log: a damaged store may hold anything.
        badKept.Warning("the kept language setting is neither ja nor en; the environment's language is used");
    }
    return language;
}

Engine::I18n::Language LanguageSetting::Resolve() {
    if (forThisRun) {
        return *forThisRun;
    }
    return GetKept().value_or(environment);
}

void LanguageSetting::Apply() {
    Engine::I18n::SetLanguage(Resolve());
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        Engine::UI::Label::RetranslateAll(runtime->GetScene());
    }
}

void LanguageSetting::Keep(std::optional<Engine::I18n::Language> language) {
    Engine::GetRuntime().GetSettings().SetString(PrefsKey::Language,
                                                 language ? std::string(Engine::I18n::CodeOf(*language)) : std::string());
    // Must come before Apply: with a one-run choice of English still set, keeping Japanese would
    // resolve to English again.
    forThisRun.reset();
    Apply();
}

} // namespace Common
