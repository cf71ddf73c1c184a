// Booleans, lists and dictionaries on top of the settings store, which holds only ints, floats
// and strings. A boolean is the integer 1 or 0; a list or a dictionary is the compact JSON text
// of its wrapper (see Serialization.h), read and written whole.
//
// Reading never writes and never throws: an absent key reads as the default or an empty list; a
// stored text that is not a list of the asked type reads as empty, is reported once per read
// as a warning with the text itself, and stays in the store as it was.
#pragma once

#include "engine/core/Result.h"
#include "engine/core/Runtime.h"
#include "engine/json/Json.h"
#include "engine/settings/SettingsStore.h"
#include "game/Common/Velmo/Serialization.h"

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Velmo {

class PrefsUtility {
public:
    // True exactly when the key holds the integer 1; the default when the key is absent (or
    // holds no integer).
    static bool GetBool(std::string_view key, bool defaultValue = false);
    static void SetBool(std::string_view key, bool value);

    template <typename T>
    static std::vector<T> GetList(std::string_view key) {
        std::optional<Serialization<T>> wrapper = Read<Serialization<T>>(key, "list");
        return wrapper ? std::move(*wrapper).ToList() : std::vector<T>{};
    }

    template <typename T>
    static void SetList(std::string_view key, const std::vector<T>& list) {
        Store().SetString(key, Serialize(Serialization<T>(list)));
    }

    template <typename TKey, typename TValue>
    static std::map<TKey, TValue> GetDictionary(std::string_view key) {
        std::optional<Serialization<TKey, TValue>> wrapper = Read<Serialization<TKey, TValue>>(key, "dictionary");
        return wrapper ? std::move(*wrapper).ToDictionary() : std::map<TKey, TValue>{};
    }

    template <typename TKey, typename TValue>
    static void SetDictionary(std::string_view key, const std::map<TKey, TValue>& dictionary) {
        Store().SetString(key, Serialize(Serialization<TKey, TValue>(dictionary)));
    }

    // The object's compact JSON text: its fields in declaration order (it converts to
    // nlohmann::ordered_json, for example through ODDCARD_JSON_FIELDS).
    template <typename T>
    static std::string Serialize(const T& object) {
        const nlohmann::ordered_json json = object;
        return Engine::Json::Dump(json);
    }

    // A new T read from the text, or a failure with the reason when the text is not JSON or not
    // of T's shape. Types with a strict `FromJson` (the wrappers) are read with it.
    template <typename T>
    static Engine::Result<T> Deserialize(std::string_view json) {
        const Engine::Result<nlohmann::ordered_json> parsed = Engine::Json::ParseOrdered(json);
        if (!parsed.IsOk()) {
            return Engine::Result<T>::Failure(parsed.Error());
        }
        if constexpr (requires { { T::FromJson(parsed.Value()) } -> std::same_as<std::optional<T>>; }) {
            std::optional<T> value = T::FromJson(parsed.Value());
            if (!value) {
                return Engine::Result<T>::Failure("the JSON is not of the expected shape");
            }
            return std::move(*value);
        } else {
            try {
                return parsed.Value().template get<T>();
            } catch (const nlohmann::json::exception& failure) {
                return Engine::Result<T>::Failure(failure.what());
            }
        }
    }

private:
    static Engine::SettingsStore& Store() { return Engine::GetRuntime().GetSettings(); }

    // The stored text of `key`; empty when absent, or when the key holds a number (reported).
    static std::optional<std::string> ReadText(std::string_view key, std::string_view kind);
    static void ReportUnreadable(std::string_view key, std::string_view kind, std::string_view text,
                                 std::string_view reason);

    template <typename Wrapper>
    static std::optional<Wrapper> Read(std::string_view key, std::string_view kind) {
        const std::optional<std::string> text = ReadText(key, kind);
        if (!text) {
            return std::nullopt;
        }
        Engine::Result<Wrapper> wrapper = Deserialize<Wrapper>(*text);
        if (!wrapper.IsOk()) {
            ReportUnreadable(key, kind, *text, wrapper.Error());
            return std::nullopt;
        }
        return std::move(wrapper).Value();
    }
};

} // namespace Common::Velmo
