// A runtime and a scene object with a plain component, for the scheduler, event and tween tests.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

namespace SchedulerTests {

class Probe final : public Engine::Component {};

// How an owner stops being there for its timers and coroutines.
enum class OwnerEnd { DeactivateObject, DeactivateParent, DisableComponent, DestroyObject };

inline const char* ToString(OwnerEnd end) {
    switch (end) {
    case OwnerEnd::DeactivateObject: return "DeactivateObject";
    case OwnerEnd::DeactivateParent: return "DeactivateParent";
    case OwnerEnd::DisableComponent: return "DisableComponent";
    case OwnerEnd::DestroyObject: return "DestroyObject";
    }
    return "?";
}

// Ends `owner` (on `object`, below `parent`) the given way; a destroy is flushed by a
// zero-length frame, after which none of the three may be touched.
inline void EndOwner(OwnerEnd end, Engine::Runtime& runtime, Engine::GameObject& parent, Engine::GameObject& object,
                     Engine::Component& owner) {
    switch (end) {
    case OwnerEnd::DeactivateObject: object.SetActive(false); break;
    case OwnerEnd::DeactivateParent: parent.SetActive(false); break;
    case OwnerEnd::DisableComponent: owner.SetEnabled(false); break;
    case OwnerEnd::DestroyObject:
        object.Destroy();
        runtime.Step(0.0f);
        break;
    }
}

class RuntimeTest : public ::testing::Test {
protected:
    Engine::Runtime runtime{{.seed = 1}};
    Engine::GameObject& parent = runtime.GetScene().CreateObject("Parent");
    Engine::GameObject& object = parent.CreateChild("Owner");
    Probe& owner = object.AddComponent<Probe>();

    Engine::Scheduler& Scheduler() { return runtime.GetScheduler(); }
};

} // namespace SchedulerTests
