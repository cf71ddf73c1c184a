// The desktop remote configuration service.
//
// Implements: defaults registration, activation (replacing the previous set), reads as text,
// 64-bit integer or boolean with the shared conversions, and the fetch: one JSON object of
// key -> string, integer or boolean, read on a worker thread from http or https with libcurl
// (peers and host names verified, few redirects, a size cap and a transfer time-out) or from a
// file:// address on this machine (the same size cap and time-out; a regular file or a pipe, read
// on a thread of its own that is never waited for past the time-out); no other scheme. Activated values are kept in an SQLite file, so the next launch answers
// with them before its own fetch has ended. Before anything is activated every key answers with
// its registered default; a value that does not convert is logged once per key and value and
// the default answers instead. Every operation is safe from any thread. The destructor stops
// and joins every fetch still running, so the completion never outlives the service.
// Needs: the engine log, SQLite, and libcurl (libcurl.so.4) at run time: it is loaded by the
// first fetch over the network, so a launch that reads a file never maps it.
#pragma once

#include "engine/log/Log.h"
#include "sdk/remoteconfig/RemoteConfig.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Sdk::RemoteConfig {

struct DesktopRemoteConfigOptions {
    // Where the document is read from; empty: nothing to fetch, the defaults stand.
    std::string sourceUrl;
    // The SQLite file that keeps the activated values; empty: kept in memory only.
    std::string storePath;
    std::chrono::milliseconds timeout{8000};
    std::size_t maxBytes = 256 * 1024;
    long maxRedirects = 3;
    // A certificate bundle to trust instead of the system's (a test server's own certificate).
    std::string caFile;
};

// The address as it may stand in a log line: no user name or password, no query string or
// fragment, control characters escaped.
std::string AddressForLog(std::string_view url);

class DesktopRemoteConfig final : public RemoteConfigService {
public:
    DesktopRemoteConfig();
    explicit DesktopRemoteConfig(DesktopRemoteConfigOptions options);
    ~DesktopRemoteConfig() override;
    DesktopRemoteConfig(const DesktopRemoteConfig&) = delete;
    DesktopRemoteConfig& operator=(const DesktopRemoteConfig&) = delete;

    DependencyStatus CheckDependencies() override;
    void SetDefaults(const Defaults& defaults) override;
    void Fetch(std::chrono::seconds maxCacheAge, FetchCompletion done) override;
    LastFetchStatus GetLastFetchStatus() const override;
    void ActivateFetched() override;
    void Activate(FetchedValues values) override;

    std::optional<std::string> GetString(std::string_view key) const override;
    std::optional<std::int64_t> GetLong(std::string_view key) const override;
    std::optional<bool> GetBool(std::string_view key) const override;

    // Waits for every fetch started so far (tests, shutdown).
    void WaitForFetches();

private:
    template <typename T>
    std::optional<T> Read(std::string_view key, std::string_view typeName,
                          std::optional<T> (*parse)(std::string_view)) const;
    void RunFetch(std::chrono::seconds maxCacheAge, const FetchCompletion& done);
    void Persist(const FetchedValues& values);

    const DesktopRemoteConfigOptions options;
    mutable std::mutex mutex;
    // Activations write the store one at a time, in the order they take effect.
    std::mutex persistMutex;
    std::map<std::string, std::string, std::less<>> defaults;
    // The type of each registered default, as the index of its DefaultValue alternative: a
    // document's value of another JSON type is refused at the fetch.
    std::map<std::string, std::size_t, std::less<>> defaultTypes;
    FetchedValues active;
    FetchedValues fetched;
    LastFetchStatus status = LastFetchStatus::NoFetchYet;
    std::chrono::steady_clock::time_point fetchedAt{};
    // One more at each new set of values or defaults (under `mutex`).
    std::uint64_t valuesAge = 0;
    // A bad value read every stage is reported once per set of values. Guarded by its own
    // mutex, not `mutex`, because the faults are said while it is held: a log sink must never
    // be able to stall a fetch thread.
    mutable std::mutex faultsMutex;
    mutable Engine::Log::Once faults;
    mutable std::uint64_t faultsAge = 0;

    std::atomic<bool> stopping{false};
    std::mutex workersMutex;
    std::vector<std::thread> workers;
};

} // namespace Sdk::RemoteConfig
