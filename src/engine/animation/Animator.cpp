/*
 * Plays named states that pose an object through callbacks. A controller holds the states and the
 * initial integers; each animator shares a controller but keeps its own integer values and its own
 * time in the current state. An update advances that time, samples the pose and then tries the
 * transitions, and a taken transition goes through Enter, which runs the behaviours and samples
 * again. Callbacks may change the animator while it is working, so Enter checks entrySerial after
 * each behaviour and Sample holds its own reference to the clip.
 */
#include "engine/animation/Animator.h"

#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---------------------------------------------------------------------------------------------
// AnimatorController

void AnimatorController::AddState(AnimatorState state) {
    // Lookup returns the first match, so a second state of the same name could never be reached.
    if (FindState(state.name)) {
        Log::Warning("AnimatorController: state \"" + state.name + "\" added twice; the first one is kept");
        return;
    }
    states.push_back(std::move(state));
}

void AnimatorController::AddInteger(std::string name, int initial) {
    const int hash = Animator::StringToHash(name);
    // Hashes are compared, not names, because animators store values by hash alone: two different
    // names with equal hashes would share one value.
    for (const IntegerParameter& existing : integers) {
        if (existing.hash == hash) {
            Log::Warning("AnimatorController: integer \"" + name + "\" clashes with \"" + existing.name +
                         "\"; the first one is kept");
            return;
        }
    }
    integers.push_back({std::move(name), hash, initial});
}

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const AnimatorState& state : states) {
        if (state.name == name) {
            return &state;
        }
    }
    return nullptr;
}

void AnimatorController::SetDefaultState(std::string name) { defaultState = std::move(name); }

// ---------------------------------------------------------------------------------------------
// Animator

int Animator::StringToHash(std::string_view name) {
    // Unsigned arithmetic is needed because the product is meant to wrap at 32 bits. The byte cast
    // below keeps characters above 127 from sign-extending where char is signed. An empty name
    // keeps the start value, which reads as -2128831035 once cast to int.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> value) {
    controller = std::move(value);
    integers.clear();
    if (controller) {
        for (const auto& parameter : controller->GetIntegers()) {
            integers[parameter.hash] = parameter.initial;
        }
    }
    // The pointer refers to a state inside the previous controller, which may just have been
    // freed.
    current = nullptr;
    stateTime = 0.0f;
    // Makes an Enter that is still running stop when one of its behaviours swapped the controller,
    // before it uses the old state again.
    ++entrySerial;
}

void Animator::Play(std::string_view stateName) {
    const AnimatorState* state = controller ? controller->FindState(stateName) : nullptr;
    if (!state) {
        ReportMissing(stateName);
        return;
    }
    Enter(*state);
}

void Animator::ReportMissing(std::string_view stateName) {
    // Only the latest name is remembered, so missing names A, B, A in turn are logged three times.
    if (stateName == lastMissingState) {
        return;
    }
    lastMissingState = std::string(stateName);
    Log::Warning("Animator: no state \"" + lastMissingState + "\" on " + GetName());
}

void Animator::Enter(const AnimatorState& state) {
    current = &state;
    stateTime = 0.0f;
    const std::uint64_t serial = ++entrySerial;
    // A copy: a behaviour may swap the controller, which would free the state's list.
    const auto behaviours = state.behaviours;
    for (const auto& behaviour : behaviours) {
        if (behaviour) {
            behaviour->OnStateEnter(*this, state);
        }
        if (entrySerial != serial) {
            return; // the behaviour played another state
        }
    }
    // After the behaviours, so that the first pose already sees the parameters they set.
    Sample();
}

void Animator::SetSpeed(float value) {
    if (!std::isfinite(value)) {
        Log::Warning("Animator: ignored a non-finite speed on " + GetName());
        return;
    }
    speed = value;
}

void Animator::SetInteger(int hash, int value) {
    auto it = integers.find(hash);
    if (it == integers.end()) {
        Log::Warning("Animator: no integer parameter with hash " + std::to_string(hash) + " on " + GetName());
        return;
    }
    it->second = value;
}

int Animator::GetInteger(int hash) const {
    auto it = integers.find(hash);
    return it == integers.end() ? 0 : it->second;
}

const std::string& Animator::GetCurrentStateName() const {
    // Static, so that the returned reference stays valid after the call.
    static const std::string none;
    return current ? current->name : none;
}

void Animator::OnUpdate() { Advance(GetTime().GetDeltaTime()); }

void Animator::Advance(float seconds) {
    // The default state is entered lazily, and this same call then goes on to advance it. If the
    // name is unknown, current stays null and the lookup is repeated on the next call.
    if (!current && controller && !controller->GetDefaultState().empty()) {
        Play(controller->GetDefaultState());
    }
    if (!current || !std::isfinite(seconds)) {
        return;
    }
    const AnimationClip* clip = current->clip.get();
    // A missing clip or a negative length counts as zero, which the branches below treat as
    // already ended.
    const float length = clip ? std::max(clip->length, 0.0f) : 0.0f;
    bool reachedEnd = false;
    stateTime += seconds * speed;
    if (clip && clip->loop && length > 0.0f) {
        // With length 2, a step from 1.9 by 0.3 gives 2.2, which wraps to 0.2. Several wraps
        // within one step still count as reaching the end once.
        if (stateTime >= length) {
            reachedEnd = true;
            stateTime = std::fmod(stateTime, length);
        } else if (stateTime < 0.0f) {
            // fmod keeps the sign, so -0.5 with length 2 becomes 1.5. Wrapping backwards does not
            // count as reaching the end.
            stateTime = std::fmod(stateTime, length) + length;
            // A tiny negative remainder plus the length can round up to the length itself, which
            // belongs to the next loop.
            if (stateTime >= length) {
                stateTime = 0.0f;
            }
        }
    } else if (stateTime >= length) {
        // Looping clips of zero length also land here, which keeps fmod from dividing by zero and
        // producing NaN.
        stateTime = length;
        reachedEnd = true;
    } else if (stateTime < 0.0f) {
        stateTime = 0.0f;
    }
    // The end pose is shown even when a transition leaves the state in this frame.
    Sample();
    TakeTransition(reachedEnd);
}

void Animator::Sample() {
    if (current && current->clip && current->clip->sample) {
        // A copy of the owner: the clip may play another state, which moves `current`.
        const std::shared_ptr<const AnimationClip> clip = current->clip;
        clip->sample(*this, stateTime);
    }
}

bool Animator::TakeTransition(bool reachedEnd) {
    const AnimatorState* from = current;
    if (!from || !controller) {
        return false;
    }
    for (const AnimatorTransition& transition : from->transitions) {
        if ((transition.atEnd && !reachedEnd) || (transition.condition && !transition.condition(*this))) {
            continue;
        }
        const AnimatorState* target = controller->FindState(transition.to);
        if (!target) {
            // A missing target does not block the transitions listed after it.
            ReportMissing(transition.to);
            continue;
        }
        // Must be followed by the return: a behaviour may replace the controller and free the list
        // being iterated.
        Enter(*target);
        return true;
    }
    return false;
}

} // namespace Engine
