/*
 * Setters and force calls for a simulated body, working in two modes that hang on entry. While it
 * is set, changes are forwarded to world and velocities are read back from Bullet; while it is
 * null, they stay in the component's own fields, with frozen axes and the spin limit applied here.
 * Enabling asks the current runtime's physics to add the body, and disabling, destroying or
 * destructing it goes through one shared exit. Forces act only in the first mode.
 */
#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletWorld.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <cmath>
#include <string_view>

namespace Engine {
namespace {

constexpr float MinMass = 1e-4f;

// Logs and returns false if a component is NaN or infinite, so callers can return before changing
// anything.
bool Accept(glm::vec3 value, const RigidBody& body, std::string_view what) {
    if (detail::IsFinite(value)) {
        return true;
    }
    Log::Warning("RigidBody: ignored a non-finite " + std::string(what) + " on " + body.GetName());
    return false;
}

} // namespace

RigidBody::~RigidBody() { Leave(); }

void RigidBody::SetMass(float value) {
    // NaN and infinity need the separate test and also end up at MinMass, like zero and negative
    // values.
    if (!std::isfinite(value) || value < MinMass) {
        Log::Warning("RigidBody: mass " + std::to_string(value) + " raised to the smallest mass on " + GetName());
        value = MinMass;
    }
    // Stored before the world call, which receives only the entry and not the new mass.
    mass = value;
    if (entry) {
        world->ApplyMassAndMode(*entry);
    }
}

void RigidBody::SetConstraints(std::uint8_t value) {
    // Bits outside FreezeAll are dropped.
    constraints = value & Constraints::FreezeAll;
    if (entry) {
        world->ApplyConstraints(*entry);
    } else {
        const glm::vec3 linearFactor = detail::ToGlm(detail::LinearFactor(constraints));
        const glm::vec3 angularFactor = detail::ToGlm(detail::AngularFactor(constraints));
        // Multiplied per axis, so an axis with factor 0 loses the speed it had stored.
        linearVelocity *= linearFactor;
        angularVelocity *= angularFactor;
    }
}

void RigidBody::SetLinearVelocity(glm::vec3 value) {
    if (!Accept(value, *this, "velocity")) {
        return;
    }
    if (entry) {
        world->SetLinearVelocity(*entry, value);
    } else {
        linearVelocity = value * detail::ToGlm(detail::LinearFactor(constraints));
    }
}

glm::vec3 RigidBody::GetLinearVelocity() const {
    return entry ? detail::ToGlm(entry->rigid->getLinearVelocity()) : linearVelocity;
}

void RigidBody::SetAngularVelocity(glm::vec3 value) {
    if (!Accept(value, *this, "angular velocity")) {
        return;
    }
    if (entry) {
        world->SetAngularVelocity(*entry, value);
    } else {
        angularVelocity = value * detail::ToGlm(detail::AngularFactor(constraints));
        // Scales the length and keeps the axis: with a limit of 7, (0, 14, 0) becomes (0, 7, 0).
        // The division is reached only when speed exceeds the limit, so never with zero speed.
        if (const float speed = glm::length(angularVelocity); speed > maxAngularVelocity) {
            angularVelocity *= maxAngularVelocity / speed;
        }
    }
}

glm::vec3 RigidBody::GetAngularVelocity() const {
    return entry ? detail::ToGlm(entry->rigid->getAngularVelocity()) : angularVelocity;
}

void RigidBody::SetMaxAngularVelocity(float value) {
    // Written as a negation so that NaN is refused too; zero and infinity pass.
    if (!(value >= 0.0f)) {
        Log::Warning("RigidBody: ignored a maximum angular velocity of " + std::to_string(value) + " on " + GetName());
        return;
    }
    maxAngularVelocity = value;
    if (entry) {
        // Sends the current spin through the world's setter again, after the new limit is stored.
        world->SetAngularVelocity(*entry, GetAngularVelocity());
    } else if (const float speed = glm::length(angularVelocity); speed > value) {
        angularVelocity *= value / speed;
    }
}

void RigidBody::SetUseGravity(bool value) {
    useGravity = value;
    if (entry) {
        world->ApplyGravityFlag(*entry);
    }
}

void RigidBody::SetKinematic(bool value) {
    kinematic = value;
    if (entry) {
        world->ApplyMassAndMode(*entry);
    }
}

void RigidBody::AddForce(glm::vec3 force, ForceMode mode) {
    // Entry is tested first, so a force on a body outside the world is dropped without a warning.
    if (entry && Accept(force, *this, "force")) {
        world->ApplyLinear(*entry, force, mode);
    }
}

void RigidBody::AddTorque(glm::vec3 torque, ForceMode mode) {
    if (entry && Accept(torque, *this, "torque")) {
        world->ApplyAngular(*entry, torque, mode);
    }
}

void RigidBody::AddExplosionForce(float force, glm::vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    // The negated test also stops a NaN radius, and a positive radius is needed for the division
    // in the falloff.
    if (!entry || !(radius > 0.0f) || !std::isfinite(force) || !std::isfinite(upwardsModifier) ||
        !Accept(position, *this, "explosion centre")) {
        return;
    }
    // The blast is measured against where the body is now, even if it was moved this frame.
    world->SyncBody(*entry);
    const glm::vec3 centre = detail::ToGlm(entry->rigid->getCenterOfMassPosition());
    const float distance = glm::length(centre - position);
    if (distance >= radius) {
        return;
    }
    // Lowering the source tilts the push upwards; distance and falloff still use the real
    // position.
    const glm::vec3 source = position - glm::vec3(0.0f, upwardsModifier, 0.0f);
    glm::vec3 away = centre - source;
    const float awayLength = glm::length(away);
    // A body exactly at the centre has no "away": send it up.
    away = awayLength > 1e-6f ? away / awayLength : glm::vec3(0.0f, 1.0f, 0.0f);
    // Falls off linearly to zero at the radius: force 100, radius 10 and distance 4 give 60.
    world->ApplyLinear(*entry, away * (force * (1.0f - distance / radius)), mode);
}

bool RigidBody::IsSleeping() const {
    // A body outside the world reports false.
    return entry && entry->rigid->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::OnEnable() {
    // Without a current runtime the body stays out of the world; the entry test prevents adding it
    // twice.
    if (Runtime* runtime = Runtime::TryCurrent(); runtime && !entry) {
        runtime->GetPhysics().impl->AddBody(*this);
    }
}

void RigidBody::OnDisable() { Leave(); }

void RigidBody::OnDestroy() { Leave(); }

void RigidBody::Leave() {
    if (entry) {
        world->RemoveBody(*this);
    }
}

} // namespace Engine
