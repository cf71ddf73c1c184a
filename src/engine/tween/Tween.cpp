// Index of this file
// [SECTION] Easing
// [SECTION] Tween nodes (timing shared by every tween and sequence)
// [SECTION] Value tweens (poses, floats)
// [SECTION] Sequences
// [SECTION] Handles and factories
// [SECTION] TweenManager

#include "engine/tween/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace Engine {

// -------------------------------------------------------------------------------------------
// [SECTION] Easing

float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 0.5f * (2.0f - 2.0f * t) * (2.0f - 2.0f * t);
    case Ease::OutBack: {
        // The usual overshoot of about 10 %.
        constexpr float overshoot = 1.70158f;
        const float u = t - 1.0f;
        return 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
    }
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(glm::pi<float>() * t));
    }
    return t;
}

namespace detail {

// -------------------------------------------------------------------------------------------
// [SECTION] Tween nodes

class SequenceNode;

// Seconds; far below any frame.
constexpr double EndTolerance = 1e-6;

// A tween or a sequence. Its position is the time since it was first played, its delay included;
// everything it shows is derived from that position, so a sequence can move it back and forth.
class TweenNode {
public:
    virtual ~TweenNode() = default;
    TweenNode() = default;
    TweenNode(const TweenNode&) = delete;
    TweenNode& operator=(const TweenNode&) = delete;

    double duration = 0.0; // one loop, seconds
    double delay = 0.0;
    int loops = 1; // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    // Set when appended to a sequence, which then owns and plays it.
    SequenceNode* parent = nullptr;

    bool IsFinished() const { return finished; }
    bool HasBegun() const { return begun; }
    double GetPosition() const { return position; }
    bool IsActive() const { return !finished && IsTargetAlive(); }

    virtual bool IsTargetAlive() const { return true; }
    // Kills what of this node animates the object with that liveness; returns how many.
    virtual int KillTargeting(const Liveness* life, bool complete) = 0;
    virtual double LoopDuration() { return duration; }

    double TotalDuration() {
        const double loopSeconds = LoopDuration();
        if (loopSeconds <= 0.0) {
            return delay;
        }
        if (loops < 0) {
            return std::numeric_limits<double>::infinity();
        }
        return delay + loopSeconds * loops;
    }

    // Shows the node at `time` since it was first played. Reaching the end runs the completion.
    void Advance(double time) {
        if (finished) {
            return;
        }
        {
            BusyScope scope(*this);
            Goto(time);
        }
        if (busy == 0 && pendingCompleteKill && !finished) {
            pendingCompleteKill = false;
            Kill(true);
        }
    }

    void Kill(bool complete) {
        if (finished) {
            return;
        }
        if (complete && busy > 0) {
            // Asked from inside one of its own callbacks: finish what is running first.
            pendingCompleteKill = true;
            return;
        }
        if (complete) {
            if (loops < 0) {
                // An endless tween completes the loop it is in.
                loops = static_cast<int>(std::min<std::int64_t>(CurrentLoop() + 1, std::numeric_limits<int>::max()));
            }
            Advance(TotalDuration());
        }
        Finish();
    }

    // Ends it where it stands, without its completion; whatever it contains ends with it.
    void Finish() {
        if (finished) {
            return;
        }
        finished = true;
        onComplete = nullptr;
        OnFinished();
    }

    // Back to where it was before it first played, showing its start values (a parent's
    // Restart loop).
    virtual void Rewind() {
        if (begun && IsTargetAlive()) {
            Render(0, 0.0);
        }
        position = 0.0;
        atEnd = false;
    }

protected:
    virtual void Begin() {}
    // `loopTime` in [0, LoopDuration()] within loop number `loop`.
    virtual void Render(std::int64_t loop, double loopTime) = 0;
    virtual void OnFinished() {}

    bool IsBackwardLoop(std::int64_t loop) const { return loopType == LoopType::Yoyo && loop % 2 == 1; }

private:
    struct BusyScope {
        explicit BusyScope(TweenNode& owner) : node(owner) { ++node.busy; }
        ~BusyScope() { --node.busy; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        TweenNode& node;
    };

