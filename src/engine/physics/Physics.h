// Rigid-body physics of the scene: bodies, box colliders, forces, ray casts.
//
// Implements: dynamic and kinematic rigid bodies with per-axis freeze constraints, velocities,
// forces, torques and explosion forces in the usual force modes; box colliders (static when no
// rigid body owns them); a 50 Hz fixed step that writes the simulated poses back to the scene;
// teleports (a pose written by anything else moves its body before the next step); continuous
// collision detection so that thin cards cannot pass through the table; exact ray casts.
// Does not: other collider shapes, joints, triggers, collision events, layers or masks.
// Needs: a current Runtime (bodies join its PhysicsWorld); Runtime calls FixedStep at 50 Hz.
//
// A rigid body collides with the box colliders on its own object and on its descendants that
// have no rigid body of their own; it pivots about the centre of those boxes. The boxes of
// child objects are fixed to the body at the pose they had when the body last took its shape
// (when a collider joins or leaves, is resized, rescaled or moved from outside physics).
// Components join the world while they are active and enabled, and leave when disabled or
// destroyed; a body that is not in the world keeps its settings and velocities, and forces
// asked of it are dropped.
#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace Engine {

namespace detail {
struct WorldImpl;
struct BodyEntry;
struct ColliderEntry;
} // namespace detail

// World axes that a body may not move along or turn about.
namespace Constraints {
enum : std::uint8_t {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePositionZ = 4,
    FreezeRotationX = 8,
    FreezeRotationY = 16,
    FreezeRotationZ = 32,
    FreezePosition = 7,
    FreezeRotation = 56,
    FreezeAll = 63
};
} // namespace Constraints

enum class ForceMode {
    // Newtons (newton-metres for torque), acting over the next fixed step only.
    Force,
    // Newton-seconds, applied at once.
    Impulse,
    // Metres per second (radians per second), applied at once whatever the mass.
    VelocityChange,
    // Metres per second squared (radians per second squared) over the next fixed step.
    Acceleration
};

class BoxCollider : public Component {
public:
    BoxCollider() = default;
    ~BoxCollider() override;

    // Full edge lengths in the object's local units; the pose's world scale applies on top.
    void SetSize(glm::vec3 value);
    glm::vec3 GetSize() const { return size; }
    // Centre of the box in the object's local space.
    void SetCenter(glm::vec3 value);
    glm::vec3 GetCenter() const { return center; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct detail::WorldImpl;

    void Leave();

    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    detail::WorldImpl* world = nullptr;
    detail::ColliderEntry* entry = nullptr;
};

class RigidBody : public Component {
public:
    RigidBody() = default;
    ~RigidBody() override;

    // Kilograms; values at or below zero are raised to a small positive mass.
    void SetMass(float value);
    float GetMass() const { return mass; }

    // A mask of Constraints. Velocity along a newly frozen axis is dropped; freeing an axis
    // wakes the body.
    void SetConstraints(std::uint8_t value);
    std::uint8_t GetConstraints() const { return constraints; }

    // World space, metres per second and radians per second. Frozen axes read and stay zero.
    void SetLinearVelocity(glm::vec3 value);
    glm::vec3 GetLinearVelocity() const;
    void SetAngularVelocity(glm::vec3 value);
    glm::vec3 GetAngularVelocity() const;

    // Radians per second; faster spin is cut down to it. 7 unless set.
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const { return maxAngularVelocity; }

    void SetUseGravity(bool value);
    bool IsUsingGravity() const { return useGravity; }
    // A kinematic body follows its pose and pushes others; forces do not move it.
    void SetKinematic(bool value);
    bool IsKinematic() const { return kinematic; }

    // World-space force through the centre of mass.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    // World-space torque.
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    // A blast centred at `position`: inside `radius` the body is pushed away from the centre
    // with `force * (1 - distance / radius)`, nothing outside it. A positive
    // `upwardsModifier` lowers the point the push comes from, so the blast lifts more.
    void AddExplosionForce(float force, glm::vec3 position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    // At rest long enough that the world stopped simulating it; any force or velocity wakes it.
    bool IsSleeping() const;
    bool IsInWorld() const { return entry != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct detail::WorldImpl;

    void Leave();

    float mass = 1.0f;
    std::uint8_t constraints = Constraints::None;
    float maxAngularVelocity = 7.0f;
    bool useGravity = true;
    bool kinematic = false;
    // Kept while the body is out of the world, so that it comes back as it left.
    glm::vec3 linearVelocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    detail::WorldImpl* world = nullptr;
    detail::BodyEntry* entry = nullptr;
};

struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;
};

struct RaycastHit {
    // The BoxCollider that was hit.
    Component* collider;
    GameObject* gameObject;
    glm::vec3 point;
    glm::vec3 normal;
    // Scene units from the ray's origin.
    float distance;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step of `dt` seconds: poses moved from outside are taken over, the world is
    // simulated, and the simulated poses are written back.
    void FixedStep(float dt);

    // The nearest collider the ray meets within maxDistance, or nothing. The direction need
    // not be normalised.
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const;

    // Metres per second squared; (0, -9.81, 0) unless set.
    void SetGravity(glm::vec3 value);
    glm::vec3 GetGravity() const;

    // Rigid bodies in the world (static colliders not counted).
    std::size_t BodyCount() const;

private:
    friend class RigidBody;
    friend class BoxCollider;

    std::unique_ptr<detail::WorldImpl> impl;
};

} // namespace Engine
