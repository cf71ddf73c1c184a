// Small helpers on nlohmann-json for everything that reads or writes JSON text: the engine's
// materials and sprite sheets, remote config, saved lists.
//
// Implements: compact text that never throws (invalid UTF-8 in a string is replaced, not
// fatal), parsing that never throws and says why it failed, strict typed reads of a value or a
// member with a fallback, and a field list for plain records that keeps declaration order.
// Does not: validate schemas or keep comments; callers decide what a missing member means.
// Needs: nlohmann-json (header only). Both `nlohmann::json` (members sorted by name) and
// `nlohmann::ordered_json` (members in insertion order) are accepted everywhere.
#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine::Json {

// The text on one line, no spaces: `{"target":[true,false,true]}`.
std::string Dump(const nlohmann::json& value);
std::string Dump(const nlohmann::ordered_json& value);

// Arrays and objects nested deeper than this are refused as malformed.
inline constexpr int MaxNesting = 128;

// A failure, with the reason, on malformed text (trailing text included) or text nested deeper
// than MaxNesting.
Result<nlohmann::json> Parse(std::string_view text);
Result<nlohmann::ordered_json> ParseOrdered(std::string_view text);

// The value as T when its JSON type is exactly T's: a boolean for bool, a whole number in range
// for an integer type (never 1.5, never true), any number for a floating type, a string for
// std::string. Empty otherwise. nlohmann's own get<T>() converts silently instead.
template <typename T, typename JsonT>
std::optional<T> As(const JsonT& value) {
    if constexpr (std::same_as<T, bool>) {
        if (value.is_boolean()) {
            return value.template get<bool>();
        }
    } else if constexpr (std::integral<T>) {
        if (value.is_number_unsigned()) {
            const auto number = value.template get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return static_cast<T>(number);
            }
        } else if (value.is_number_integer()) {
            const auto number = value.template get<std::int64_t>();
            if (std::in_range<T>(number)) {
                return static_cast<T>(number);
            }
        }
    } else if constexpr (std::floating_point<T>) {
        if (value.is_number()) {
            return value.template get<T>();
        }
    } else if constexpr (std::same_as<T, std::string>) {
        if (value.is_string()) {
            return value.template get<std::string>();
        }
    } else {
        static_assert(std::same_as<T, void>, "Json::As reads bool, integers, floats and std::string");
    }
    return std::nullopt;
}

// Every element as T (see As), or empty when the value is not an array or any element is not a T.
template <typename T, typename JsonT>
std::optional<std::vector<T>> AsList(const JsonT& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<T> list;
    list.reserve(value.size());
    for (const JsonT& element : value) {
        std::optional<T> item = As<T>(element);
        if (!item) {
            return std::nullopt;
        }
        list.push_back(std::move(*item));
    }
    return list;
}

// The member `name` of an object as T, or `fallback` when the value is not an object, the
// member is missing or it has another type.
template <typename T, typename JsonT>
T GetMember(const JsonT& object, std::string_view name, T fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    const auto found = object.find(name);
    if (found == object.end()) {
        return fallback;
    }
    return As<T>(*found).value_or(std::move(fallback));
}

template <typename JsonT>
std::string GetMember(const JsonT& object, std::string_view name, const char* fallback) {
    return GetMember<std::string>(object, name, std::string(fallback));
}

} // namespace Engine::Json

// Inside a plain record: converts the listed fields to and from `nlohmann::ordered_json` in the
// order given, so the text keeps the declaration order. Reading keeps a member's default when it
// is missing and throws nlohmann's type_error when it has another type (callers that must not
// throw go through a parse that catches it).
#define ODDCARD_JSON_FIELDS(Type, ...)                                                                  \
    friend void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) {          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                          \
    }                                                                                                    \
    friend void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) {        \
        Type nlohmann_json_default_obj;                                                                  \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))           \
    }
