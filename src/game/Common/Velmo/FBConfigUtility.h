// The game's one way to read a remote value.
//
// Every read asks the installed remote configuration service again (no caching here), so a
// value activated later is seen by every later read. With no service installed, or for a key
// the service does not know (it failed to start, or the defaults were never registered), the
// built-in default of Consts::FBConfigParameter answers, so the game stays playable offline.
// Integer keys are read with GetValueLong, boolean keys with GetValueBool, the rest with
// GetValueString. A value that FBConfigCheck calls an error (an advert id of the wrong form, a
// rate above 100 %, a run of no stages: exactly what the operator's checker calls "not usable")
// is logged once and the built-in default answers.
// Main thread only, except for the end of the start-up fetch, which touches only the two flags
// (IsFetchError, GlobalParams::FetchFirebaseRemoteConfig) and starts the activation.
#pragma once

#include "engine/log/Log.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace Common::Velmo {

class FBConfigUtility {
public:
    FBConfigUtility() = delete;

    // Not owned; the start-up code keeps the service alive while it is installed. Null
    // uninstalls it.
    static void SetService(Sdk::RemoteConfig::RemoteConfigService* service);
    static Sdk::RemoteConfig::RemoteConfigService* GetService();

    // Registers `defaults` with the installed service, starts a fetch that accepts no cached
    // copy and returns at once. The fetch's end sets IsFetchError on a failure and then
    // GlobalParams::FetchFirebaseRemoteConfig; a successful fetch is activated after that, so
    // a reader acting on the flag at once still sees the values active before. A 10 s timer
    // ends the wait for a fetch that never answers.
    static void Init(const Sdk::RemoteConfig::Defaults& defaults);

    static std::string GetValueString(std::string_view key);
    static std::int64_t GetValueLong(std::string_view key);
    static bool GetValueBool(std::string_view key);

    // The start-up fetch was cancelled, failed or timed out; once set it stays set for the
    // process. The fetch may end on a worker thread, so it writes this before the fetch-ended
    // flag, both with release order. The title screen hides its reward buttons while it is set.
    static inline std::atomic<bool> IsFetchError{false};

private:
    static inline Sdk::RemoteConfig::RemoteConfigService* service = nullptr;
    // Values the game's check refuses or warns about, each said once while its service is
    // installed.
    static inline Engine::Log::Once valueFaults;
};

} // namespace Common::Velmo
