/*
 * Holds a box's size and centre and manages its place in the physics world. A non-null entry means
 * it has joined: setters then request a reshape, while otherwise the value waits until the
 * collider joins.
 */
#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletWorld.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

namespace Engine {

BoxCollider::~BoxCollider() { Leave(); }

void BoxCollider::SetSize(glm::vec3 value) {
    if (!detail::IsFinite(value)) {
        Log::Warning("BoxCollider: ignored a non-finite size on " + GetName());
        return;
    }
    size = value;
    if (entry) {
        world->ReshapeCollider(*entry);
    }
}

void BoxCollider::SetCenter(glm::vec3 value) {
    if (!detail::IsFinite(value)) {
        Log::Warning("BoxCollider: ignored a non-finite centre on " + GetName());
        return;
    }
    center = value;
    if (entry) {
        world->ReshapeCollider(*entry);
    }
}

void BoxCollider::OnEnable() {
    // The entry check keeps a repeated enable from joining twice.
    if (Runtime* runtime = Runtime::TryCurrent(); runtime && !entry) {
        runtime->GetPhysics().impl->AddCollider(*this);
    }
}

void BoxCollider::OnDisable() { Leave(); }

void BoxCollider::OnDestroy() { Leave(); }

void BoxCollider::Leave() {
    // RemoveCollider nulls entry, so disable, destroy and the destructor can each call this in
    // turn.
    if (entry) {
        world->RemoveCollider(*this);
    }
}

} // namespace Engine
