// Scene objects, their poses and their components.
//
// Implements: the object tree (parents own children), poses with local and derived world
// values, integer instance ids, components with their hooks, activation, deferred destroy,
// weak references that read empty once their object is gone.
// Does not: run frames (Runtime), render, simulate physics; those read this model.
// Needs: a current Runtime for instance ids and the component registry.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class GameObject;
class Component;
class Scene;
class Runtime;

// Shared by an object and every weak reference to it; `alive` drops when the object dies.
struct Liveness {
    bool alive = true;
};

// Base of everything the scene hands out ids for.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceId() const { return instanceId; }
    const std::shared_ptr<Liveness>& GetLiveness() const { return liveness; }

protected:
    void MarkDead() { liveness->alive = false; }

private:
    int instanceId;
    std::shared_ptr<Liveness> liveness;
};

// A reference that reads as empty once the object has been destroyed, the way the game
// expects "a destroyed component compares equal to nothing".
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) // NOLINT(google-explicit-constructor): a plain pointer converts on purpose
        : target(object), life(object ? object->GetLiveness() : nullptr) {}

    T* Get() const {
        auto alive = life.lock();
        return (alive && alive->alive) ? target : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { target = nullptr; life.reset(); }

private:
    T* target = nullptr;
    std::weak_ptr<Liveness> life;
};

// The pose of a scene object. Local values are stored; world values are derived from the parent.
class Transform final : public Object {
public:
    explicit Transform(GameObject& owner) : gameObject(&owner) {}

    GameObject& GetGameObject() const { return *gameObject; }
    const std::string& GetName() const;

    glm::vec3 GetLocalPosition() const { return localPosition; }
    glm::quat GetLocalRotation() const { return localRotation; }
    glm::vec3 GetLocalScale() const { return localScale; }
    // Euler angles in degrees, applied Z, then X, then Y (yaw last), the usual convention of
    // a Y-up left-handed scene.
    glm::vec3 GetLocalEulerAngles() const;

    void SetLocalPosition(glm::vec3 value);
    void SetLocalRotation(glm::quat value);
    void SetLocalScale(glm::vec3 value);
    void SetLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 GetPosition() const;
    glm::quat GetRotation() const;
    glm::vec3 GetLossyScale() const;
    void SetPosition(glm::vec3 world);
    void SetRotation(glm::quat world);

    glm::mat4 GetLocalMatrix() const;
    glm::mat4 GetLocalToWorldMatrix() const;

    Transform* GetParent() const { return parent; }
    int GetChildCount() const;
    Transform* GetChild(int index) const;
    // Direct child by exact name, or nothing.
    Transform* Find(std::string_view childName) const;

    // Bumped by every write from outside the physics step, so a rigid body can tell that its
    // object was teleported and move with it.
    std::uint64_t GetPoseStamp() const { return poseStamp; }
    // Used by the physics step to write the simulated pose without counting as a teleport.
    void SetPoseFromSimulation(glm::vec3 worldPosition, glm::quat worldRotation);

    static glm::quat EulerToQuat(glm::vec3 degrees);
    static glm::vec3 QuatToEuler(glm::quat rotation);

private:
    friend class GameObject;
    friend class Scene;

    GameObject* gameObject;
    Transform* parent = nullptr;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    std::uint64_t poseStamp = 0;
};

// A behaviour attached to a scene object. Hooks run on the main thread, in creation order.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *gameObject; }
    Transform& GetTransform() const;
    const std::string& GetName() const;

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    bool HasCreated() const { return created; }
    bool HasStarted() const { return started; }
    bool IsDestroyed() const { return destroyed; }

    // Created: when added to an object active in the hierarchy, otherwise at its first activation.
    virtual void OnCreate() {}
    // Each time it becomes active and enabled (after OnCreate the first time).
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Before the first OnUpdate, in the first frame in which it is active.
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    // Only for components that were created.
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Scene;

    GameObject* gameObject = nullptr;
    std::uint64_t creationOrder = 0;
    bool enabled = true;
    bool created = false;
    bool started = false;
    bool destroyed = false;
    bool enabledCalled = false;
};

class GameObject final : public Object {
public:
    // Objects are made through Scene::CreateObject or GameObject::CreateChild.
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& GetName() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    Scene& GetScene() const { return *scene; }

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }

    bool IsActiveSelf() const { return activeSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool value);

    // Survives Scene::Change; only meaningful on a root object.
    void MarkSurvivesSceneChange() { survivesSceneChange = true; }
    bool SurvivesSceneChange() const { return survivesSceneChange; }

    GameObject& CreateChild(std::string childName);
    // Moves this object under a new parent (nullptr: to the scene root), keeping its local pose.
    void SetParent(GameObject* newParent);
    GameObject* GetParent() const;
    const std::vector<std::unique_ptr<GameObject>>& GetChildren() const { return children; }
    GameObject* FindChild(std::string_view childName) const;
    // Slash-separated path of names below this object ("Geometry/Bear").
    GameObject* FindPath(std::string_view path) const;

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& component : components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->destroyed) {
                return match;
            }
        }
        return nullptr;
    }

    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !IsActiveInHierarchy()) {
            return nullptr;
        }
        if (auto* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : children) {
            if (auto* found = child->GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& GetComponents() const { return components; }

    // Deferred to the end of the frame; the object and its children go with their components.
    void Destroy();
    bool IsDestroyPending() const { return destroyPending; }

private:
    friend class Scene;
    friend class Transform;

    void Attach(std::unique_ptr<Component> component);
    void OnHierarchyActivationChanged(bool nowActive);
    // Works out activeInHierarchy again for this object and everything under it, from its
    // parent's: after its own flag or its parent changed, before any hook runs.
    void RefreshActiveInHierarchy();
    void CollectSubtree(std::vector<GameObject*>& out);
    void KillSubtree();

    Scene* scene;
    std::string name;
    Transform transform;
    GameObject* parentObject = nullptr;
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    // activeSelf and the parent's activeInHierarchy, kept up to date: every component's frame
    // hook asks it, and walking the parents each time was a tenth of a headless run.
    bool activeInHierarchy = true;
    bool survivesSceneChange = false;
    bool destroyPending = false;
};

} // namespace Engine
