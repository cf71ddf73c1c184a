/*
 * Assembles one character in an order that matters: the bodies exist before the rig caches them,
 * and the animator gets its controller last, when the rig already holds the unposed layout.
 */
#include "game/Scene/Characters.h"

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics.h"
#include "game/Scene/CharacterRig.h"

namespace Scene {

Engine::GameObject& CreateCharacter(Engine::GameObject* parent, std::string name, glm::vec3 localPosition,
                                    float yawDegrees) {
    Engine::GameObject& character = Engine::GetScene().CreateObject(std::move(name), parent);
    character.GetTransform().SetLocalPosition(localPosition);
    character.GetTransform().SetLocalEulerAngles({0.0f, yawDegrees, 0.0f});

    Engine::GameObject& geometry = character.CreateChild(std::string(GeometryName));
    BuildCharacterBodies(geometry);
    character.AddComponent<CharacterRig>().Rebuild();

    auto& collider = character.AddComponent<Engine::BoxCollider>();
    collider.SetSize(CharacterColliderSize);
    // The origin is at the feet, so the centre is raised by half the height: 3.0 gives 1.5, and
    // the box spans 0 to 3 in local Y.
    collider.SetCenter({0.0f, 0.5f * CharacterColliderSize.y, 0.0f});
    // Frozen from the start: it stands on the table until a miss frees it.
    auto& body = character.AddComponent<Engine::RigidBody>();
    body.SetMass(CharacterMass);
    body.SetConstraints(Engine::Constraints::FreezeAll);

    character.AddComponent<Engine::Animator>().SetController(GetCharacterController());
    return character;
}

} // namespace Scene
