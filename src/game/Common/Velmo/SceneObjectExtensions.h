// Shortcuts from any component to its scene object and pose, for code that holds components
// rather than objects (card views, screen parts).
#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

namespace Common::Velmo::SceneObjectExtensions {

inline void SetActive(const Engine::Component& component, bool value) { component.GetGameObject().SetActive(value); }

// The object's own flag, whatever its parents say.
inline bool GetActiveSelf(const Engine::Component& component) { return component.GetGameObject().IsActiveSelf(); }

namespace detail {

template <glm::length_t Axis, auto Get, auto Set>
void ReplaceCoordinate(const Engine::Component& component, float value) {
    Engine::Transform& pose = component.GetTransform();
    glm::vec3 position = (pose.*Get)();
    position[Axis] = value;
    (pose.*Set)(position);
}

template <glm::length_t Axis>
void ReplaceWorld(const Engine::Component& component, float value) {
    ReplaceCoordinate<Axis, &Engine::Transform::GetPosition, &Engine::Transform::SetPosition>(component, value);
}

template <glm::length_t Axis>
void ReplaceLocal(const Engine::Component& component, float value) {
    ReplaceCoordinate<Axis, &Engine::Transform::GetLocalPosition, &Engine::Transform::SetLocalPosition>(component, value);
}

} // namespace detail

// One coordinate of the world position replaced, the other two kept.
inline void SetPositionX(const Engine::Component& component, float x) { detail::ReplaceWorld<0>(component, x); }
inline void SetPositionY(const Engine::Component& component, float y) { detail::ReplaceWorld<1>(component, y); }
inline void SetPositionZ(const Engine::Component& component, float z) { detail::ReplaceWorld<2>(component, z); }

// The same on the position relative to the parent.
inline void SetLocalPositionX(const Engine::Component& component, float x) { detail::ReplaceLocal<0>(component, x); }
inline void SetLocalPositionY(const Engine::Component& component, float y) { detail::ReplaceLocal<1>(component, y); }
inline void SetLocalPositionZ(const Engine::Component& component, float z) { detail::ReplaceLocal<2>(component, z); }

// Null for an object at the root of the scene.
inline Engine::Transform* GetParent(const Engine::Component& component) { return component.GetTransform().GetParent(); }

} // namespace Common::Velmo::SceneObjectExtensions
