// Base of the scene components the game expects exactly one of, reached through `Instance()`.
// If the scene holds none, one is made on the spot on a holder object that survives scene
// changes. Duplicates are never destroyed here: a subclass that must stay unique checks
// itself against `Instance()` when it is created.
#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace Common::Velmo {

namespace detail {

// "Common::PolygonObjectManager" for the holder's name, from the compiler's own type name.
template <typename T>
std::string QualifiedTypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(typeid(T).name());
}

} // namespace detail

template <typename T>
class SceneSingleton : public Engine::Component {
public:
    // Nothing once the application has begun to quit; callers do not test for it.
    static T* Instance() {
        if (IsApplicationQuitting()) {
            return nullptr;
        }
        if (T* cached = instance.Get()) {
            return cached;
        }
        Engine::Scene& scene = Engine::GetScene();
        // With two or more in the scene the first one found wins, silently.
        instance = scene.FindComponent<T>();
        if (!instance) {
            // Recursive: the new component's creation hook may ask for Instance() itself.
            std::lock_guard lock(syncObj);
            Engine::GameObject& holder = scene.CreateObject(detail::QualifiedTypeName<T>() + " (singleton)");
            instance = &holder.AddComponent<T>();
            holder.MarkSurvivesSceneChange();
        }
        return instance.Get();
    }

    void OnApplicationQuit() override {
        quittingRuntime = Engine::GetRuntime().GetSerial();
    }

    // Any component of the type going away clears the cache, the cached one or not; the next
    // access finds the survivor again.
    void OnDestroy() override { instance.Reset(); }

private:
    // The quit flag belongs to one application run; a fresh runtime (a new run of the game in
    // the same process, as tests do) starts with it clear.
    static bool IsApplicationQuitting() {
        const Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
        return runtime == nullptr || (quittingRuntime != 0 && quittingRuntime == runtime->GetSerial());
    }

    static inline Engine::WeakRef<T> instance;
    static inline std::recursive_mutex syncObj;
    static inline std::uint64_t quittingRuntime = 0;
};

} // namespace Common::Velmo
