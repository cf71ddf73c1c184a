// The network the game sees (Engine::Device's reachability).
//
// Implements: the system's report, "some interface other than loopback is up and has an
// address", read once at start and then every few seconds on a worker thread, so that no frame
// ever waits for the operating system, or, on a virtual clock, read by the main thread every
// few seconds of game time, so that the moment a change is seen is the same on every run; a
// forced answer (--online, --offline, a script's
// `network` command) that wins over the report until it is lifted.
// Does not: tell mobile data from a local network (a reachable desktop is "via local area"), or
// probe any server: an interface that is up may still lead nowhere.
// Needs: getifaddrs (POSIX), hidden in the .cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Engine {
class Device;
}

namespace App::Automation {

class NetworkReachability {
public:
    using Probe = std::function<bool()>;

    // `probe` answers whether the machine has a network; it runs on the worker thread.
    explicit NetworkReachability(std::optional<bool> forced = std::nullopt, Probe probe = SystemHasNetwork,
                                 std::chrono::milliseconds refresh = std::chrono::seconds(2));
    ~NetworkReachability();
    NetworkReachability(const NetworkReachability&) = delete;
    NetworkReachability& operator=(const NetworkReachability&) = delete;

    // Empty: back to the system's report (read afresh at once).
    void Force(std::optional<bool> reachable);
    std::optional<bool> GetForced() const { return forced; }
    // What the game is to see now.
    bool IsReachable() const;

    // From now on the system is read by Apply, once every `refresh` of the game time it is
    // given, never by a thread racing the game's clock.
    void ReadOnGameClock();

    // Main thread, once a frame: writes the device's reachability when the answer changed
    // since the last call, so that anyone else who sets it in between (a test, the debug panel)
    // keeps their value until the answer changes again. `gameSeconds` is the game's time, for
    // a reader on the game clock.
    void Apply(Engine::Device& device, double gameSeconds = 0.0);

    static bool SystemHasNetwork();

private:
    void StartWorker();
    void StopWorker();

    Probe probe;
    std::chrono::milliseconds refresh;
    std::optional<bool> forced;
    std::atomic<bool> systemReachable{false};
    std::optional<bool> lastApplied;
    bool onGameClock = false;
    // Game seconds; the next read on the game clock is due at or after it.
    double nextReadAt = 0.0;
    // On the game clock a headless run plays minutes in a second, and each read is a dozen
    // system calls (a hundred and thirty reads were a twentieth of a 200-stage run): a read that
    // falls due sooner than this after the last one in real time keeps the last answer, and a
    // change is seen at the first read due after it.
    static constexpr std::chrono::milliseconds LeastRealGap{20};
    std::chrono::steady_clock::time_point lastRead{};
    double lastGameSeconds = 0.0;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread worker;
};

} // namespace App::Automation
