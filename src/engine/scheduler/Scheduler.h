// Timers, coroutines and work handed to the main thread.
//
// Implements: one-shot timers on game time (cancellable, optionally owned by a component),
// fire-and-forget coroutine tasks owned by a component (`co_await Seconds{0.2f}`,
// `NextFrame{}`, `WaitUntil(predicate)`, or another Task), and a thread-safe queue of work
// that runs on the main thread.
// Does not: run anything off the main thread, or resume anything while the game is paused
// (posted work still runs then, so a worker's answer is never held back).
// Needs: the current Runtime's clock for "now" and the frame number; Runtime calls Update once
// a frame, and the core calls StopOwnedBy when a component is disabled, deactivated or destroyed.
//
// Within one Update: due timers first (by due time, then in creation order), then coroutine
// resumptions (in the order the coroutines were started), then posted work. Anything scheduled during an
// Update waits for the next one, even when it is due at once, so a zero wait never spins.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

class Component;
class Scheduler;
class Task;

namespace detail {
struct TimerState;
struct Routine;
struct TaskPromise;
struct ChildAwaiter;
} // namespace detail

// A timer as its creator sees it. Copies share the timer; dropping every copy does not cancel it.
class TimerHandle {
public:
    TimerHandle() = default;

    void Cancel();
    // Not fired, not cancelled, and its owner (if any) still alive.
    bool IsPending() const;

private:
    friend class Scheduler;
    explicit TimerHandle(std::weak_ptr<detail::TimerState> timerState) : state(std::move(timerState)) {}

    std::weak_ptr<detail::TimerState> state;
};

// co_await Engine::Seconds{0.2f}: resumes once that much game time has passed.
struct Seconds {
    float seconds;
};

// co_await Engine::NextFrame{}: resumes in the next frame's Update.
struct NextFrame {};

// co_await Engine::WaitUntil([&] { return loaded; }): goes on at once if the predicate already
// holds, otherwise it is polled once a frame.
// g++ 12 destroys temporaries of a co_await expression twice when the coroutine suspends, so a
// lambda capturing anything with a destructor (a shared_ptr, a string) must not be a temporary
// there: build the wait first and `co_await std::move(wait);`. Captures by reference or plain
// pointer are safe either way.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> condition) : predicate(std::move(condition)) {}
    std::function<bool()> predicate;
};

namespace detail {

// What a suspended coroutine waits for, handed to the scheduler by the awaiters below.
struct Wait {
    enum class Kind { Seconds, NextFrame, Until };
    Kind kind = Kind::NextFrame;
    float seconds = 0.0f;
    std::function<bool()> predicate;
};

// Registers the wait for the coroutine `leaf` belongs to; defined with the scheduler.
void Suspend(Routine* routine, std::coroutine_handle<> leaf, Wait wait);

struct WaitAwaiter {
    Wait wait;
    bool ready = false;

    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<TaskPromise> leaf);
    void await_resume() const noexcept {}
};

struct TaskPromise {
    // The started coroutine this frame runs for; null until StartCoroutine (or an await) sets it.
    Routine* routine = nullptr;
    // The task that awaits this one, resumed when this one ends.
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> self) noexcept {
            if (auto next = self.promise().continuation) {
                return next;
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    WaitAwaiter await_transform(Seconds wait) const;
    WaitAwaiter await_transform(NextFrame wait) const;
    WaitAwaiter await_transform(WaitUntil wait) const;
    // Awaiting another task runs it at once, in this coroutine's name, until it ends.
    auto await_transform(Task&& child) const;
};

} // namespace detail

// The return type of a coroutine the scheduler runs. Lazy: nothing runs until it is given to
// Scheduler::StartCoroutine or awaited by another Task. A Task nobody starts frees its frame.
class Task {
public:
    using promise_type = detail::TaskPromise;

    Task() = default;
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool IsValid() const { return static_cast<bool>(handle); }

private:
    friend struct detail::TaskPromise;
    friend struct detail::ChildAwaiter;
    friend class Scheduler;
    explicit Task(std::coroutine_handle<promise_type> frame) : handle(frame) {}
    void Reset() {
        if (handle) {
            std::exchange(handle, {}).destroy();
        }
    }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle, {}); }

    std::coroutine_handle<promise_type> handle;

};

namespace detail {

// Awaiting a child: it runs under the awaiting coroutine's routine and hands control back when
// it ends. The child's frame lives in this awaiter, so stopping the parent frees both.
struct ChildAwaiter {
    Task child;

    bool await_ready() const noexcept { return !child.handle; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise> parent) noexcept {
        TaskPromise& promise = child.handle.promise();
        promise.routine = parent.promise().routine;
        promise.continuation = parent;
        return child.handle;
    }
    void await_resume() const {
        if (child.handle && child.handle.promise().error) {
            std::rethrow_exception(child.handle.promise().error);
        }
    }
};

inline Task TaskPromise::get_return_object() noexcept {
    return Task(std::coroutine_handle<TaskPromise>::from_promise(*this));
}

inline auto TaskPromise::await_transform(Task&& child) const { return ChildAwaiter{std::move(child)}; }

} // namespace detail

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Once a frame, with the game time of that frame (seconds).
    void Update(double gameTime);
    // Ends the owner's coroutines (frames freed, never resumed) and cancels its timers.
    void StopOwnedBy(const Component& owner);

    // Calls back once `seconds` of game time from now have passed. With an owner, the timer
    // dies with it (disabled, deactivated or destroyed). An owner that is not active gets no
    // timer (and a warning).
    TimerHandle After(float seconds, std::function<void()> callback, Component* owner = nullptr);
    // Runs the task at once up to its first suspension; it lives while its owner is active.
    // An owner that is inactive or destroyed gets nothing run (and a warning).
    void StartCoroutine(Component& owner, Task task);
    // Thread-safe: `work` runs on the main thread in the next Update, paused or not.
    void Post(std::function<void()> work);

    std::size_t PendingTimerCount() const;
    std::size_t RunningCoroutineCount() const;

private:
    friend void detail::Suspend(detail::Routine* routine, std::coroutine_handle<> leaf, detail::Wait wait);

    double Now() const;
    std::uint64_t CurrentFrame() const;
    void Arm(detail::Routine& routine, detail::Wait wait, std::coroutine_handle<> leaf);
    void RunTimers(double gameTime);
    void ResumeRoutines(double gameTime);
    // Runs the routine's current frame until it suspends or ends; ends it if it failed.
    void Resume(detail::Routine& routine);
    void Finish(detail::Routine& routine);
    void Sweep();

    std::vector<std::shared_ptr<detail::TimerState>> timers;
    std::vector<std::unique_ptr<detail::Routine>> routines;
    std::uint64_t nextTimerId = 1;
    // Counts Updates; work armed during Update n waits for Update n + 1.
    std::uint64_t updateSerial = 0;
    double lastGameTime = 0.0;
    bool updating = false;
    // Nested walks over `routines` (Update, a stop from inside a coroutine); sweeps wait for 0.
    int walking = 0;
    bool shuttingDown = false;

    mutable std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
};

} // namespace Engine
