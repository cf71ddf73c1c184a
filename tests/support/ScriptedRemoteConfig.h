// A remote-configuration service whose values the test sets; every other key answers with its
// built-in default (the getters fall back to the table when the service knows nothing).
#pragma once

#include "sdk/remoteconfig/RemoteConfig.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace TestSupport {

class ScriptedRemoteConfig final : public Sdk::RemoteConfig::RemoteConfigService {
public:
    std::map<std::string, std::string, std::less<>> values;

    void SetDefaults(const Sdk::RemoteConfig::Defaults&) override {}
    void Activate(Sdk::RemoteConfig::FetchedValues fetched) override {
        values.clear();
        values.insert(fetched.begin(), fetched.end());
    }
    std::optional<std::string> GetString(std::string_view key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::optional<std::int64_t> GetLong(std::string_view key) const override {
        const auto text = GetString(key);
        return text ? Sdk::RemoteConfig::ParseLong(*text) : std::nullopt;
    }
    std::optional<bool> GetBool(std::string_view key) const override {
        const auto text = GetString(key);
        return text ? Sdk::RemoteConfig::ParseBool(*text) : std::nullopt;
    }
};

} // namespace TestSupport
