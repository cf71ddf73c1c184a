#include "engine/scheduler/Scheduler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {
namespace detail {

struct TimerState {
    double due = 0.0;
    std::function<void()> callback;
    // Null for a timer nobody owns.
    const Component* owner = nullptr;
    std::weak_ptr<Liveness> ownerLife;
    bool cancelled = false;
    bool fired = false;
};

// One started coroutine: the outermost frame (owned here) and the innermost one that waits.
struct Routine {
    Scheduler* scheduler = nullptr;
    const Component* owner = nullptr;
    std::weak_ptr<Liveness> ownerLife;
    std::coroutine_handle<TaskPromise> root;
    std::coroutine_handle<> leaf;
    Wait wait;
    double due = 0.0;
    std::uint64_t armedSerial = 0;
    std::uint64_t armedFrame = 0;
    bool waiting = false;
    bool running = false;
    bool stopped = false;
};

void Suspend(Routine* routine, std::coroutine_handle<> leaf, Wait wait) {
    // Only a started coroutine can reach an await; a routine is always there.
    if (routine) {
        routine->scheduler->Arm(*routine, std::move(wait), leaf);
    }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<TaskPromise> leaf) {
    Suspend(leaf.promise().routine, leaf, std::move(wait));
}

WaitAwaiter TaskPromise::await_transform(Seconds wait) const {
    return WaitAwaiter{Wait{Wait::Kind::Seconds, wait.seconds, nullptr}, false};
}

WaitAwaiter TaskPromise::await_transform(NextFrame) const {
    return WaitAwaiter{Wait{Wait::Kind::NextFrame, 0.0f, nullptr}, false};
}

WaitAwaiter TaskPromise::await_transform(WaitUntil wait) const {
    const bool holds = !wait.predicate || wait.predicate();
    return WaitAwaiter{Wait{Wait::Kind::Until, 0.0f, std::move(wait.predicate)}, holds};
}

} // namespace detail

namespace {

// Frame times are summed in floating point and can land a hair short of a due time that is
// their exact sum (six frames of 1/30 s against 0.2 s); a microsecond is far below any frame.
constexpr double DueTolerance = 1e-6;

bool IsOwnerActive(const Component* owner, const std::weak_ptr<Liveness>& ownerLife) {
    const auto life = ownerLife.lock();
    return life && life->alive && owner->IsActiveAndEnabled();
}

// Work run from the frame loop: a throw is that work's failure, never the frame's.
template <typename Work>
void RunGuarded(const std::string& what, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        Log::Error(what + " failed: " + error.what());
    } catch (...) {
        Log::Error(what + " failed");
    }
}

std::string DescribeOwner(const detail::Routine& routine) {
    if (const auto life = routine.ownerLife.lock(); life && life->alive) {
        return "Coroutine of " + routine.owner->GetName();
    }
    return "Coroutine";
}

} // namespace

// -------------------------------------------------------------------------------------------
// TimerHandle

void TimerHandle::Cancel() {
    if (const auto timer = state.lock(); timer && !timer->fired) {
        timer->cancelled = true;
        // Let go of what the callback holds now; a fired timer has already moved it out.
        timer->callback = nullptr;
    }
}

bool TimerHandle::IsPending() const {
    const auto timer = state.lock();
    return timer && !timer->cancelled && !timer->fired && (!timer->owner || IsOwnerActive(timer->owner, timer->ownerLife));
}

// -------------------------------------------------------------------------------------------
// Scheduler

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    shuttingDown = true;
    ++walking;
    for (std::size_t i = 0; i < routines.size(); ++i) {
        Finish(*routines[i]);
    }
    --walking;
    routines.clear();
    timers.clear();
}

double Scheduler::Now() const {
    if (!updating) {
        if (Runtime* runtime = Runtime::TryCurrent()) {
            return runtime->GetTime().GetTime();
        }
    }
    return lastGameTime;
}

std::uint64_t Scheduler::CurrentFrame() const {
    if (Runtime* runtime = Runtime::TryCurrent()) {
        return runtime->GetTime().GetFrameCount();
    }
    return updateSerial;
}

void Scheduler::Update(double gameTime) {
    ++updateSerial;
    lastGameTime = gameTime;
    updating = true;
    // Taken first, so that work posted by this Update's timers and coroutines waits as well.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postedMutex);
        batch.swap(posted);
    }
    // The game clock stands still while paused; so does everything that waits on the game.
    Runtime* runtime = Runtime::TryCurrent();
    const bool paused = runtime && runtime->GetTime().IsPaused();
    if (!paused) {
        RunTimers(gameTime);
        ResumeRoutines(gameTime);
    }
    for (auto& work : batch) {
        RunGuarded("Posted work", work);
    }
    updating = false;
    Sweep();
}

void Scheduler::RunTimers(double gameTime) {
    std::erase_if(timers, [](const auto& timer) {
        return timer->cancelled || timer->fired || (timer->owner && !IsOwnerActive(timer->owner, timer->ownerLife));
    });
    std::vector<std::shared_ptr<detail::TimerState>> due;
    for (const auto& timer : timers) {
        if (gameTime + DueTolerance >= timer->due) {
            due.push_back(timer);
        }
    }
    // Taken before any callback runs: timers they make wait for the next Update. `timers` is in
    // creation order, so a stable sort keeps it among equal due times.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
    for (const auto& timer : due) {
        // An earlier callback may have cancelled this one or ended its owner.
        if (timer->cancelled || (timer->owner && !IsOwnerActive(timer->owner, timer->ownerLife))) {
            timer->cancelled = true;
            timer->callback = nullptr;
            continue;
        }
        timer->fired = true;
        auto callback = std::move(timer->callback);
        if (callback) {
            RunGuarded("Timer", callback);
        }
    }
    std::erase_if(timers, [](const auto& timer) { return timer->cancelled || timer->fired; });
}

