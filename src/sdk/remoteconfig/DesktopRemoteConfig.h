// The desktop remote configuration service, held in memory.
//
// Implements: defaults registration, activation of a set of fetched values (replacing the
// previous set), reads as text, 64-bit integer or boolean with the shared conversions. Before
// anything is activated every key answers with its registered default. A value that does not
// convert is logged once per key and value (the game reads some keys every stage) and the
// default answers instead. Every operation is safe from any thread.
// Does not yet: fetch over HTTP(S) or file://, keep a last-fetch status, or persist activated
// values for the next launch; the fetch is a separate piece that feeds Activate.
// Needs: nothing beyond the engine log.
#pragma once

#include "sdk/remoteconfig/RemoteConfig.h"

#include <mutex>
#include <set>

namespace Sdk::RemoteConfig {

class DesktopRemoteConfig final : public RemoteConfigService {
public:
    void SetDefaults(const Defaults& defaults) override;
    void Activate(FetchedValues values) override;

    std::optional<std::string> GetString(std::string_view key) const override;
    std::optional<std::int64_t> GetLong(std::string_view key) const override;
    std::optional<bool> GetBool(std::string_view key) const override;

private:
    template <typename T>
    std::optional<T> Read(std::string_view key, std::string_view typeName,
                          std::optional<T> (*parse)(std::string_view)) const;

    mutable std::mutex mutex;
    std::map<std::string, std::string, std::less<>> defaults;
    FetchedValues active;
    // Faults already logged, so that a bad value read every stage is reported once.
    mutable std::set<std::string, std::less<>> reportedFaults;
};

} // namespace Sdk::RemoteConfig
