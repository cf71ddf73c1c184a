#include "game/Common/Velmo/FBConfigUtility.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"
#include "game/Common/Consts.h"
#include "game/Common/FBConfigCheck.h"
#include "game/Common/GlobalParams.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

namespace Common::Velmo {

namespace {

using Sdk::RemoteConfig::DefaultEntry;
using Sdk::RemoteConfig::RemoteConfigService;

// Text needs no conversion, so the result is never empty; the optional only gives string reads the
// same parser signature as ParseLong and ParseBool.
std::optional<std::string> AsText(std::string_view text) { return std::string(text); }

// The built-in default of `key`, converted as the service would convert it. An unknown key or
// a default of another type is a slip in the calling code: logged, and the type's zero value
// keeps the game going.
template <typename T>
T BuiltInDefault(std::string_view key, std::string_view typeName,
                 std::optional<T> (*parse)(std::string_view)) {
    const auto& table = Consts::FBConfigParameter;
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [key](const DefaultEntry& candidate) { return candidate.key == key; });
    if (entry == table.end()) {
        Engine::Log::Error("Remote config key \"" + std::string(key) + "\" has no built-in default");
        return T{};
    }
    const std::string text = Sdk::RemoteConfig::ToText(entry->value);
    if (auto value = parse(text)) {
        return *value;
    }
    Engine::Log::Error("Remote config key \"" + std::string(key) + "\": the built-in default \"" + text +
                       "\" is not " + std::string(typeName));
    return T{};
}

std::string Shown(bool value) { return value ? "true" : "false"; }
std::string Shown(std::int64_t value) { return std::to_string(value); }
std::string Shown(const std::string& value) {
    constexpr std::size_t MaxShown = 200;
    return "\"" + Engine::Log::Escaped(std::string_view(value).substr(0, MaxShown)) +
           (value.size() > MaxShown ? "...\"" : "\"");
}

template <typename T>
T Read(RemoteConfigService* service, std::string_view key, std::string_view typeName,
       std::optional<T> (RemoteConfigService::*get)(std::string_view) const,
       std::optional<T> (*parse)(std::string_view), Engine::Log::Once& said) {
    if (service) {
        if (auto value = (service->*get)(key)) {
            // The same check the operator's checker makes: what it calls an error is not used.
            const std::optional<FBConfigCheck::Finding> finding = FBConfigCheck::Check(key, *value);
            if (!finding || finding->severity == FBConfigCheck::Severity::Note) {
                return *value;
            }
            // Once per value: a key read at every stage must not fill the log.
            const std::string what = "Remote config \"" + Engine::Log::Escaped(key) + "\" = " + Shown(*value);
            if (finding->severity == FBConfigCheck::Severity::Warning) {
                said.Warning(what, what + ": " + finding->message);
                return *value;
            }
            said.Warning(what, what + ": " + finding->message + "; its built-in default is used");
        }
    }
    return BuiltInDefault<T>(key, typeName, parse);
}

} // namespace

void FBConfigUtility::Init(const Sdk::RemoteConfig::Defaults& defaults) {
    using Sdk::RemoteConfig::FetchOutcome;
    // Armed before the service check and the fetch, so that the early return and the catch below
    // both leave something that ends the wait.
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        // Never cancelled: once the fetch has ended first, its firing changes nothing.
        runtime->GetScheduler().After(10.0f, [] {
            if (GlobalParams::FetchFirebaseRemoteConfig.load(std::memory_order_acquire)) {
                return;
            }
            Engine::Log::Warning("RemoteConfigの取得がタイムアウトしました");
            IsFetchError.store(true, std::memory_order_release);
            GlobalParams::FetchFirebaseRemoteConfig.store(true, std::memory_order_release);
        });
    } else {
        Engine::Log::Warning("Remote config fetch started with no runtime: nothing ends the wait for it");
    }
    // The callback captures this local copy, so a later SetService does not change which service
    // it asks and activates. The service must therefore outlive the fetch, not just its time as
    // the installed one.
    RemoteConfigService* target = service;
    if (!target) {
        Engine::Log::Error("Remote config fetch started with no service installed");
        return;
    }
    try {
        target->SetDefaults(defaults);
        // May run on the fetch's worker thread: only the two flags and the service's own
        // thread-safe activation are touched.
        target->Fetch(std::chrono::seconds(0), [target](FetchOutcome outcome) {
            if (outcome == FetchOutcome::Cancelled) {
                Engine::Log::Error("RemoteConfigの取得がキャンセルされました");
                IsFetchError.store(true, std::memory_order_release);
            } else if (outcome == FetchOutcome::Faulted) {
                Engine::Log::Error("RemoteConfigの取得に失敗しました");
                IsFetchError.store(true, std::memory_order_release);
            }
            // Reached for every outcome, even after the timer has fired: a fetch that succeeds
            // after 12 s stores true again and still activates its values, while IsFetchError
            // stays true from the time-out at 10 s.
            GlobalParams::FetchFirebaseRemoteConfig.store(true, std::memory_order_release);
            if (target->GetLastFetchStatus() == Sdk::RemoteConfig::LastFetchStatus::Success) {
                target->ActivateFetched();
            }
        });
    } catch (const std::exception& error) {
        // The time-out still ends the wait.
        Engine::Log::Error(std::string("Remote config fetch could not start: ") + error.what());
    }
}

void FBConfigUtility::SetService(RemoteConfigService* newService) {
    service = newService;
    // Another service, other values: each of its faults is said afresh.
    valueFaults.ForgetAll();
}

RemoteConfigService* FBConfigUtility::GetService() { return service; }

std::string FBConfigUtility::GetValueString(std::string_view key) {
    return Read<std::string>(service, key, "text", &RemoteConfigService::GetString, &AsText, valueFaults);
}

std::int64_t FBConfigUtility::GetValueLong(std::string_view key) {
    return Read<std::int64_t>(service, key, "an integer", &RemoteConfigService::GetLong,
                              &Sdk::RemoteConfig::ParseLong, valueFaults);
}

bool FBConfigUtility::GetValueBool(std::string_view key) {
    return Read<bool>(service, key, "a boolean", &RemoteConfigService::GetBool,
                      &Sdk::RemoteConfig::ParseBool, valueFaults);
}

} // namespace Common::Velmo