void Scheduler::ResumeRoutines(double gameTime) {
    ++walking;
    // Coroutines started during this pass have already run up to their first wait.
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        detail::Routine& routine = *routines[i];
        if (!routine.root || routine.running || !routine.waiting) {
            continue;
        }
        if (!IsOwnerActive(routine.owner, routine.ownerLife)) {
            Finish(routine);
            continue;
        }
        if (routine.armedSerial >= updateSerial) {
            continue;
        }
        bool ready = false;
        switch (routine.wait.kind) {
        case detail::Wait::Kind::Seconds: ready = gameTime + DueTolerance >= routine.due; break;
        case detail::Wait::Kind::NextFrame: ready = CurrentFrame() > routine.armedFrame; break;
        case detail::Wait::Kind::Until: {
            bool failed = true;
            RunGuarded(DescribeOwner(routine) + " (wait condition)", [&] {
                ready = routine.wait.predicate();
                failed = false;
            });
            if (failed) {
                Finish(routine);
                continue;
            }
            break;
        }
        }
        if (ready) {
            Resume(routine);
        }
    }
    --walking;
}

void Scheduler::StopOwnedBy(const Component& owner) {
    for (const auto& timer : timers) {
        if (timer->owner == &owner && !timer->fired) {
            timer->cancelled = true;
            timer->callback = nullptr;
        }
    }
    ++walking;
    // By index: freeing a frame runs its destructors, which may start other coroutines.
    for (std::size_t i = 0; i < routines.size(); ++i) {
        detail::Routine& routine = *routines[i];
        if (routine.owner != &owner || !routine.root || routine.stopped) {
            continue;
        }
        routine.stopped = true;
        // A coroutine that stops its own owner runs on to its next wait, then ends.
        if (!routine.running) {
            Finish(routine);
        }
    }
    --walking;
    Sweep();
}

TimerHandle Scheduler::After(float seconds, std::function<void()> callback, Component* owner) {
    if (!callback || shuttingDown) {
        return {};
    }
    if (owner && !owner->IsActiveAndEnabled()) {
        Log::Warning("Timer not started: " + owner->GetName() + " is not active");
        return {};
    }
    auto timer = std::make_shared<detail::TimerState>();
    const double wait = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0;
    timer->due = Now() + wait;
    timer->callback = std::move(callback);
    if (owner) {
        timer->owner = owner;
        timer->ownerLife = owner->GetLiveness();
    }
    timers.push_back(timer);
    return TimerHandle(timer);
}

void Scheduler::StartCoroutine(Component& owner, Task task) {
    if (!task.IsValid() || shuttingDown) {
        return;
    }
    if (!owner.IsActiveAndEnabled()) {
        Log::Warning("Coroutine not started: " + owner.GetName() + " is not active");
        return;
    }
    auto routine = std::make_unique<detail::Routine>();
    routine->scheduler = this;
    routine->owner = &owner;
    routine->ownerLife = owner.GetLiveness();
    routine->root = task.Release();
    routine->root.promise().routine = routine.get();
    routine->leaf = routine->root;
    detail::Routine& started = *routine;
    routines.push_back(std::move(routine));
    Resume(started);
    Sweep();
}

void Scheduler::Post(std::function<void()> work) {
    if (!work) {
        return;
    }
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(work));
}

std::size_t Scheduler::PendingTimerCount() const {
    return static_cast<std::size_t>(std::count_if(timers.begin(), timers.end(), [](const auto& timer) {
        return !timer->cancelled && !timer->fired && (!timer->owner || IsOwnerActive(timer->owner, timer->ownerLife));
    }));
}

std::size_t Scheduler::RunningCoroutineCount() const {
    return static_cast<std::size_t>(std::count_if(routines.begin(), routines.end(), [](const auto& routine) {
        return routine->root && !routine->stopped;
    }));
}

void Scheduler::Arm(detail::Routine& routine, detail::Wait wait, std::coroutine_handle<> leaf) {
    routine.leaf = leaf;
    routine.waiting = true;
    routine.armedSerial = updateSerial;
    routine.armedFrame = CurrentFrame();
    if (wait.kind == detail::Wait::Kind::Seconds) {
        const double seconds = std::isfinite(wait.seconds) ? std::max(0.0f, wait.seconds) : 0.0;
        routine.due = Now() + seconds;
    }
    routine.wait = std::move(wait);
}

void Scheduler::Resume(detail::Routine& routine) {
    routine.waiting = false;
    routine.wait.predicate = nullptr;
    const std::coroutine_handle<> leaf = std::exchange(routine.leaf, {});
    routine.running = true;
    leaf.resume();
    routine.running = false;
    if (routine.root.done()) {
        if (const std::exception_ptr error = routine.root.promise().error) {
            RunGuarded(DescribeOwner(routine), [&] { std::rethrow_exception(error); });
        }
        Finish(routine);
    } else if (routine.stopped) {
        Finish(routine);
    }
}

void Scheduler::Finish(detail::Routine& routine) {
    routine.stopped = true;
    routine.waiting = false;
    routine.leaf = {};
    routine.wait = {};
    // Cleared before the frame goes, so a destructor that reaches back in sees it as ended.
    if (auto root = std::exchange(routine.root, {})) {
        root.destroy();
    }
}

void Scheduler::Sweep() {
    if (walking == 0) {
        std::erase_if(routines, [](const auto& routine) { return !routine->root; });
    }
}

} // namespace Engine
