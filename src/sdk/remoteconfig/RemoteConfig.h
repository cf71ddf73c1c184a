// Remote configuration: tuning numbers, advert ids and version gates read by key, with a
// default registered for every key so that a value is always there, fetched or not.
//
// Implements: the interface the game reads through (defaults registration, activation of a set
// of fetched values, reads as text, 64-bit integer or boolean) and the text conversions every
// implementation shares, so that all of them accept and refuse the same values.
// Does not yet: fetch from a server, report the status of the last fetch, or keep activated
// values across launches; those arrive with the fetch, which hands what it fetched to Activate.
// Needs: the engine log, for values that do not convert.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Sdk::RemoteConfig {

// A default as the game declares it.
using DefaultValue = std::variant<bool, std::int32_t, std::string>;

struct DefaultEntry {
    std::string key;
    DefaultValue value;
};

// Kept in the order the game declares them, so that a listing reads like the game's table.
using Defaults = std::vector<DefaultEntry>;

// What a fetch delivers: one text per key, converted only when it is read, because the
// service cannot know which type the game will ask for.
using FetchedValues = std::map<std::string, std::string, std::less<>>;

// The text a default is kept as: "true" / "false", plain decimal, or the string itself.
std::string ToText(const DefaultValue& value);
// Decimal digits with an optional sign, white space around allowed, within 64 bits.
std::optional<std::int64_t> ParseLong(std::string_view text);
// "true", "false", "1" or "0" in any letter case, white space around allowed.
std::optional<bool> ParseBool(std::string_view text);

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;

    // Replaces every registered default; from its return each key of `defaults` has a value.
    virtual void SetDefaults(const Defaults& defaults) = 0;

    // Makes `values` the active set, replacing the one before: its keys answer with these
    // values from now on, every other key with its default again. Safe to call from the
    // thread a fetch completes on while the main thread reads.
    virtual void Activate(FetchedValues values) = 0;

    // The active value of `key` converted to the type asked for; a value that does not convert
    // is logged and the key's default answers instead. Nothing when the key has neither a
    // usable value nor a default of that type.
    virtual std::optional<std::string> GetString(std::string_view key) const = 0;
    virtual std::optional<std::int64_t> GetLong(std::string_view key) const = 0;
    virtual std::optional<bool> GetBool(std::string_view key) const = 0;
};

} // namespace Sdk::RemoteConfig
