#include "sdk/remoteconfig/DesktopRemoteConfig.h"

#include "engine/log/Log.h"

#include <utility>

namespace Sdk::RemoteConfig {

namespace {

std::optional<std::string> KeepText(std::string_view text) {
    return std::string(text);
}

const std::string* Find(const std::map<std::string, std::string, std::less<>>& values,
                        std::string_view key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

} // namespace

void DesktopRemoteConfig::SetDefaults(const Defaults& newDefaults) {
    std::map<std::string, std::string, std::less<>> texts;
    for (const DefaultEntry& entry : newDefaults) {
        texts.insert_or_assign(entry.key, ToText(entry.value));
    }
    std::lock_guard lock(mutex);
    defaults = std::move(texts);
    reportedFaults.clear();
}

void DesktopRemoteConfig::Activate(FetchedValues values) {
    std::lock_guard lock(mutex);
    active = std::move(values);
    reportedFaults.clear();
}

std::optional<std::string> DesktopRemoteConfig::GetString(std::string_view key) const {
    return Read<std::string>(key, "text", &KeepText);
}

std::optional<std::int64_t> DesktopRemoteConfig::GetLong(std::string_view key) const {
    return Read<std::int64_t>(key, "an integer", &ParseLong);
}

std::optional<bool> DesktopRemoteConfig::GetBool(std::string_view key) const {
    return Read<bool>(key, "a boolean", &ParseBool);
}

template <typename T>
std::optional<T> DesktopRemoteConfig::Read(std::string_view key, std::string_view typeName,
                                           std::optional<T> (*parse)(std::string_view)) const {
    std::optional<T> result;
    std::string fault;
    {
        std::lock_guard lock(mutex);
        const std::string* activeText = Find(active, key);
        const std::string* defaultText = Find(defaults, key);
        if (activeText) {
            result = parse(*activeText);
            if (!result) {
                fault = "Remote config \"" + std::string(key) + "\": the value \"" + *activeText +
                        "\" is not " + std::string(typeName) +
                        (defaultText ? "; its default is used" : " and the key has no default");
            }
        }
        if (!result && defaultText) {
            result = parse(*defaultText);
            if (!result && fault.empty()) {
                fault = "Remote config \"" + std::string(key) + "\": the default \"" +
                        *defaultText + "\" is not " + std::string(typeName);
            }
        }
        if (!fault.empty() && !reportedFaults.insert(fault).second) {
            fault.clear();
        }
    }
    // Logged outside the lock: a log sink must never be able to stall a fetch thread.
    if (!fault.empty()) {
        Engine::Log::Warning(fault);
    }
    return result;
}

} // namespace Sdk::RemoteConfig
