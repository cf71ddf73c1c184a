// The one loaded scene: its root objects, the registry of live components in creation order,
// searches by component type, deferred destroys and scene changes.
//
// Implements: object creation, the per-frame hook pass (first-frame, then every-frame hooks),
// end-of-frame destruction, "survives scene changes", the sky material the renderer draws.
// Does not: own time or services (Runtime does), draw anything.
#pragma once

#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Engine {

struct Material;

class Scene {
public:
    Scene() = default;
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& GetRoots() const { return roots; }

    // First object with that exact name, depth first over the roots, active or not.
    GameObject* FindObject(std::string_view name) const;
    // Slash-separated path from a root ("TitlePresenter/startButton").
    GameObject* FindPath(std::string_view path) const;

    // First live component of T on an object active in the hierarchy, in creation order.
    template <typename T>
    T* FindComponent() const {
        for (void* each : ComponentsOfType<T>()) {
            if (T* match = static_cast<T*>(each); IsFindable(*match)) {
                return match;
            }
        }
        return nullptr;
    }

    template <typename T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> found;
        for (void* each : ComponentsOfType<T>()) {
            if (T* match = static_cast<T*>(each); IsFindable(*match)) {
                found.push_back(match);
            }
        }
        return found;
    }

    // Live components in creation order (destroyed ones excluded).
    std::vector<Component*> GetLiveComponents() const;

    // The frame's hook pass: first-frame hooks of everything active that has not started,
    // then every-frame hooks. Components added during the pass wait for the next frame.
    void RunUpdatePass();
    // Runs the destroy hooks of everything whose destroy was asked for, then frees it.
    void FlushDestroys();
    // Scene change: every root not marked to survive is destroyed at once.
    void Change();
    // Application quit: the quit hook of every live component, in creation order.
    void NotifyApplicationQuit();

    void SetSkyMaterial(std::shared_ptr<const Material> material) { skyMaterial = std::move(material); }
    const std::shared_ptr<const Material>& GetSkyMaterial() const { return skyMaterial; }

    // Components that asked to leave; called by GameObject.
    void RequestDestroy(GameObject& object);
    void Register(Component& component);

private:
    // The registry's components of type T (as T*, in creation order), worked out again only
    // after the registry changed: the renderer and the UI look up the same few types every frame
    // among a scene's thousand components.
    template <typename T>
    const std::vector<void*>& ComponentsOfType() const {
        TypeList& list = typeLists[std::type_index(typeid(T))];
        if (list.registryVersion != registryVersion) {
            list.components.clear();
            for (Component* component : registry) {
                if (auto* match = dynamic_cast<T*>(component)) {
                    list.components.push_back(match);
                }
            }
            list.registryVersion = registryVersion;
        }
        return list.components;
    }

    struct TypeList {
        std::uint64_t registryVersion = 0;
        std::vector<void*> components;
    };

    static bool IsFindable(const Component& component);
    void DestroyNow(GameObject& object);
    std::unique_ptr<GameObject> Detach(GameObject& object);

    friend class GameObject;

    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<Component*> registry;
    // Counts the registry's changes, so that TypeLists know when they are out of date.
    std::uint64_t registryVersion = 1;
    mutable std::unordered_map<std::type_index, TypeList> typeLists;
    std::vector<WeakRef<GameObject>> pendingDestroys;
    std::uint64_t nextCreationOrder = 1;
    std::shared_ptr<const Material> skyMaterial;
    bool inUpdatePass = false;
};

} // namespace Engine