    void Goto(double time) {
        if (!IsTargetAlive()) {
            // Nothing left to animate: end without a word, and without the completion.
            Finish();
            return;
        }
        const double total = TotalDuration();
        double t = std::clamp(time, 0.0, total);
        // Frame times summed in floating point land a hair short of a duration that is their
        // exact sum (ten frames of 0.02 s against 0.2 s); that frame is the one that ends it.
        if (total - t < EndTolerance) {
            t = total;
        }
        position = t;
        if (t < delay) {
            if (begun) {
                Render(0, 0.0);
            }
            atEnd = false;
            return;
        }
        if (!begun) {
            begun = true;
            Begin();
        }
        const auto [loop, loopTime] = LoopAt(t);
        Render(loop, loopTime);
        if (finished) {
            return;
        }
        const bool reachedEnd = t >= total;
        const bool justEnded = reachedEnd && !atEnd;
        atEnd = reachedEnd;
        if (justEnded) {
            Complete();
        }
    }

    std::pair<std::int64_t, double> LoopAt(double t) {
        const double loopSeconds = LoopDuration();
        const double local = t - delay;
        if (loopSeconds <= 0.0) {
            return {0, 0.0};
        }
        if (loops >= 0 && local >= loopSeconds * loops) {
            return {std::max(loops, 1) - 1, loopSeconds};
        }
        const auto loop = static_cast<std::int64_t>(std::floor(local / loopSeconds));
        return {loop, std::clamp(local - static_cast<double>(loop) * loopSeconds, 0.0, loopSeconds)};
    }

    std::int64_t CurrentLoop() {
        if (!begun || position < delay) {
            return 0;
        }
        return LoopAt(position).first;
    }

    void Complete() {
        // A nested tween completes again on each loop of its sequence; a top-level one once.
        std::function<void()> callback = parent ? onComplete : std::move(onComplete);
        if (!parent) {
            Finish();
        }
        if (callback) {
            callback();
        }
    }

    double position = 0.0;
    int busy = 0;
    bool begun = false;
    bool finished = false;
    bool atEnd = false;
    bool pendingCompleteKill = false;
};

// -------------------------------------------------------------------------------------------
// [SECTION] Value tweens

// A tween of one target's value: eased fraction in, value out.
class ValueTween : public TweenNode {
public:
    explicit ValueTween(const Object& target, float seconds) : life(target.GetLiveness()) {
        duration = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0;
    }

    bool IsTargetAlive() const override {
        const auto alive = life.lock();
        return alive && alive->alive;
    }

    int KillTargeting(const Liveness* target, bool complete) override {
        if (IsFinished() || life.lock().get() != target) {
            return 0;
        }
        Kill(complete);
        return 1;
    }

protected:
    virtual void Apply(float eased) = 0;

    void Render(std::int64_t loop, double loopTime) override {
        float fraction = duration > 0.0 ? static_cast<float>(loopTime / duration) : 1.0f;
        if (IsBackwardLoop(loop)) {
            fraction = 1.0f - fraction;
        }
        Apply(ApplyEase(ease, fraction));
    }

private:
    std::weak_ptr<Liveness> life;
};

// A vector property of a pose: local position, world position, local scale.
class PoseVectorTween final : public ValueTween {
public:
    using Getter = glm::vec3 (Transform::*)() const;
    using Setter = void (Transform::*)(glm::vec3);

    PoseVectorTween(Transform& target, Getter getter, Setter setter, glm::vec3 to, float seconds)
        : ValueTween(target, seconds), pose(target), get(getter), set(setter), end(to) {}

private:
    void Begin() override { start = (pose.*get)(); }
    void Apply(float eased) override { (pose.*set)(start + (end - start) * eased); }

    Transform& pose;
    Getter get;
    Setter set;
    glm::vec3 start{0.0f};
    glm::vec3 end;
};

// Slerp the short way round; also extrapolates for easings that overshoot.
glm::quat SlerpShortest(glm::quat from, glm::quat to, float t) {
    float cosAngle = glm::dot(from, to);
    if (cosAngle < 0.0f) {
        to = -to;
        cosAngle = -cosAngle;
    }
    if (cosAngle > 0.9995f) {
        return glm::normalize(from + (to - from) * t);
    }
    const float angle = std::acos(std::min(cosAngle, 1.0f));
    const float sinAngle = std::sin(angle);
    return glm::normalize(from * (std::sin((1.0f - t) * angle) / sinAngle) + to * (std::sin(t * angle) / sinAngle));
}

float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f) {
        wrapped -= 360.0f;
    } else if (wrapped <= -180.0f) {
        wrapped += 360.0f;
    }
    return wrapped;
}

