// Constants shared by the screens, and the table of remote defaults registered with the remote
// configuration before anything is fetched.
#pragma once

#include "config/BuildConfig.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <string_view>

namespace Common {

class Consts {
public:
    Consts() = delete;

    // Seconds.
    static constexpr float StartingFadeDuration = 0.5f;
    static constexpr float FadeDuration = 0.1f;
    static constexpr std::string_view MaxSdkKey = BuildConfig::MediationSdkKey;
    static constexpr std::string_view AppStoreId = BuildConfig::AppStoreId;

    // Every remote key with its built-in default, in the order of the server template.
    // Built during static initialisation; read it from running code, not from another static.
    static const Sdk::RemoteConfig::Defaults FBConfigParameter;
};

} // namespace Common
