/*
 * Keeps settings in an in-process map whose values carry their own type. The typed getters go
 * through Read and the typed setters through Set, so the type check and its warning sit in one
 * place. The two also share the record of keys already warned about, which Read consults and Set
 * resets.
 */
#include "engine/settings/SettingsStore.h"

#include "engine/log/Log.h"

namespace Engine {
namespace {

template <typename T>
constexpr const char* TypeName() {
    if constexpr (std::is_same_v<T, int>) {
        return "an int";
    } else if constexpr (std::is_same_v<T, float>) {
        return "a float";
    } else {
        return "a string";
    }
}

const char* HeldTypeName(const SettingsValue& value) {
    return std::visit([](const auto& held) { return TypeName<std::decay_t<decltype(held)>>(); }, value);
}

} // namespace

SettingsStore::~SettingsStore() = default;

template <typename T>
T MemorySettingsStore::Read(std::string_view key, T fallback) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return fallback;
    }
    // Matches the exact type, with no conversion between numbers: after SetInt("volume", 1),
    // GetFloat("volume", 0.5f) gives 0.5, not 1.0.
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    // Once per key: the game may read the same key every frame.
    if (!mistypedKeys.IsSaid(key)) {
        mistypedKeys.Warning(key, "Setting \"" + std::string(key) + "\" holds " + HeldTypeName(found->second) +
                                      " but was read as " + TypeName<T>() + "; the fallback is used");
    }
    return fallback;
}

int MemorySettingsStore::GetInt(std::string_view key, int fallback) const { return Read<int>(key, fallback); }

float MemorySettingsStore::GetFloat(std::string_view key, float fallback) const {
    return Read<float>(key, fallback);
}

std::string MemorySettingsStore::GetString(std::string_view key, std::string_view fallback) const {
    return Read<std::string>(key, std::string(fallback));
}

std::optional<SettingsValue> MemorySettingsStore::GetValue(std::string_view key) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemorySettingsStore::SetInt(std::string_view key, int value) { Set(key, value); }
void MemorySettingsStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void MemorySettingsStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

// Assigning the whole variant lets a key change type, say from int to string. The key is copied
// into a string only when it is new.
void MemorySettingsStore::Set(std::string_view key, SettingsValue value) {
    if (const auto found = values.find(key); found != values.end()) {
        found->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
    // The new value may have another type, so a later mismatched read has to warn again. DeleteKey
    // can skip this, since a deleted key comes back only through here.
    mistypedKeys.Forget(key);
}

bool MemorySettingsStore::HasKey(std::string_view key) const { return values.find(key) != values.end(); }

void MemorySettingsStore::DeleteKey(std::string_view key) {
    if (const auto found = values.find(key); found != values.end()) {
        values.erase(found);
    }
}

} // namespace Engine
