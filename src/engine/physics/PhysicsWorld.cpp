#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace Engine {
namespace detail {
namespace {

// Tags in btCollisionObject::getUserIndex, to tell what the user pointer is.
constexpr int StaticColliderTag = 1;
constexpr int BodyTag = 2;

// A collider of zero thickness (a flat sprite card) still needs a box the narrow phase and
// ray casts can work with.
constexpr float MinHalfExtent = 0.0005f;
constexpr float DefaultMargin = 0.04f;
constexpr float DefaultFriction = 0.5f;
constexpr float AngularDamping = 0.05f;
// Bullet's defaults (0.8 m/s, 1 rad/s) put a slowly tumbling card to sleep in mid-turn.
constexpr float SleepLinearThreshold = 0.1f;
constexpr float SleepAngularThreshold = 0.1f;

std::unique_ptr<btBoxShape> MakeBox(glm::vec3 halfExtents) {
    auto box = std::make_unique<btBoxShape>(ToBullet(halfExtents));
    // The margin lies inside the box's extents; Bullet's 4 cm would be thicker than a card.
    const float smallest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    box->setMargin(std::min(DefaultMargin, 0.2f * smallest));
    return box;
}

BoxPlacement PlaceBox(const BoxCollider& collider) {
    const Transform& pose = collider.GetTransform();
    const glm::vec3 scale = pose.GetLossyScale();
    const glm::quat rotation = pose.GetRotation();
    BoxPlacement placement;
    placement.halfExtents = glm::max(glm::abs(collider.GetSize() * scale) * 0.5f, glm::vec3(MinHalfExtent));
    placement.position = pose.GetPosition() + rotation * (collider.GetCenter() * scale);
    placement.rotation = rotation;
    return placement;
}

// Keeps what follows a frozen axis at zero: Bullet's factors scale impulses and forces but
// leave a velocity that was already there, so a frozen card would otherwise keep spinning.
void MaskVelocities(btRigidBody& rigid) {
    rigid.setLinearVelocity(rigid.getLinearVelocity() * rigid.getLinearFactor());
    rigid.setAngularVelocity(rigid.getAngularVelocity() * rigid.getAngularFactor());
}

// Spin faster than this reads as a glitch, and a thin card turning that fast slips through a
// table edge between two steps (the sweep covers motion, not turning).
void ClampSpin(btRigidBody& rigid, float maxSpeed) {
    const btVector3 angular = rigid.getAngularVelocity();
    const float speed = angular.length();
    if (speed > maxSpeed) {
        rigid.setAngularVelocity(angular * (maxSpeed / speed));
    }
}

bool IsAnyAxisFreed(const btVector3& before, const btVector3& after) {
    for (int axis = 0; axis < 3; ++axis) {
        if (before[axis] == 0.0f && after[axis] != 0.0f) {
            return true;
        }
    }
    return false;
}

// The nearest hit, remembering which child of a compound was hit.
struct NearestRayCallback final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const btScalar fraction = ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        childIndex = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return fraction;
    }

    int childIndex = -1;
};

} // namespace

bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 LinearFactor(std::uint8_t constraints) {
    return {(constraints & Constraints::FreezePositionX) ? 0.0f : 1.0f,
            (constraints & Constraints::FreezePositionY) ? 0.0f : 1.0f,
            (constraints & Constraints::FreezePositionZ) ? 0.0f : 1.0f};
}