class LocalRotateTween final : public ValueTween {
public:
    LocalRotateTween(Transform& target, glm::vec3 eulerDegrees, float seconds, RotateMode rotateMode)
        : ValueTween(target, seconds), pose(target), endEuler(eulerDegrees), mode(rotateMode) {}

private:
    void Begin() override {
        startRotation = pose.GetLocalRotation();
        endRotation = Transform::EulerToQuat(endEuler);
        // Read back as the smallest angles, so that the angles asked for decide the turns:
        // (63.5, 270, 0) comes back as (63.5, -90, 0), and a target of (63.5, -90, 360) turns
        // about z alone.
        const glm::vec3 euler = Transform::QuatToEuler(startRotation);
        startEuler = {WrapDegrees(euler.x), WrapDegrees(euler.y), WrapDegrees(euler.z)};
    }

    void Apply(float eased) override {
        if (mode == RotateMode::Fast) {
            pose.SetLocalRotation(SlerpShortest(startRotation, endRotation, eased));
        } else {
            pose.SetLocalRotation(Transform::EulerToQuat(startEuler + (endEuler - startEuler) * eased));
        }
    }

    Transform& pose;
    glm::vec3 endEuler;
    RotateMode mode;
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat endRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 startEuler{0.0f};
};

class FloatTween final : public ValueTween {
public:
    FloatTween(const Object& target, float from, float to, float seconds, std::function<void(float)> setter)
        : ValueTween(target, seconds), start(from), end(to), write(std::move(setter)) {}

private:
    void Apply(float eased) override {
        if (write) {
            write(start + (end - start) * eased);
        }
    }

    float start;
    float end;
    std::function<void(float)> write;
};

// -------------------------------------------------------------------------------------------
// [SECTION] Sequences

class SequenceNode final : public TweenNode {
public:
    enum class Placement { Append, Join, Interval, Callback };

    SequenceNode() { ease = Ease::Linear; }

    bool Add(Placement placement, std::shared_ptr<TweenNode> tween, std::function<void()> callback, double seconds) {
        if (HasBegun() || IsFinished()) {
            Log::Warning("Sequence already playing: what was added to it is ignored");
            return false;
        }
        if (tween) {
            if (tween->IsFinished() || tween->HasBegun() || tween->parent) {
                Log::Warning("Sequence: only a tween that has not started yet can be added");
                return false;
            }
            for (const TweenNode* ancestor = this; ancestor; ancestor = ancestor->parent) {
                if (ancestor == tween.get()) {
                    Log::Warning("Sequence: a sequence cannot contain itself");
                    return false;
                }
            }
            tween->parent = this;
        }
        entries.push_back(Entry{placement, std::move(tween), std::move(callback), std::max(0.0, seconds)});
        return true;
    }

    double LoopDuration() override {
        // Laid out when it starts, so settings given to its tweens after adding them count.
        if (!HasBegun()) {
            Layout();
        }
        return duration;
    }

    int KillTargeting(const Liveness* target, bool complete) override {
        int killed = 0;
        for (Entry& entry : entries) {
            if (entry.tween && !entry.tween->IsFinished()) {
                killed += entry.tween->KillTargeting(target, complete);
            }
        }
        return killed;
    }

    void Rewind() override {
        TweenNode::Rewind();
        RewindEntries();
        renderedLoop = 0;
    }

private:
    struct Entry {
        Placement placement;
        std::shared_ptr<TweenNode> tween;
        std::function<void()> callback;
        double seconds = 0.0;
        double at = 0.0;
        bool fired = false;
    };

    void Layout() {
        double cursor = 0.0;
        double lastStart = 0.0;
        for (Entry& entry : entries) {
            if (entry.tween && entry.tween->loops < 0) {
                Log::Warning("Sequence: a tween with endless loops plays once inside a sequence");
                entry.tween->loops = 1;
            }
            switch (entry.placement) {
            case Placement::Append:
                entry.at = cursor;
                lastStart = cursor;
                cursor += entry.tween->TotalDuration();
                break;
            case Placement::Join:
                entry.at = lastStart;
                cursor = std::max(cursor, lastStart + entry.tween->TotalDuration());
                break;
            case Placement::Interval:
                entry.at = cursor;
                cursor += entry.seconds;
                break;
            case Placement::Callback: entry.at = cursor; break;
            }
        }
        duration = cursor;
    }

    void Begin() override { Layout(); }

