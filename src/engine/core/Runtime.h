// The running engine: one scene, its services, and the frame in its fixed order.
//
// Frame order: input (filled by the backend before Step) -> fixed-step physics (50 Hz
// accumulator, capped catch-up) -> first-frame and every-frame hooks -> timers, coroutine
// resumptions and work posted from other threads -> tweens -> audio (the frame's game time to
// the audio backend) -> deferred destroys.
// Rendering and pacing belong to the app's loop, after Step.
//
// Exactly one Runtime is current at a time; creating one makes it current (tests make a fresh
// one per case), destroying it clears that.
#pragma once

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

class Scheduler;
class TweenManager;
class PhysicsWorld;
class Input;
class Resources;
class Device;
class SettingsStore;
class Audio;

struct RuntimeOptions {
    // Empty: seeded from the operating system, as in play.
    std::optional<std::uint32_t> seed = std::nullopt;
    // Folders searched for assets, first match wins.
    std::vector<std::string> assetRoots = {};
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* TryCurrent();

    // One frame of `seconds` (the virtual clock advances exactly this much).
    void Step(float seconds);
    // Frames of `frameSeconds` until `seconds` have passed; for tests and headless waits.
    void Advance(float seconds, float frameSeconds = 1.0f / 30.0f);

    // The quit hooks of every live component; singletons stop resolving afterwards.
    void Quit();
    bool IsQuitting() const { return quitting; }

    // Distinct for every runtime made in this process; state that belongs to one application
    // run (a singleton's quit flag) keys on it.
    std::uint64_t GetSerial() const { return serial; }

    Scene& GetScene() { return *scene; }
    Time& GetTime() { return time; }
    Random& GetRandom() { return random; }
    Scheduler& GetScheduler() { return *scheduler; }
    TweenManager& GetTweens() { return *tweens; }
    PhysicsWorld& GetPhysics() { return *physics; }
    Input& GetInput() { return *input; }
    Resources& GetResources() { return *resources; }
    Device& GetDevice() { return *device; }
    // An in-memory store until the app opens the one in the data folder.
    SettingsStore& GetSettings() { return *settings; }
    void SetSettings(std::unique_ptr<SettingsStore> store);
    // The null backend until the app plugs in a device.
    Audio& GetAudio() { return *audio; }

private:
    static constexpr int MaxPhysicsStepsPerFrame = 5;

    std::uint64_t serial;
    Time time;
    Random random;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<TweenManager> tweens;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Input> input;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<Device> device;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Audio> audio;
    // Last, so that components die while the services they use still exist.
    std::unique_ptr<Scene> scene;
    float physicsAccumulator = 0.0f;
    bool quitting = false;
    Runtime* previous = nullptr;
};

// Short ways to the current runtime's parts, for game code.
inline Runtime& GetRuntime() { return Runtime::Current(); }
inline Scene& GetScene() { return Runtime::Current().GetScene(); }
inline Time& GetTime() { return Runtime::Current().GetTime(); }
inline Random& GetRandom() { return Runtime::Current().GetRandom(); }

} // namespace Engine
