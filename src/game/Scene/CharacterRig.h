// Finds the parts of whichever body a character is wearing and writes poses onto them.
//
// Implements: a lookup of every body under the character's "Geometry" child, done once, with
// each part's rest pose; the choice of the active body on each write (the table swaps bodies
// by activating one child of "Geometry"); writing a pose as offsets from the rest layout.
// Does not: touch the character's own pose (that belongs to physics and the table reset),
// decide which body is worn, or run clips (the Animator does).
#pragma once

#include "engine/core/GameObject.h"
#include "game/Scene/CharacterParts.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace Scene {

class CharacterRig final : public Engine::Component {
public:
    // Reads the bodies under "Geometry" and the rest pose of their parts. Call again after
    // adding or replacing bodies; the rest poses are taken from the layout as it is now.
    void Rebuild();

    // Writes the pose onto the active body; nothing when no body is active.
    void Apply(const CharacterPose& pose);

    // The body currently worn (the first active child of "Geometry"), or null.
    Engine::GameObject* GetActiveBody();
    // A part of the active body, or null when the body has no such part.
    Engine::Transform* GetPart(Part part);

private:
    struct RestPose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // Parts are descendants of the figure, so the figure's liveness covers them.
    struct BodyParts {
        Engine::WeakRef<Engine::GameObject> figure;
        std::array<Engine::Transform*, PartCount> parts{};
        std::array<RestPose, PartCount> rest{};
    };

    BodyParts* FindActiveBody();

    std::vector<BodyParts> bodies;
    std::size_t activeIndex = 0;
    bool built = false;
};

} // namespace Scene