    void Render(std::int64_t loop, double loopTime) override {
        if (loop != renderedLoop) {
            if (loop > renderedLoop) {
                // Play out the rest of the loop we were in, its callbacks included.
                MoveTo(IsBackwardLoop(renderedLoop) ? 0.0 : duration, !IsBackwardLoop(renderedLoop));
                if (IsFinished()) {
                    return;
                }
            }
            if (loopType == LoopType::Restart || loop < renderedLoop) {
                RewindEntries();
            }
            renderedLoop = loop;
        }
        const bool forward = !IsBackwardLoop(loop);
        double timeline = forward ? loopTime : duration - loopTime;
        if (duration > 0.0) {
            timeline = duration * static_cast<double>(ApplyEase(ease, static_cast<float>(timeline / duration)));
        }
        MoveTo(timeline, forward);
    }

    // Every entry to where the timeline at `time` puts it, in timeline order (reversed when
    // going backwards), so that tweens of the same target hand over in the right order.
    void MoveTo(double time, bool forward) {
        const std::size_t count = entries.size();
        for (std::size_t step = 0; step < count && !IsFinished(); ++step) {
            Entry& entry = entries[forward ? step : count - 1 - step];
            if (entry.placement == Placement::Interval) {
                continue;
            }
            if (entry.placement == Placement::Callback) {
                if (forward && !entry.fired && time >= entry.at) {
                    entry.fired = true;
                    if (std::function<void()> callback = entry.callback) {
                        callback();
                    }
                }
                continue;
            }
            TweenNode& tween = *entry.tween;
            const double local = time - entry.at;
            // Before its place on the timeline a tween is left alone, unless the timeline is
            // going back past it (a yoyo), when it is taken back to its start.
            if (tween.IsFinished() || (local < 0.0 && tween.GetPosition() <= 0.0)) {
                continue;
            }
            tween.Advance(std::max(local, 0.0));
        }
    }

    void RewindEntries() {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->tween && !it->tween->IsFinished()) {
                it->tween->Rewind();
            }
            it->fired = false;
        }
    }

    void OnFinished() override {
        for (Entry& entry : entries) {
            if (entry.tween) {
                entry.tween->Finish();
            }
            entry.callback = nullptr;
        }
    }

    std::vector<Entry> entries;
    std::int64_t renderedLoop = 0;
};

// -------------------------------------------------------------------------------------------
// [SECTION] Handles and factories

struct TweenAccess {
    static TweenManager* Manager() {
        Runtime* runtime = Runtime::TryCurrent();
        return runtime ? &runtime->GetTweens() : nullptr;
    }

    static TweenHandle Start(std::shared_ptr<TweenNode> tween) {
        TweenManager* manager = Manager();
        if (!manager) {
            Log::Error("Tween made with no engine runtime running; it does nothing");
            return {};
        }
        manager->Add(tween);
        return TweenHandle(std::move(tween));
    }

    static std::shared_ptr<TweenNode> Lock(const TweenHandle& handle) { return handle.node.lock(); }

    static int KillTweensOf(const Object& target, bool complete) {
        TweenManager* manager = Manager();
        return manager ? manager->KillTweensOf(target, complete) : 0;
    }
};

} // namespace detail

TweenHandle::TweenHandle(std::shared_ptr<detail::TweenNode> tween) : node(std::move(tween)) {}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (const auto tween = node.lock(); tween && !tween->IsFinished()) {
        tween->onComplete = std::move(callback);
    }
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (const auto tween = node.lock()) {
        tween->loops = count < 0 ? -1 : std::max(count, 1);
        tween->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease value) {
    if (const auto tween = node.lock()) {
        tween->ease = value;
    }
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    // Once started, its delay is behind it.
    if (const auto tween = node.lock(); tween && !tween->HasBegun()) {
        tween->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0;
    }
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (const auto tween = node.lock()) {
        tween->Kill(complete);
    }
}

bool TweenHandle::IsActive() const {
    const auto tween = node.lock();
    return tween && tween->IsActive();
}

