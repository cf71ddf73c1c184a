// The alternative bodies a character can wear, built from coloured primitives.
//
// Every body is a child of the character's "Geometry" object, named after its look, with its
// feet at the origin, facing +Z, about three units tall. Each has the same jointed parts
// (see CharacterParts.h), so that one set of clips animates every look, and a face with
// "EyeL" and "EyeR" on its head.
#pragma once

#include "engine/core/GameObject.h"

#include <array>
#include <string_view>

namespace Scene {

// In child order under "Geometry".
inline constexpr std::array<std::string_view, 5> CharacterBodyNames{"Bear", "Rabbit", "Robot", "Cat", "Penguin"};

// Adds one child per look under `geometry`; the first is worn, the others are hidden.
void BuildCharacterBodies(Engine::GameObject& geometry);

} // namespace Scene
