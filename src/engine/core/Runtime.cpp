#include "engine/core/Runtime.h"

#include "engine/audio/Audio.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/resources/Resources.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/settings/SettingsStore.h"
#include "engine/tween/Tween.h"

#include <cmath>
#include <stdexcept>

namespace Engine {
namespace {

Runtime* current = nullptr;
std::uint64_t lastSerial = 0;

} // namespace

Runtime::Runtime(RuntimeOptions options)
    : serial(++lastSerial),
      random(options.seed ? *options.seed : Random::EntropySeed()),
      scheduler(std::make_unique<Scheduler>()),
      tweens(std::make_unique<TweenManager>()),
      physics(nullptr),
      input(std::make_unique<Input>()),
      resources(std::make_unique<Resources>(options.assetRoots)),
      device(std::make_unique<Device>()),
      settings(std::make_unique<MemorySettingsStore>()),
      audio(std::make_unique<Audio>(time, *resources)),
      scene(nullptr),
      previous(current) {
    // Physics and the scene are made once this runtime is current: their constructors and
    // the components they hold may already ask for it.
    current = this;
    physics = std::make_unique<PhysicsWorld>();
    scene = std::make_unique<Scene>();
}

Runtime::~Runtime() {
    // Components go first, while every service they might call in their destroy hooks exists.
    Runtime* outer = previous;
    current = this;
    scene.reset();
    physics.reset();
    tweens.reset();
    scheduler.reset();
    current = outer;
}

Runtime& Runtime::Current() {
    if (!current) {
        throw std::logic_error("no engine runtime is running");
    }
    return *current;
}

Runtime* Runtime::TryCurrent() { return current; }

void Runtime::SetSettings(std::unique_ptr<SettingsStore> store) {
    if (store) {
        settings = std::move(store);
    }
}

void Runtime::Step(float seconds) {
    if (!(seconds >= 0.0f) || !std::isfinite(seconds)) {
        seconds = 0.0f;
    }
    time.BeginFrame(seconds);

    // Physics at a fixed 50 Hz; a long frame catches up a few steps and drops the rest, so a
    // stall never turns into a spiral of ever longer frames.
    physicsAccumulator += time.GetDeltaTime();
    int steps = 0;
    while (physicsAccumulator >= Time::FixedDeltaTime && steps < MaxPhysicsStepsPerFrame) {
        physics->FixedStep(Time::FixedDeltaTime);
        physicsAccumulator -= Time::FixedDeltaTime;
        ++steps;
    }
    if (steps == MaxPhysicsStepsPerFrame) {
        physicsAccumulator = std::fmod(physicsAccumulator, Time::FixedDeltaTime);
    }

    scene->RunUpdatePass();
    scheduler->Update(time.GetTime());
    tweens->Update(time.GetDeltaTime());
    audio->Update();
    scene->FlushDestroys();
    input->EndFrame();
}

void Runtime::Advance(float seconds, float frameSeconds) {
    if (!(frameSeconds > 0.0f)) {
        frameSeconds = 1.0f / 30.0f;
    }
    // Whole frames, with the remainder as a last short frame, so that the clock lands exactly.
    double remaining = seconds;
    while (remaining > 1e-7) {
        const float dt = static_cast<float>(std::min<double>(remaining, frameSeconds));
        Step(dt);
        remaining -= dt;
    }
}

void Runtime::Quit() {
    if (quitting) {
        return;
    }
    quitting = true;
    scene->NotifyApplicationQuit();
}

} // namespace Engine
