/*
 * Steps a count held in the settings store, so that what AddOne writes back lies between 1 and the
 * int maximum.
 */
#include "game/Common/SavedCount.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"

#include <limits>
#include <string>

namespace Common {

// The limit is tested before adding, because signed overflow is undefined behaviour.
int SavedCount::Next(int count) { return count == std::numeric_limits<int>::max() ? count : count + 1; }

int SavedCount::AddOne(std::string_view key, int missing) {
    Engine::SettingsStore& settings = Engine::GetRuntime().GetSettings();
    int count = settings.GetInt(key, missing);
    if (count < 0) {
        Engine::Log::Warning("the saved count " + std::string(key) + " is " + std::to_string(count) +
                             ", below zero; it counts from zero again");
        // The step below still runs, so a saved -5 is stored and returned as 1.
        count = 0;
    }
    count = Next(count);
    settings.SetInt(key, count);
    return count;
}

} // namespace Common
