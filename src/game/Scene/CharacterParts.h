// The named parts every character body is built from, and a pose of those parts.
//
// A pose is an offset from a body's own rest layout, so one clip animates every look: a
// penguin's short legs and a rabbit's long ears keep their proportions while the clip only
// says "raise the right arm 160 degrees".
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace Scene {

enum class Part : std::size_t {
    // The body object itself (the child of "Geometry"): whole-figure hops, spins and flips.
    Figure,
    Body,
    Head,
    ArmL,
    ArmR,
    LegL,
    LegR,
    // Look-specific; a body without them simply ignores their channel.
    EarL,
    EarR,
    Tail,
    Antenna,
    Count
};

inline constexpr std::size_t PartCount = static_cast<std::size_t>(Part::Count);
// Parts from Body up to here exist on every body.
inline constexpr std::size_t RequiredPartEnd = static_cast<std::size_t>(Part::EarL);

// Object names of the parts, by Part. The figure has no fixed name (it is the look's name).
inline constexpr std::array<std::string_view, PartCount> PartNames{
    "", "Body", "Head", "ArmL", "ArmR", "LegL", "LegR", "EarL", "EarR", "Tail", "Antenna"};

// Offsets from the rest layout, in the part's parent space.
struct PartPose {
    glm::vec3 position{0.0f};
    // Degrees, applied after the rest rotation (Z, then X, then Y).
    glm::vec3 euler{0.0f};
    // Multiplies the rest scale.
    glm::vec3 scale{1.0f};
};

struct CharacterPose {
    std::array<PartPose, PartCount> parts{};

    PartPose& operator[](Part part) { return parts[static_cast<std::size_t>(part)]; }
    const PartPose& operator[](Part part) const { return parts[static_cast<std::size_t>(part)]; }
};

} // namespace Scene
