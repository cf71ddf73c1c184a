// Sets the characters' idle variation each time they enter a state carrying it, so that the
// idle states can branch on "IdleRandom" without the table deciding anything.
#pragma once

#include "engine/animation/Animator.h"

namespace Common {

class RandomBehaviour final : public Engine::StateMachineBehaviour {
public:
    RandomBehaviour();
    void OnStateEnter(Engine::Animator& animator, const Engine::AnimatorState& state) override;

private:
    int hashRandomIdle;
};

} // namespace Common
