// Which language the game speaks: `--lang` for one run, else the kept setting ("Language": "ja"
// or "en"; absent: none), else the environment's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
#pragma once

#include "engine/i18n/I18n.h"
#include "engine/log/Log.h"

#include <optional>

namespace Common {

class LanguageSetting {
public:
    // What the program learnt at start-up: the environment's language and --lang.
    static void SetStartupChoice(Engine::I18n::Language environment, std::optional<Engine::I18n::Language> forThisRun);
    // The one-run choice, else the kept setting, else the environment's. A kept value that is
    // no language is logged and passed over.
    static Engine::I18n::Language Resolve();
    // The kept setting; empty when none is kept (or what is kept is no language).
    static std::optional<Engine::I18n::Language> GetKept();
    // Speaks the resolved language from now on: every fixed label of the scene shows it at once.
    static void Apply();
    // Keeps `language` for good (empty: follow the environment again), overriding --lang for
    // the rest of the run too, and shows it at once.
    static void Keep(std::optional<Engine::I18n::Language> language);

private:
    static inline Engine::I18n::Language environment = Engine::I18n::Language::Japanese;
    static inline std::optional<Engine::I18n::Language> forThisRun;
    // The debug panel reads the setting every frame: a bad value is reported once.
    static inline Engine::Log::Once badKept;
};

} // namespace Common
