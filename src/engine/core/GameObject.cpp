/*
 * Keeps the scene's object tree, with the poses, activation state and component hooks that hang on
 * it. Local pose values are stored and world values are worked out through the parents on request,
 * while activation is cached per object and refreshed down the subtree. A change by SetActive or
 * SetParent first updates that cache and then walks the components to run their hooks, so a hook
 * already sees the new state. Ownership sits in the parents' child lists or the scene's root list,
 * and destruction is handed to the scene.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/scheduler/Scheduler.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>

namespace Engine {
namespace {

// Ids stay unique across runtimes in one process, so a test that builds two scenes never sees
// two poses share an identity.
std::atomic<int> lastObjectId{0};

// Without a current Runtime there is no scheduler to ask, and the call does nothing.
void StopCoroutinesOf(const Component& component) {
    if (Runtime* runtime = Runtime::TryCurrent()) {
        runtime->GetScheduler().StopOwnedBy(component);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Object

Object::Object() : instanceId(++lastObjectId), liveness(std::make_shared<Liveness>()) {}

// Weak references share this flag and read empty from here on. As the base destructor it runs
// after the derived ones, so they still read the object as alive during those unless MarkDead came
// first.
Object::~Object() { liveness->alive = false; }

// ---------------------------------------------------------------------------------------------
// Transform

const std::string& Transform::GetName() const { return gameObject->GetName(); }

glm::quat Transform::EulerToQuat(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat yaw = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat pitch = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat roll = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first: roll, then pitch, then yaw. QuatToEuler unpicks exactly
    // this product, so the two must change together.
    return yaw * pitch * roll;
}

glm::vec3 Transform::QuatToEuler(glm::quat q) {
    // Inverse of yaw * pitch * roll: the rotation matrix's third row and column give pitch,
    // then yaw and roll follow; near +-90 degrees pitch roll is folded into yaw.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]
    const float sinPitch = -m[2][1];
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    // Near the poles yaw and roll turn about the same axis and can't be told apart. From about
    // 89.2 degrees the pitch snaps to 90 and roll to 0: pitch 90, yaw 30, roll 10 comes back as
    // 90, 20, 0, which is the same rotation.
    if (sinPitch >= 0.9999f || sinPitch <= -0.9999f) {
        pitch = sinPitch > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    } else {
        // The bounds keep asin within its domain.
        pitch = std::asin(std::clamp(sinPitch, -1.0f, 1.0f));
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    }
    glm::vec3 degrees = glm::degrees(glm::vec3(pitch, yaw, roll));
    // Negative angles are wrapped up by a full turn, so -30 reads as 330.
    for (int i = 0; i < 3; ++i) {
        if (degrees[i] < 0.0f) {
            degrees[i] += 360.0f;
        }
    }
    return degrees;
}

glm::vec3 Transform::GetLocalEulerAngles() const { return QuatToEuler(localRotation); }

void Transform::SetLocalPosition(glm::vec3 value) {
    localPosition = value;
    ++poseStamp;
}

void Transform::SetLocalRotation(glm::quat value) {
    // Normalizing on each write stops rounding errors from building up when a rotation is read,
    // multiplied and stored again.
    localRotation = glm::normalize(value);
    ++poseStamp;
}

void Transform::SetLocalScale(glm::vec3 value) {
    localScale = value;
    ++poseStamp;
}

void Transform::SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }

// Scale applies first, then rotation, then translation.
glm::mat4 Transform::GetLocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::GetLocalToWorldMatrix() const {
    return parent ? parent->GetLocalToWorldMatrix() * GetLocalMatrix() : GetLocalMatrix();
}

// The object's own rotation and scale don't move its origin, so the parent's matrix is enough.
glm::vec3 Transform::GetPosition() const {
    return parent ? glm::vec3(parent->GetLocalToWorldMatrix() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

glm::quat Transform::GetRotation() const {
    return parent ? parent->GetRotation() * localRotation : localRotation;
}

// Multiplies axis by axis and ignores rotations, so it is an approximation when a child is turned
// under an unevenly scaled parent.
glm::vec3 Transform::GetLossyScale() const {
    return parent ? parent->GetLossyScale() * localScale : localScale;
}

void Transform::SetPosition(glm::vec3 world) {
    if (parent) {
        SetLocalPosition(glm::vec3(glm::inverse(parent->GetLocalToWorldMatrix()) * glm::vec4(world, 1.0f)));
    } else {
        SetLocalPosition(world);
    }
}

void Transform::SetRotation(glm::quat world) {
    // Undoes the parent's world rotation from the left, the inverse of the product in GetRotation.
    SetLocalRotation(parent ? glm::inverse(parent->GetRotation()) * world : world);
}

// Writes the fields directly because the setters would bump poseStamp. Scale is left as it is.
void Transform::SetPoseFromSimulation(glm::vec3 worldPosition, glm::quat worldRotation) {
    if (parent) {
        localPosition = glm::vec3(glm::inverse(parent->GetLocalToWorldMatrix()) * glm::vec4(worldPosition, 1.0f));
        localRotation = glm::normalize(glm::inverse(parent->GetRotation()) * worldRotation);
    } else {
        localPosition = worldPosition;
        localRotation = glm::normalize(worldRotation);
    }
}

int Transform::GetChildCount() const { return static_cast<int>(gameObject->children.size()); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) {
        return nullptr;
    }
    return &gameObject->children[static_cast<std::size_t>(index)]->transform;
}

Transform* Transform::Find(std::string_view childName) const {
    GameObject* child = gameObject->FindChild(childName);
    return child ? &child->transform : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Component

Transform& Component::GetTransform() const { return gameObject->GetTransform(); }

const std::string& Component::GetName() const { return gameObject->GetName(); }

bool Component::IsActiveAndEnabled() const {
    return !destroyed && enabled && gameObject->IsActiveInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (enabled == value) {
        return;
    }
    enabled = value;
    // Only the flag is stored for a component not yet created or on an inactive object; the
    // activation walk reads it later.
    if (!created || destroyed || !gameObject->IsActiveInHierarchy()) {
        return;
    }
    if (value) {
        enabledCalled = true;
        OnEnable();
    } else {
        enabledCalled = false;
        // Coroutines stop before the hook, so OnDisable runs after they have ended.
        StopCoroutinesOf(*this);
        OnDisable();
    }
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& owner, std::string objectName)
    : scene(&owner), name(std::move(objectName)), transform(*this) {}

GameObject::~GameObject() = default;

bool GameObject::IsActiveInHierarchy() const {
    return activeInHierarchy;
}

void GameObject::RefreshActiveInHierarchy() {
    // Reads the parent's cached value, so the parent must be up to date first; the recursion goes
    // top down for that reason.
    activeInHierarchy = activeSelf && (!parentObject || parentObject->activeInHierarchy);
    for (auto& child : children) {
        child->RefreshActiveInHierarchy();
    }
}

// Under an inactive parent only the object's own flag changes and no hook runs, since its state in
// the hierarchy stays inactive. The hooks follow when the parent is activated.
void GameObject::SetActive(bool value) {
    if (activeSelf == value) {
        return;
    }
    const bool parentActive = !parentObject || parentObject->IsActiveInHierarchy();
    activeSelf = value;
    RefreshActiveInHierarchy();
    if (parentActive) {
        OnHierarchyActivationChanged(value);
    }
}

void GameObject::OnHierarchyActivationChanged(bool nowActive) {
    // Snapshot: a hook may add components or children, which must not invalidate this walk.
    std::vector<Component*> own;
    own.reserve(components.size());
    for (auto& component : components) {
        own.push_back(component.get());
    }
    for (Component* component : own) {
        if (component->destroyed) {
            continue;
        }
        if (nowActive) {
            if (!component->created) {
                // Set before the hook, so that a nested activation from inside OnCreate can't
                // create the component twice.
                component->created = true;
                component->OnCreate();
            }
            // OnCreate may have deactivated us again.
            if (component->enabled && !component->enabledCalled && activeSelf && IsActiveInHierarchy()) {
                // enabledCalled remembers that OnEnable has been delivered. It is set before the
                // call, so a hook that deactivates its own object still gets the matching
                // OnDisable.
                component->enabledCalled = true;
                component->OnEnable();
            }
        } else if (component->enabledCalled) {
            component->enabledCalled = false;
            StopCoroutinesOf(*component);
            component->OnDisable();
        }
    }
    std::vector<GameObject*> kids;
    kids.reserve(children.size());
    for (auto& child : children) {
        kids.push_back(child.get());
    }
    for (GameObject* child : kids) {
        // A child switched off by its own flag stays inactive either way, and its whole subtree is
        // skipped.
        if (child->activeSelf) {
            child->OnHierarchyActivationChanged(nowActive);
        }
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    // The owner must be set before registration and hooks, which may ask for the object. The
    // reference stays valid after the move because only the pointer changes hands.
    ref.gameObject = this;
    components.push_back(std::move(component));
    scene->Register(ref);
    // On an inactive object the component is registered but not created; OnCreate then waits for
    // the first activation.
    if (IsActiveInHierarchy()) {
        ref.created = true;
        ref.OnCreate();
        // OnCreate may have disabled or destroyed the component, deactivated the object, or
        // already caused OnEnable to run, so everything is checked again.
        if (ref.enabled && !ref.enabledCalled && !ref.destroyed && IsActiveInHierarchy()) {
            ref.enabledCalled = true;
            ref.OnEnable();
        }
    }
}

GameObject& GameObject::CreateChild(std::string childName) { return scene->CreateObject(std::move(childName), this); }

GameObject* GameObject::GetParent() const { return parentObject; }

void GameObject::SetParent(GameObject* newParent) {
    if (newParent == parentObject) {
        return;
    }
    // The walk starts at the new parent itself, so an object is also refused as its own parent.
    for (GameObject* p = newParent; p; p = p->parentObject) {
        if (p == this) {
            return; // a cycle would orphan the subtree
        }
    }
    const bool wasActive = IsActiveInHierarchy();
    std::unique_ptr<GameObject> self = scene->Detach(*this);
    parentObject = newParent;
    transform.parent = newParent ? &newParent->transform : nullptr;
    // The local pose is kept, so the world pose can jump; the stamp reports that as a teleport.
    ++transform.poseStamp;
    if (newParent) {
        newParent->children.push_back(std::move(self));
    } else {
        scene->roots.push_back(std::move(self));
    }
    RefreshActiveInHierarchy();
    const bool nowActive = IsActiveInHierarchy();
    // Moving between two active parents, or two inactive ones, runs no hooks.
    if (wasActive != nowActive) {
        OnHierarchyActivationChanged(nowActive);
    }
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (const auto& child : children) {
        if (child->name == childName) {
            return child.get();
        }
    }
    return nullptr;
}

// Takes one name per step: "Geometry/Bear" looks for "Geometry" below this object, then "Bear"
// below that. An empty path gives this object itself.
GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        current = current->FindChild(part);
        if (!current) {
            return nullptr;
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

void GameObject::Destroy() {
    // A repeated call is ignored, so the scene gets one request per object from here.
    if (destroyPending) {
        return;
    }
    destroyPending = true;
    scene->RequestDestroy(*this);
}

// Lists parents before their children.
void GameObject::CollectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (auto& child : children) {
        child->CollectSubtree(out);
    }
}

// Only marks the components and frees nothing. From then on GetComponent passes over them and the
// activation walk skips them.
void GameObject::KillSubtree() {
    for (auto& component : components) {
        component->destroyed = true;
    }
    for (auto& child : children) {
        child->KillSubtree();
    }
}

} // namespace Engine
