// Tweens: values driven over time towards a target.
//
// Implements: move (local and world), rotate (shortest path, or through the full turn), scale,
// any float with a setter (fades), easing, delays, loops (endless too), completion callbacks,
// sequences with waits, joins and callbacks, killing every tween of a target.
// Does not: run off the main thread, or touch anything once its target has died (the tween
// then ends silently, without its completion callback).
// Needs: the current Runtime's TweenManager, which Runtime updates once a frame.
//
// A tween starts with the next TweenManager::Update and reads its start value then (the value
// it moves from is the one its target has when it starts, after its delay). Tweens made during
// an Update start with the next one.
#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class Object;
class Transform;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, InOutSine };

// Fast: the shortest way to the target orientation.
// FastBeyond360: the Euler angles themselves are interpolated (the start read back in
// (-180, 180] per axis), so 0 -> 360 on an axis is a full turn.
enum class RotateMode { Fast, FastBeyond360 };

enum class LoopType { Restart, Yoyo };

// The eased fraction for t in [0, 1] (OutBack overshoots past 1 on the way).
float ApplyEase(Ease ease, float t);

namespace detail {
class TweenNode;
struct TweenAccess;
} // namespace detail

// A running tween as its creator sees it. Copies refer to the same tween; dropping them does not
// stop it. Every call on a tween that has ended does nothing.
class TweenHandle {
public:
    TweenHandle() = default;

    // Replaces any earlier one. Runs once the last loop ends (or on Kill(true)).
    TweenHandle& OnComplete(std::function<void()> callback);
    // `count` loops in all; -1 loops for ever.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    TweenHandle& SetEase(Ease ease);
    // Seconds before it starts, once (not before every loop).
    TweenHandle& SetDelay(float seconds);
    // complete: jump to the end (of the current loop, when endless) and run OnComplete.
    void Kill(bool complete = false);
    bool IsActive() const;

protected:
    friend struct detail::TweenAccess;
    explicit TweenHandle(std::shared_ptr<detail::TweenNode> tween);

    std::weak_ptr<detail::TweenNode> node;
};

namespace Tween {

TweenHandle LocalMove(Transform& target, glm::vec3 to, float duration);
TweenHandle Move(Transform& target, glm::vec3 worldTo, float duration);
TweenHandle LocalRotate(Transform& target, glm::vec3 eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
// Local scale.
TweenHandle Scale(Transform& target, glm::vec3 to, float duration);
// Any value: `setter` gets it every frame; `target` is whose it is (its death ends the tween,
// KillTweensOf finds it by that).
TweenHandle Float(const Object& target, float from, float to, float duration, std::function<void(float)> setter);

// A timeline of tweens. Made empty and playing (from the next Update); fill it in the same frame.
// Appended tweens stop playing on their own and play in here; each reads its start value when
// the timeline reaches it, and runs its OnComplete each time the timeline passes its end (every
// loop). Its easing runs over the whole timeline and is Linear by default. A tween with endless
// loops plays once in here.
class Sequence : public TweenHandle {
public:
    Sequence();

    // After everything so far.
    Sequence& Append(TweenHandle tween);
    // Alongside the last appended one, from the same moment.
    Sequence& Join(TweenHandle tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
};

// Kills every tween of `target`, in sequences too (the sequence goes on without it). The target
// keeps the value it has, unless `complete`. Returns how many were killed.
int KillTweensOf(const Object& target, bool complete = false);

} // namespace Tween

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Once a frame with the frame's game time (seconds; 0 while paused).
    void Update(float deltaTime);
    // Tweens playing or waiting to start, not counting those inside sequences.
    std::size_t ActiveCount() const;

private:
    friend struct detail::TweenAccess;

    void Add(std::shared_ptr<detail::TweenNode> tween);
    int KillTweensOf(const Object& target, bool complete);

    std::vector<std::shared_ptr<detail::TweenNode>> playing;
    // Made since the last Update began; they start with the next one.
    std::vector<std::shared_ptr<detail::TweenNode>> starting;
};

} // namespace Engine
