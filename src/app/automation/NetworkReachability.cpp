/*
 * Keeps one answer to whether the network is reachable and passes its changes to the device
 * through Apply. The answer is the forced value if there is one, otherwise the last probe result,
 * held in an atomic because a worker thread may write it. StartWorker and StopWorker switch the
 * probing on and off, and on the game clock Apply does the probing and no thread runs.
 */
#include "app/automation/NetworkReachability.h"

#include "engine/device/Device.h"
#include "engine/log/Log.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace App::Automation {

NetworkReachability::NetworkReachability(std::optional<bool> forcedAnswer, Probe systemProbe,
                                         std::chrono::milliseconds refreshEvery)
    : probe(std::move(systemProbe)), refresh(refreshEvery), forced(forcedAnswer) {
    if (!forced) {
        StartWorker();
    }
}

NetworkReachability::~NetworkReachability() { StopWorker(); }

void NetworkReachability::Force(std::optional<bool> reachable) {
    forced = reachable;
    if (forced) {
        StopWorker();
    } else {
        StartWorker();
    }
}

bool NetworkReachability::IsReachable() const { return forced ? *forced : systemReachable.load(); }

void NetworkReachability::ReadOnGameClock() {
    // The thread has to be gone first: StartWorker returns at once while one is joinable.
    StopWorker();
    onGameClock = true;
    if (!forced) {
        StartWorker();
    }
}

void NetworkReachability::Apply(Engine::Device& device, double gameSeconds) {
    // Stored even while an answer is forced, so that lifting it schedules the next read from the
    // current game time.
    lastGameSeconds = gameSeconds;
    if (onGameClock && !forced && gameSeconds >= nextReadAt) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRead >= LeastRealGap) {
            systemReachable = probe ? probe() : false;
            lastRead = now;
        }
        // Moves on even when the probe was skipped. With a 2 s refresh, a read due at 12.0 that
        // comes 5 ms of real time after the last one keeps the old answer, and the next is due at
        // 14.0.
        nextReadAt = gameSeconds + std::chrono::duration<double>(refresh).count();
    }
    const bool reachable = IsReachable();
    // lastApplied is empty before the first call, so that call always writes to the device, but
    // logs nothing.
    if (lastApplied == reachable) {
        return;
    }
    if (lastApplied) {
        Engine::Log::Info(reachable ? "network: reachable" : "network: not reachable");
    }
    lastApplied = reachable;
    device.SetReachability(reachable ? Engine::Reachability::ViaLocalArea : Engine::Reachability::NotReachable);
}

bool NetworkReachability::SystemHasNetwork() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before its
        // family is read.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

void NetworkReachability::StartWorker() {
    if (worker.joinable()) {
        return;
    }
    // The first answer is read here, so the very first frame already sees the machine's state.
    systemReachable = probe ? probe() : false;
    lastRead = std::chrono::steady_clock::now();
    if (onGameClock) {
        nextReadAt = lastGameSeconds + std::chrono::duration<double>(refresh).count();
        return;
    }
    {
        std::lock_guard lock(mutex);
        stopping = false;
    }
    worker = std::thread([this] {
        std::unique_lock lock(mutex);
        // A timeout returns false and leads to another probe; a set stopping flag returns true and
        // ends the thread without waiting out the interval.
        while (!wake.wait_for(lock, refresh, [this] { return stopping; })) {
            // Probing without the lock lets StopWorker set its flag meanwhile, though its join
            // still waits for the probe to return.
            lock.unlock();
            const bool reachable = probe ? probe() : false;
            systemReachable = reachable;
            lock.lock();
        }
    });
}

void NetworkReachability::StopWorker() {
    if (!worker.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

} // namespace App::Automation