namespace Tween {

TweenHandle LocalMove(Transform& target, glm::vec3 to, float duration) {
    return detail::TweenAccess::Start(std::make_shared<detail::PoseVectorTween>(
        target, &Transform::GetLocalPosition, &Transform::SetLocalPosition, to, duration));
}

TweenHandle Move(Transform& target, glm::vec3 worldTo, float duration) {
    return detail::TweenAccess::Start(std::make_shared<detail::PoseVectorTween>(
        target, &Transform::GetPosition, &Transform::SetPosition, worldTo, duration));
}

TweenHandle LocalRotate(Transform& target, glm::vec3 eulerDegrees, float duration, RotateMode mode) {
    return detail::TweenAccess::Start(std::make_shared<detail::LocalRotateTween>(target, eulerDegrees, duration, mode));
}

TweenHandle Scale(Transform& target, glm::vec3 to, float duration) {
    return detail::TweenAccess::Start(std::make_shared<detail::PoseVectorTween>(
        target, &Transform::GetLocalScale, &Transform::SetLocalScale, to, duration));
}

TweenHandle Float(const Object& target, float from, float to, float duration, std::function<void(float)> setter) {
    return detail::TweenAccess::Start(
        std::make_shared<detail::FloatTween>(target, from, to, duration, std::move(setter)));
}

Sequence::Sequence() : TweenHandle(detail::TweenAccess::Lock(detail::TweenAccess::Start(std::make_shared<detail::SequenceNode>()))) {}

namespace {

Sequence& AddToSequence(Sequence& sequence, detail::SequenceNode::Placement placement, const TweenHandle* tween,
                        std::function<void()> callback, double seconds) {
    const auto node = std::static_pointer_cast<detail::SequenceNode>(detail::TweenAccess::Lock(sequence));
    if (!node) {
        return sequence;
    }
    std::shared_ptr<detail::TweenNode> child;
    if (tween) {
        child = detail::TweenAccess::Lock(*tween);
        if (!child) {
            Log::Warning("Sequence: the tween to add has already ended");
            return sequence;
        }
    }
    node->Add(placement, std::move(child), std::move(callback), seconds);
    return sequence;
}

} // namespace

Sequence& Sequence::Append(TweenHandle tween) {
    return AddToSequence(*this, detail::SequenceNode::Placement::Append, &tween, nullptr, 0.0);
}

Sequence& Sequence::Join(TweenHandle tween) {
    return AddToSequence(*this, detail::SequenceNode::Placement::Join, &tween, nullptr, 0.0);
}

Sequence& Sequence::AppendInterval(float seconds) {
    const double wait = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0;
    return AddToSequence(*this, detail::SequenceNode::Placement::Interval, nullptr, nullptr, wait);
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    return AddToSequence(*this, detail::SequenceNode::Placement::Callback, nullptr, std::move(callback), 0.0);
}

int KillTweensOf(const Object& target, bool complete) { return detail::TweenAccess::KillTweensOf(target, complete); }

} // namespace Tween

// -------------------------------------------------------------------------------------------
// [SECTION] TweenManager

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() = default;

void TweenManager::Add(std::shared_ptr<detail::TweenNode> tween) { starting.push_back(std::move(tween)); }

void TweenManager::Update(float deltaTime) {
    const double dt = std::isfinite(deltaTime) ? std::max(0.0f, deltaTime) : 0.0;
    // Tweens made before this Update start now; those its callbacks make start with the next.
    playing.insert(playing.end(), std::make_move_iterator(starting.begin()), std::make_move_iterator(starting.end()));
    starting.clear();
    const std::size_t count = playing.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::shared_ptr<detail::TweenNode> tween = playing[i];
        if (tween->IsFinished() || tween->parent) {
            continue;
        }
        try {
            tween->Advance(tween->GetPosition() + dt);
        } catch (const std::exception& error) {
            Log::Error(std::string("Tween callback failed: ") + error.what());
            tween->Finish();
        } catch (...) {
            Log::Error("Tween callback failed");
            tween->Finish();
        }
    }
    // Sequences own what was added to them.
    std::erase_if(playing, [](const auto& tween) { return tween->IsFinished() || tween->parent; });
}

std::size_t TweenManager::ActiveCount() const {
    const auto live = [](const auto& tween) { return !tween->parent && tween->IsActive(); };
    return static_cast<std::size_t>(std::count_if(playing.begin(), playing.end(), live) +
                                    std::count_if(starting.begin(), starting.end(), live));
}

int TweenManager::KillTweensOf(const Object& target, bool complete) {
    // A copy: completing a tween runs callbacks that may start others.
    std::vector<std::shared_ptr<detail::TweenNode>> all = playing;
    all.insert(all.end(), starting.begin(), starting.end());
    const Liveness* life = target.GetLiveness().get();
    int killed = 0;
    for (const auto& tween : all) {
        if (!tween->IsFinished() && !tween->parent) {
            killed += tween->KillTargeting(life, complete);
        }
    }
    return killed;
}

} // namespace Engine
