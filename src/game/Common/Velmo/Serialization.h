// The wrappers that give a list or a dictionary a JSON object form, which is how the settings
// store holds them:
//   Serialization<T>             {"target":[...]}
//   Serialization<TKey, TValue>  {"keys":[...],"values":[...]}   (the dictionary itself is not written)
// Reading is strict (an element of another JSON type makes the whole text unreadable), so a
// damaged saved list is noticed instead of half-read.
#pragma once

#include "engine/json/Json.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace Common::Velmo {

template <typename... Types>
class Serialization;

template <typename T>
class Serialization<T> {
public:
    Serialization() = default;
    explicit Serialization(std::vector<T> list) : target(std::move(list)) {}

    const std::vector<T>& ToList() const& { return target; }
    std::vector<T> ToList() && { return std::move(target); }

    friend void to_json(nlohmann::ordered_json& json, const Serialization& wrapper) {
        json = nlohmann::ordered_json::object();
        json["target"] = wrapper.target;
    }

    // Empty unless `json` is an object whose `target` is an array of T.
    static std::optional<Serialization> FromJson(const nlohmann::ordered_json& json) {
        if (!json.is_object() || !json.contains("target")) {
            return std::nullopt;
        }
        std::optional<std::vector<T>> list = Engine::Json::AsList<T>(json["target"]);
        if (!list) {
            return std::nullopt;
        }
        return Serialization(std::move(*list));
    }

private:
    std::vector<T> target;
};

template <typename TKey, typename TValue>
class Serialization<TKey, TValue> {
public:
    Serialization() = default;
    explicit Serialization(std::map<TKey, TValue> dictionary) : target(std::move(dictionary)) {}

    const std::map<TKey, TValue>& ToDictionary() const& { return target; }
    std::map<TKey, TValue> ToDictionary() && { return std::move(target); }

    // Keys first, then values, each in the dictionary's order.
    friend void to_json(nlohmann::ordered_json& json, const Serialization& wrapper) {
        auto keys = nlohmann::ordered_json::array();
        auto values = nlohmann::ordered_json::array();
        for (const auto& [key, value] : wrapper.target) {
            keys.push_back(key);
            values.push_back(value);
        }
        json = nlohmann::ordered_json::object();
        json["keys"] = std::move(keys);
        json["values"] = std::move(values);
    }

    // Pairs keys[i] -> values[i] up to the shorter list; the surplus of the longer one is
    // dropped. A key given twice keeps its first value.
    static std::optional<Serialization> FromJson(const nlohmann::ordered_json& json) {
        if (!json.is_object() || !json.contains("keys") || !json.contains("values")) {
            return std::nullopt;
        }
        std::optional<std::vector<TKey>> keys = Engine::Json::AsList<TKey>(json["keys"]);
        std::optional<std::vector<TValue>> values = Engine::Json::AsList<TValue>(json["values"]);
        if (!keys || !values) {
            return std::nullopt;
        }
        const std::size_t count = std::min(keys->size(), values->size());
        Serialization wrapper;
        for (std::size_t i = 0; i < count; ++i) {
            if (!wrapper.target.emplace(std::move((*keys)[i]), std::move((*values)[i])).second) {
                Engine::Log::Warning("Saved dictionary key " + Engine::Json::Dump(json["keys"][i]) +
                                     " appears twice; its first value is kept");
            }
        }
        return wrapper;
    }

private:
    std::map<TKey, TValue> target;
};

} // namespace Common::Velmo
