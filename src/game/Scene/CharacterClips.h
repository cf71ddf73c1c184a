// The characters' animation: procedural clips of the body parts and the one state machine
// every character shares.
//
// States: "Idle1".."Idle8" loop and carry the idle randomiser; at the end of each cycle they
// move on to another idle chosen by "IdleRandom", so a crowd never settles into lockstep.
// "Clear1".."Clear8" are cheers (5..8 the livelier set for long streaks) that play once and
// return to an idle. "Miss" flails and holds its last, sprawled pose.
// Clips pose only the parts under "Geometry"; the character's own pose belongs to physics.
#pragma once

#include "engine/animation/Animator.h"
#include "game/Scene/CharacterParts.h"

#include <memory>
#include <string>
#include <string_view>

namespace Scene {

inline constexpr int IdleVariationCount = 8;
inline constexpr int ClearVariationCount = 8;
inline constexpr std::string_view IdleRandomParameter = "IdleRandom";
inline constexpr std::string_view MissState = "Miss";

// "Idle3", "Clear7".
std::string IdleStateName(int variation);
std::string ClearStateName(int variation);

// The idle that follows idle (or cheer) `from` (1..8) when "IdleRandom" is `idleRandom`
// (0..4): one of the five idles after it, never itself, so every idle stays reachable.
// Values outside 0..4 count as 0.
int NextIdleVariation(int from, int idleRandom);

// Built once and shared by every character; holds no per-character state.
std::shared_ptr<const Engine::AnimatorController> GetCharacterController();

} // namespace Scene
