/*
 * Hashes the parameter name once at construction, then writes a random integer through that hash
 * on each state entry.
 */
#include "game/Common/RandomBehaviour.h"

#include "engine/core/Runtime.h"

namespace Common {

RandomBehaviour::RandomBehaviour() : hashRandomIdle(Engine::Animator::StringToHash("IdleRandom")) {}

void RandomBehaviour::OnStateEnter(Engine::Animator& animator, const Engine::AnimatorState& /*state*/) {
    animator.SetInteger(hashRandomIdle, Engine::GetRandom().Range(0, 5));
}

} // namespace Common
