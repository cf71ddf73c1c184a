// The Bullet side of the physics module. Only the module's own .cpp files include this.
#pragma once

#include "engine/physics/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine::detail {

inline btVector3 ToBullet(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBullet(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

bool IsFinite(glm::vec3 v);
btVector3 LinearFactor(std::uint8_t constraints);
btVector3 AngularFactor(std::uint8_t constraints);

// What the world last knew of a pose, so that its own writes are told apart from a teleport.
struct PoseTrack {
    std::uint64_t stamp = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    void Record(const Transform& transform);
    // Written by anything but the physics step since the last Record (its own or a parent's pose).
    bool IsMoved(const Transform& transform) const;
};

// A box's placement, in world units, relative to a frame (a body's object, or the world).
struct BoxPlacement {
    glm::vec3 halfExtents;
    glm::vec3 position;
    glm::quat rotation;
};

struct BodyEntry;

struct ColliderEntry {
    BoxCollider* collider = nullptr;
    // The body whose shape holds this box; null: the collider is static.
    BodyEntry* body = nullptr;
    std::uint64_t joinOrder = 0;
    PoseTrack track;
    std::unique_ptr<btBoxShape> staticShape;
    std::unique_ptr<btCollisionObject> staticObject;
};

struct BodyEntry {
    RigidBody* body = nullptr;
    // In join order. One box on the body's own object is the body's shape; otherwise child i
    // of `compound` is the box of colliders[i].
    std::vector<ColliderEntry*> colliders;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    // Centre of mass relative to the object's origin, in the object's rotated frame (world units).
    glm::vec3 centerOfMass{0.0f};
    btVector3 unitInertia{0.0f, 0.0f, 0.0f};
    PoseTrack track;
    glm::vec3 pendingAngularAcceleration{0.0f};
    // Its set of boxes changed; the shape is rebuilt before the next step or ray cast.
    bool reshapePending = false;
};

struct WorldImpl {
    WorldImpl();
    ~WorldImpl();
    WorldImpl(const WorldImpl&) = delete;
    WorldImpl& operator=(const WorldImpl&) = delete;

    // Membership, called by the components as they are enabled and disabled.
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddCollider(BoxCollider& collider);
    void RemoveCollider(BoxCollider& collider);
    void ReshapeCollider(ColliderEntry& entry);

    // Settings of a body in the world.
    void ApplyMassAndMode(BodyEntry& entry);
    void ApplyConstraints(BodyEntry& entry);
    void ApplyGravityFlag(BodyEntry& entry);
    void SetLinearVelocity(BodyEntry& entry, glm::vec3 value);
    void SetAngularVelocity(BodyEntry& entry, glm::vec3 value);
    void ApplyLinear(BodyEntry& entry, glm::vec3 value, ForceMode mode);
    void ApplyAngular(BodyEntry& entry, glm::vec3 value, ForceMode mode);
    // Takes over a pose moved from outside for this one body.
    void SyncBody(BodyEntry& entry);

    void Step(float dt);
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance);

    std::size_t BodyCount() const { return bodies.size(); }

    // Bullet's default pools hold 4096 contact manifolds and collision algorithms (3.6 MiB held
    // for the whole run); a blast of a few dozen boxes uses a few hundred, and what does not fit
    // a pool is allocated one by one.
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }

    // Declared in construction order; Bullet's parts refer to each other.
    btDefaultCollisionConfiguration configuration{SmallPools()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::uint64_t nextJoinOrder = 1;
    // Some boxes lost their body and wait to be given to the next body up, or made static.
    bool homelessPending = false;

private:
    BodyEntry* FindOwningBody(const BoxCollider& collider) const;
    // Moves a box to a body (null: static); returns the body that lost it, to be rebuilt.
    BodyEntry* Attach(ColliderEntry& collider, BodyEntry* body);
    void RebuildBody(BodyEntry& entry);
    void BuildStatic(ColliderEntry& entry);
    void RemoveStatic(ColliderEntry& entry);
    void PlaceBody(BodyEntry& entry);
    void SettleHomeless();
    void SyncAll();
    void WriteBack();
    ColliderEntry* ColliderOf(const btCollisionObject& object, int childIndex) const;
};

} // namespace Engine::detail
