// Remote configuration: tuning numbers, advert ids and version gates read by key, with a
// default registered for every key so that a value is always there, fetched or not.
//
// Implements: the interface the game reads through (dependency check, defaults registration,
// fetch with a maximum cache age, last-fetch status, activation, reads as text, 64-bit integer
// or boolean) and the text conversions every implementation shares, so that all of them accept
// and refuse the same values.
// Needs: the engine log, for values that do not convert.
#pragma once

#include <chrono>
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

// What the dependency check found. Only Available lets the service run; the others name why it
// cannot, for the log.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

std::string_view DependencyStatusName(DependencyStatus status);

// How a fetch ended, as its completion is told.
enum class FetchOutcome { Completed, Faulted, Cancelled };

// What the last fetch left behind; only Success has fetched values waiting for activation.
enum class LastFetchStatus { NoFetchYet, Success, Failure };

using FetchCompletion = std::function<void(FetchOutcome)>;

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;

    // Whether the service can run on this device at all; when it cannot, nothing is fetched
    // and the defaults answer.
    virtual DependencyStatus CheckDependencies() { return DependencyStatus::Available; }

    // Asks the server for the values, accepting a copy fetched within `maxCacheAge`. Returns
    // at once; `done` runs exactly once, possibly on a worker thread. A service with nothing
    // to ask completes at once and leaves the status as it was.
    virtual void Fetch(std::chrono::seconds maxCacheAge, FetchCompletion done) {
        static_cast<void>(maxCacheAge);
        done(FetchOutcome::Completed);
    }
    virtual LastFetchStatus GetLastFetchStatus() const { return LastFetchStatus::NoFetchYet; }
    // Makes the values of the last successful fetch the active set. Safe from any thread.
    virtual void ActivateFetched() {}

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
