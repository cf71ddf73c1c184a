// State-machine animation of scene objects with procedural clips.
//
// Implements: controllers with named states (a clip, entry behaviours, transitions) and
// integer parameters addressed by a stable hash of their name; the Animator component that
// plays a state, advances it by dt * speed every frame, samples its clip, wraps looping clips
// and takes a state's transitions.
// Does not: blend between states, layers, float or trigger parameters, root motion; a clip
// poses the object's parts itself.
// Needs: a current Runtime (frame time).
//
// A transition marked `atEnd` is considered when the state's clip reaches its end (each wrap of
// a looping clip, and every frame once a non-looping clip has ended); the others every frame.
// The first one whose condition holds (no condition: always) is taken, at most one per frame.
#pragma once

#include "engine/core/GameObject.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

class Animator;
struct AnimatorState;

struct AnimationClip {
    std::string name;
    // Seconds.
    float length = 1.0f;
    bool loop = true;
    // Poses the object's parts for a time in [0, length] seconds.
    std::function<void(Animator& animator, float seconds)> sample;
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorState& /*state*/) {}
};

struct AnimatorTransition {
    std::string to;
    bool atEnd = true;
    // Empty: always true.
    std::function<bool(const Animator&)> condition = {};
};

struct AnimatorState {
    std::string name;
    // May be empty: the state then ends at once.
    std::shared_ptr<const AnimationClip> clip = {};
    std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours = {};
    std::vector<AnimatorTransition> transitions = {};
};

class AnimatorController {
public:
    struct IntegerParameter {
        std::string name;
        int hash;
        int initial;
    };

    // A second state of the same name is refused with a warning.
    void AddState(AnimatorState state);
    // A second parameter of the same name is refused with a warning.
    void AddInteger(std::string name, int initial = 0);
    const AnimatorState* FindState(std::string_view name) const;
    // Entered on the animator's first update unless something was played before.
    void SetDefaultState(std::string name);
    const std::string& GetDefaultState() const { return defaultState; }
    const std::vector<IntegerParameter>& GetIntegers() const { return integers; }

private:
    // A deque keeps state addresses stable while states are added.
    std::deque<AnimatorState> states;
    std::vector<IntegerParameter> integers;
    std::string defaultState;
};

class Animator : public Component {
public:
    // Resets the parameters to the controller's initial values and leaves the current state.
    void SetController(std::shared_ptr<const AnimatorController> value);
    const std::shared_ptr<const AnimatorController>& GetController() const { return controller; }

    // Enters the state at time 0 and calls its behaviours' OnStateEnter, also when it is the
    // state already playing. An unknown name is logged and ignored.
    void Play(std::string_view stateName);

    // Multiplies the frame time; 0 holds the pose, negative plays backwards.
    void SetSpeed(float value);
    float GetSpeed() const { return speed; }

    // An unknown parameter is logged and ignored; it reads as 0.
    void SetInteger(int hash, int value);
    int GetInteger(int hash) const;
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }

    // 32-bit FNV-1a of the name's bytes: the same on every run, build and platform.
    static int StringToHash(std::string_view name);

    // Empty before any state was entered.
    const std::string& GetCurrentStateName() const;
    const AnimatorState* GetCurrentState() const { return current; }
    // Seconds into the current state's clip (wrapped for a looping clip).
    float GetStateTime() const { return stateTime; }

    // Advances by the frame time times the speed, samples, takes transitions.
    void OnUpdate() override;
    // Advances by `seconds` of frame time; OnUpdate passes the frame's delta.
    void Advance(float seconds);

private:
    void Enter(const AnimatorState& state);
    void Sample();
    // Returns true when a transition was taken.
    bool TakeTransition(bool atEnd);
    void ReportMissing(std::string_view stateName);

    std::shared_ptr<const AnimatorController> controller;
    std::unordered_map<int, int> integers;
    const AnimatorState* current = nullptr;
    float stateTime = 0.0f;
    float speed = 1.0f;
    // Bumped on every entry, so that a behaviour that plays another state ends the entry.
    std::uint64_t entrySerial = 0;
    // The last missing state reported, so that a bad transition does not log every frame.
    std::string lastMissingState;
};

} // namespace Engine