btVector3 AngularFactor(std::uint8_t constraints) {
    return {(constraints & Constraints::FreezeRotationX) ? 0.0f : 1.0f,
            (constraints & Constraints::FreezeRotationY) ? 0.0f : 1.0f,
            (constraints & Constraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

void PoseTrack::Record(const Transform& transform) {
    stamp = transform.GetPoseStamp();
    position = transform.GetPosition();
    rotation = transform.GetRotation();
    scale = transform.GetLossyScale();
}

bool PoseTrack::IsMoved(const Transform& transform) const {
    // The stamp catches the object's own writes; the world pose catches a moved parent.
    return transform.GetPoseStamp() != stamp || transform.GetPosition() != position ||
           transform.GetRotation() != rotation;
}

// ---------------------------------------------------------------------------------------------
// Membership

WorldImpl::WorldImpl() {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
}

WorldImpl::~WorldImpl() {
    // Components that outlive the world must not reach back into it.
    for (auto& entry : bodies) {
        world.removeRigidBody(entry->rigid.get());
        entry->body->entry = nullptr;
        entry->body->world = nullptr;
    }
    for (auto& entry : colliders) {
        RemoveStatic(*entry);
        entry->collider->entry = nullptr;
        entry->collider->world = nullptr;
    }
}

BodyEntry* WorldImpl::FindOwningBody(const BoxCollider& collider) const {
    for (const GameObject* object = &collider.GetGameObject(); object; object = object->GetParent()) {
        for (const auto& component : object->GetComponents()) {
            auto* body = dynamic_cast<RigidBody*>(component.get());
            if (body && body->entry && body->world == this) {
                return body->entry;
            }
        }
    }
    return nullptr;
}

BodyEntry* WorldImpl::Attach(ColliderEntry& collider, BodyEntry* body) {
    BodyEntry* previous = collider.body;
    if (previous == body && (body || collider.staticObject)) {
        return nullptr;
    }
    if (previous) {
        std::erase(previous->colliders, &collider);
    } else {
        RemoveStatic(collider);
    }
    collider.body = body;
    if (body) {
        // Join order keeps the child index of a box the same whatever order bodies came in.
        auto at = std::find_if(body->colliders.begin(), body->colliders.end(),
                               [&](const ColliderEntry* other) { return other->joinOrder > collider.joinOrder; });
        body->colliders.insert(at, &collider);
    } else {
        BuildStatic(collider);
    }
    return previous;
}

void WorldImpl::AddBody(RigidBody& body) {
    auto owned = std::make_unique<BodyEntry>();
    BodyEntry& entry = *owned;
    entry.body = &body;
    bodies.push_back(std::move(owned));
    body.entry = &entry;
    body.world = this;

    // Boxes on this object or below it now belong to this body rather than to the world or to
    // a body further up, which loses them.
    for (auto& collider : colliders) {
        if (FindOwningBody(*collider->collider) == &entry) {
            if (BodyEntry* previous = Attach(*collider, &entry)) {
                previous->reshapePending = true;
            }
        }
    }
    RebuildBody(entry);
}

// Removal may run while the scene tears itself down, when neighbouring components are already
// freed: it touches nothing but this world, and the next step or ray cast settles where the
// boxes go.

void WorldImpl::RemoveBody(RigidBody& body) {
    BodyEntry* entry = body.entry;
    if (!entry) {
        return;
    }
    btRigidBody& rigid = *entry->rigid;
    body.linearVelocity = ToGlm(rigid.getLinearVelocity());
    body.angularVelocity = ToGlm(rigid.getAngularVelocity());
    world.removeRigidBody(&rigid);
    body.entry = nullptr;
    body.world = nullptr;
    for (ColliderEntry* collider : entry->colliders) {
        collider->body = nullptr;
        homelessPending = true;
    }
    std::erase_if(bodies, [&](const auto& owned) { return owned.get() == entry; });
}

void WorldImpl::AddCollider(BoxCollider& collider) {
    auto owned = std::make_unique<ColliderEntry>();
    ColliderEntry& entry = *owned;
    entry.collider = &collider;
    entry.joinOrder = nextJoinOrder++;
    colliders.push_back(std::move(owned));
    collider.entry = &entry;
    collider.world = this;
    if (BodyEntry* owner = FindOwningBody(collider)) {
        Attach(entry, owner);
        owner->reshapePending = true;
    } else {
        BuildStatic(entry);
    }
}

void WorldImpl::RemoveCollider(BoxCollider& collider) {
    ColliderEntry* entry = collider.entry;
    if (!entry) {
        return;
    }
    collider.entry = nullptr;
    collider.world = nullptr;
    if (BodyEntry* owner = entry->body) {
        std::erase(owner->colliders, entry);
        owner->reshapePending = true;
    } else {
        RemoveStatic(*entry);
    }
    std::erase_if(colliders, [&](const auto& owned) { return owned.get() == entry; });
}

void WorldImpl::ReshapeCollider(ColliderEntry& entry) {
    if (entry.body) {
        entry.body->reshapePending = true;
    } else if (entry.staticObject) {
        RemoveStatic(entry);
        BuildStatic(entry);
    }
}

void WorldImpl::SettleHomeless() {
    if (!homelessPending) {
        return;
    }
    homelessPending = false;
    for (auto& collider : colliders) {
        if (!collider->body && !collider->staticObject) {
            BodyEntry* owner = FindOwningBody(*collider->collider);
            Attach(*collider, owner);
            if (owner) {
                owner->reshapePending = true;
            }
        }
    }
}

void WorldImpl::BuildStatic(ColliderEntry& entry) {
    const BoxPlacement box = PlaceBox(*entry.collider);
    entry.staticShape = MakeBox(box.halfExtents);
    entry.staticObject = std::make_unique<btCollisionObject>();
    btCollisionObject& object = *entry.staticObject;
    object.setCollisionShape(entry.staticShape.get());
    object.setWorldTransform(btTransform(ToBullet(box.rotation), ToBullet(box.position)));
    object.setFriction(DefaultFriction);
    object.setUserPointer(&entry);
    object.setUserIndex(StaticColliderTag);
    world.addCollisionObject(&object, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    entry.track.Record(entry.collider->GetTransform());
}

void WorldImpl::RemoveStatic(ColliderEntry& entry) {
    if (entry.staticObject) {
        world.removeCollisionObject(entry.staticObject.get());
        entry.staticObject.reset();
        entry.staticShape.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Body shape and settings

void WorldImpl::RebuildBody(BodyEntry& entry) {
    RigidBody& body = *entry.body;
    const Transform& pose = body.GetTransform();
    const glm::vec3 origin = pose.GetPosition();
    const glm::quat rotation = pose.GetRotation();
    const glm::quat toLocal = glm::inverse(rotation);

    glm::vec3 linear = body.linearVelocity;
    glm::vec3 angular = body.angularVelocity;
    if (entry.rigid) {
        linear = ToGlm(entry.rigid->getLinearVelocity());
        angular = ToGlm(entry.rigid->getAngularVelocity());
        world.removeRigidBody(entry.rigid.get());
    }

    // Boxes relative to the object, and their volume-weighted centre as the centre of mass.
    std::vector<BoxPlacement> local;
    local.reserve(entry.colliders.size());
    glm::vec3 weightedCentre{0.0f};
    float totalVolume = 0.0f;
    for (ColliderEntry* collider : entry.colliders) {
        BoxPlacement box = PlaceBox(*collider->collider);
        box.position = toLocal * (box.position - origin);
        box.rotation = toLocal * box.rotation;
        const float volume = box.halfExtents.x * box.halfExtents.y * box.halfExtents.z;
        weightedCentre += box.position * volume;
        totalVolume += volume;
        local.push_back(box);
        collider->track.Record(collider->collider->GetTransform());
    }
    entry.centerOfMass = totalVolume > 0.0f ? weightedCentre / totalVolume : glm::vec3(0.0f);

    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    btCollisionShape* shape = nullptr;
    const bool single = local.size() == 1 && &entry.colliders[0]->collider->GetGameObject() == &body.GetGameObject();
    if (single) {
        // The common case (a card, a character) goes without a compound: Bullet sweeps only
        // convex shapes, and a card must be swept.
        boxes.push_back(MakeBox(local[0].halfExtents));
        shape = boxes.back().get();
    } else {
        compound = std::make_unique<btCompoundShape>();
        for (const BoxPlacement& box : local) {
            boxes.push_back(MakeBox(box.halfExtents));
            compound->addChildShape(btTransform(ToBullet(box.rotation), ToBullet(box.position - entry.centerOfMass)),
                                    boxes.back().get());
        }
        shape = compound.get();
    }
    if (local.empty()) {
        // No box to take the inertia from: that of a unit cube.
        entry.unitInertia = btVector3(1.0f, 1.0f, 1.0f) / 6.0f;
    } else {
        shape->calculateLocalInertia(1.0f, entry.unitInertia);
    }

    const btTransform start(ToBullet(rotation), ToBullet(origin + rotation * entry.centerOfMass));
    if (entry.rigid) {
        entry.rigid->setCollisionShape(shape);
        entry.rigid->setCenterOfMassTransform(start);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, shape, entry.unitInertia * body.mass);
        info.m_startWorldTransform = start;
        info.m_friction = DefaultFriction;
        info.m_angularDamping = AngularDamping;
        info.m_linearSleepingThreshold = SleepLinearThreshold;
        info.m_angularSleepingThreshold = SleepAngularThreshold;
        entry.rigid = std::make_unique<btRigidBody>(info);
        entry.rigid->setUserPointer(&entry);
        entry.rigid->setUserIndex(BodyTag);
    }
    // The old shape goes only after the body holds the new one.
    entry.compound = std::move(compound);
    entry.boxes = std::move(boxes);
    entry.track.Record(pose);
    entry.reshapePending = false;

    btRigidBody& rigid = *entry.rigid;
    // A thin card moves more than its own thickness in one step as soon as it falls: sweep it.
    float smallest = 0.5f;
    for (const BoxPlacement& box : local) {
        smallest = std::min({smallest, box.halfExtents.x, box.halfExtents.y, box.halfExtents.z});
    }
    rigid.setCcdMotionThreshold(smallest);
    rigid.setCcdSweptSphereRadius(0.9f * smallest);

    ApplyMassAndMode(entry);
    ApplyConstraints(entry);
    rigid.setLinearVelocity(ToBullet(linear));
    rigid.setAngularVelocity(ToBullet(angular));
    MaskVelocities(rigid);
    ClampSpin(rigid, body.maxAngularVelocity);
    rigid.activate(true);
}

void WorldImpl::ApplyMassAndMode(BodyEntry& entry) {
    RigidBody& body = *entry.body;
    btRigidBody& rigid = *entry.rigid;
    // Static and kinematic bodies sit in other broadphase groups: leave and join again.
    if (rigid.isInWorld()) {
        world.removeRigidBody(&rigid);
    }
    if (body.kinematic) {
        rigid.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.forceActivationState(DISABLE_DEACTIVATION);
        rigid.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rigid.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    } else {
        rigid.setMassProps(body.mass, entry.unitInertia * body.mass);
        rigid.setCollisionFlags(rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rigid.getActivationState() == DISABLE_DEACTIVATION) {
            rigid.forceActivationState(ACTIVE_TAG);
        }
    }
    // setMassProps resets the inverse mass that the linear factor scales.
    rigid.setLinearFactor(LinearFactor(body.constraints));
    rigid.updateInertiaTensor();
    ApplyGravityFlag(entry);
    world.addRigidBody(&rigid);
    // Joining the world hands every body the world's gravity.
    if (!body.useGravity) {
        rigid.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    rigid.activate(true);
}

void WorldImpl::ApplyGravityFlag(BodyEntry& entry) {
    btRigidBody& rigid = *entry.rigid;
    if (entry.body->useGravity) {
        rigid.setFlags(rigid.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(world.getGravity());
    } else {
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    rigid.activate(true);
}

void WorldImpl::ApplyConstraints(BodyEntry& entry) {
    btRigidBody& rigid = *entry.rigid;
    const std::uint8_t constraints = entry.body->constraints;
    const bool freed = IsAnyAxisFreed(rigid.getLinearFactor(), LinearFactor(constraints)) ||
                       IsAnyAxisFreed(rigid.getAngularFactor(), AngularFactor(constraints));
    rigid.setLinearFactor(LinearFactor(constraints));
    rigid.setAngularFactor(AngularFactor(constraints));
    // The gyroscopic term bypasses the angular factor and would turn a body about a locked axis.
    int flags = rigid.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    if ((constraints & Constraints::FreezeRotation) == 0) {
        flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    }
    rigid.setFlags(flags);
    MaskVelocities(rigid);
    // A body frozen long enough has fallen asleep; freeing an axis must let it move again.
    if (freed) {
        rigid.activate(true);
    }
}

void WorldImpl::SetLinearVelocity(BodyEntry& entry, glm::vec3 value) {
    btRigidBody& rigid = *entry.rigid;
    if (entry.body->kinematic) {
        return;
    }
    rigid.setLinearVelocity(ToBullet(value) * rigid.getLinearFactor());
    rigid.activate(true);
}

void WorldImpl::SetAngularVelocity(BodyEntry& entry, glm::vec3 value) {
    btRigidBody& rigid = *entry.rigid;
    if (entry.body->kinematic) {
        return;
    }
    rigid.setAngularVelocity(ToBullet(value) * rigid.getAngularFactor());
    ClampSpin(rigid, entry.body->maxAngularVelocity);
    rigid.activate(true);
}

void WorldImpl::ApplyLinear(BodyEntry& entry, glm::vec3 value, ForceMode mode) {
    btRigidBody& rigid = *entry.rigid;
    if (entry.body->kinematic) {
        return;
    }
    const btVector3 v = ToBullet(value);
    switch (mode) {
    case ForceMode::Force:
        // Bullet clears accumulated forces after every step: the force acts for exactly one.
        rigid.applyCentralForce(v);
        break;
    case ForceMode::Impulse:
        rigid.applyCentralImpulse(v);
        break;
    case ForceMode::VelocityChange:
        rigid.setLinearVelocity(rigid.getLinearVelocity() + v * rigid.getLinearFactor());
        break;
    case ForceMode::Acceleration:
        rigid.applyCentralForce(v * entry.body->mass);
        break;
    }
    rigid.activate(true);
}

void WorldImpl::ApplyAngular(BodyEntry& entry, glm::vec3 value, ForceMode mode) {
    btRigidBody& rigid = *entry.rigid;
    if (entry.body->kinematic) {
        return;
    }
    const btVector3 v = ToBullet(value);
    switch (mode) {
    case ForceMode::Force:
        rigid.applyTorque(v);
        break;
    case ForceMode::Impulse:
        rigid.applyTorqueImpulse(v);
        break;
    case ForceMode::VelocityChange:
        rigid.setAngularVelocity(rigid.getAngularVelocity() + v * rigid.getAngularFactor());
        break;
    case ForceMode::Acceleration:
        // Independent of the inertia, so it cannot go through Bullet's torque.
        entry.pendingAngularAcceleration += value;
        break;
    }
    ClampSpin(rigid, entry.body->maxAngularVelocity);
    rigid.activate(true);
}

// ---------------------------------------------------------------------------------------------
// Stepping

void WorldImpl::PlaceBody(BodyEntry& entry) {
    const Transform& pose = entry.body->GetTransform();
    const glm::quat rotation = pose.GetRotation();
    const glm::vec3 centre = pose.GetPosition() + rotation * entry.centerOfMass;
    btRigidBody& rigid = *entry.rigid;
    rigid.setCenterOfMassTransform(btTransform(ToBullet(rotation), ToBullet(centre)));
    world.updateSingleAabb(&rigid);
    rigid.activate(true);
    entry.track.Record(pose);
}

void WorldImpl::SyncBody(BodyEntry& entry) {
    const Transform& pose = entry.body->GetTransform();
    bool reshape = false;
    for (const ColliderEntry* collider : entry.colliders) {
        const Transform& boxPose = collider->collider->GetTransform();
        // A child box that was moved, or any box whose world scale changed, reshapes the body.
        if (boxPose.GetLossyScale() != collider->track.scale ||
            (&boxPose != &pose && boxPose.GetPoseStamp() != collider->track.stamp)) {
            reshape = true;
        }
    }
    if (reshape || entry.reshapePending) {
        RebuildBody(entry);
    } else if (entry.body->kinematic || entry.track.IsMoved(pose)) {
        PlaceBody(entry);
    }
}

void WorldImpl::SyncAll() {
    SettleHomeless();
    for (auto& entry : bodies) {
        SyncBody(*entry);
    }
    for (auto& entry : colliders) {
        if (entry->body || !entry->staticObject) {
            continue;
        }
        const Transform& pose = entry->collider->GetTransform();
        if (pose.GetLossyScale() != entry->track.scale) {
            ReshapeCollider(*entry);
        } else if (entry->track.IsMoved(pose)) {
            const BoxPlacement box = PlaceBox(*entry->collider);
            entry->staticObject->setWorldTransform(btTransform(ToBullet(box.rotation), ToBullet(box.position)));
            world.updateSingleAabb(entry->staticObject.get());
            entry->track.Record(pose);
        }
    }
}

void WorldImpl::WriteBack() {
    for (auto& entry : bodies) {
        btRigidBody& rigid = *entry->rigid;
        // Nothing simulated moved these; writing Bullet's copy back would only add rounding
        // to a pose that was reset exactly.
        if (entry->body->kinematic || entry->body->constraints == Constraints::FreezeAll || !rigid.isActive()) {
            continue;
        }
        if (entry->body->constraints != Constraints::None) {
            MaskVelocities(rigid);
        }
        ClampSpin(rigid, entry->body->maxAngularVelocity);
        const btTransform& simulated = rigid.getWorldTransform();
        const glm::quat rotation = glm::normalize(ToGlm(simulated.getRotation()));
        const glm::vec3 origin = ToGlm(simulated.getOrigin()) - rotation * entry->centerOfMass;
        Transform& pose = entry->body->GetTransform();
        pose.SetPoseFromSimulation(origin, rotation);
        entry->track.Record(pose);
    }
}

void WorldImpl::Step(float dt) {
    if (!(dt > 0.0f)) {
        return;
    }
    SyncAll();
    for (auto& entry : bodies) {
        if (entry->pendingAngularAcceleration != glm::vec3(0.0f)) {
            btRigidBody& rigid = *entry->rigid;
            rigid.setAngularVelocity(rigid.getAngularVelocity() +
                                     ToBullet(entry->pendingAngularAcceleration * dt) * rigid.getAngularFactor());
            ClampSpin(rigid, entry->body->maxAngularVelocity);
            entry->pendingAngularAcceleration = glm::vec3(0.0f);
        }
    }
    // One internal step of exactly dt: Bullet's default would step at 60 Hz inside our 50 Hz.
    world.stepSimulation(dt, 1, dt);
    WriteBack();
}

// ---------------------------------------------------------------------------------------------
// Ray casts

ColliderEntry* WorldImpl::ColliderOf(const btCollisionObject& object, int childIndex) const {
    if (object.getUserIndex() == StaticColliderTag) {
        return static_cast<ColliderEntry*>(object.getUserPointer());
    }
    if (object.getUserIndex() == BodyTag) {
        const auto* entry = static_cast<const BodyEntry*>(object.getUserPointer());
        if (!entry->compound && entry->colliders.size() == 1) {
            return entry->colliders.front();
        }
        if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < entry->colliders.size()) {
            return entry->colliders[static_cast<std::size_t>(childIndex)];
        }
    }
    return nullptr;
}

std::optional<RaycastHit> WorldImpl::Raycast(const Ray& ray, float maxDistance) {
    const float length = glm::length(ray.direction);
    if (!(maxDistance > 0.0f) || !(length > 0.0f) || !IsFinite(ray.origin) || !IsFinite(ray.direction)) {
        return std::nullopt;
    }
    // Poses moved since the last step (a reset, a tween) must be hit where they are now.
    SyncAll();
    const glm::vec3 direction = ray.direction / length;
    const btVector3 from = ToBullet(ray.origin);
    const btVector3 to = ToBullet(ray.origin + direction * maxDistance);
    NearestRayCallback callback(from, to);
    // The default sub-simplex cast lands millimetres off the surface.
    callback.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world.rayTest(from, to, callback);
    if (!callback.hasHit() || !callback.m_collisionObject) {
        return std::nullopt;
    }
    ColliderEntry* entry = ColliderOf(*callback.m_collisionObject, callback.childIndex);
    if (!entry) {
        return std::nullopt;
    }
    RaycastHit hit;
    hit.collider = entry->collider;
    hit.gameObject = &entry->collider->GetGameObject();
    hit.point = ToGlm(callback.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(callback.m_hitNormalWorld));
    hit.distance = callback.m_closestHitFraction * maxDistance;
    return hit;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<detail::WorldImpl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) { impl->Step(dt); }

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance) const {
    return impl->Raycast(ray, maxDistance);
}

void PhysicsWorld::SetGravity(glm::vec3 value) {
    if (!detail::IsFinite(value)) {
        return;
    }
    impl->world.setGravity(detail::ToBullet(value));
    for (auto& entry : impl->bodies) {
        entry->rigid->activate(true);
    }
}

glm::vec3 PhysicsWorld::GetGravity() const { return detail::ToGlm(impl->world.getGravity()); }

std::size_t PhysicsWorld::BodyCount() const { return impl->BodyCount(); }

} // namespace Engine
