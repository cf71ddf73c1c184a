// The characters that stand around the card table.
//
// A character is an object with an Animator (the shared character controller), a rigid body
// frozen in place until a miss blows it away, a box collider around its body, and a child
// "Geometry" holding the alternative bodies (CharacterBodies.h); the table picks which one
// is worn by activating it. Its feet are at its origin and it faces its forward (+Z).
#pragma once

#include "engine/core/GameObject.h"
#include "game/Scene/CharacterBodies.h"
#include "game/Scene/CharacterClips.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace Scene {

inline constexpr std::string_view GeometryName = "Geometry";
// Encloses every look standing at rest, feet at the origin.
inline constexpr glm::vec3 CharacterColliderSize{1.8f, 3.0f, 1.4f};
inline constexpr float CharacterMass = 1.0f;

// Builds a character under `parent` (a root object when null), wearing the first body and in
// the controller's default idle. `yawDegrees` turns it about Y; 0 faces +Z.
Engine::GameObject& CreateCharacter(Engine::GameObject* parent, std::string name, glm::vec3 localPosition,
                                    float yawDegrees);

} // namespace Scene
