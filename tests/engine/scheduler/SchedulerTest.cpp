/*
 * Runs a scheduler frame by frame and checks when timers, coroutines and posted work run, and when
 * they are dropped instead. A typical test schedules callbacks that change its local variables by
 * reference, calls Step with a chosen frame length, and then looks at those variables. The order
 * inside one Update matters throughout: due timers come first, then coroutines, then posted work,
 * and whatever is scheduled meanwhile waits for a later frame. Coroutines and some timers are tied
 * to an owner, so other tests end or deactivate that owner and check that the work, and the memory
 * it held, goes with it.
 */
#include "support/ClockFixture.h"

#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace SchedulerTests {
namespace {

using Engine::NextFrame;
using Engine::Seconds;
using Engine::Task;
using Engine::WaitUntil;

// Sets a flag when the coroutine frame holding it is freed.
struct FrameGuard {
    // Points at a variable of the test, which has to outlive the coroutine frame because the
    // destructor writes through it.
    bool* freed;
    ~FrameGuard() { *freed = true; }
};

using SchedulerTest = RuntimeTest;

TEST_F(SchedulerTest, TimerFiresInTheFirstFrameThatReachesItsDueTime) {
    struct Case {
        const char* name;
        float seconds;
        // Frame lengths in seconds, given to Step in this order; firingFrame is a zero-based index
        // into them.
        std::vector<float> frames;
        int firingFrame; // -1: not within these frames
    };
    // Rounding is the point of two cases. Added as doubles, three 0.1f come to about 0.3000000045,
    // below 0.3f at about 0.3000000119, yet the timer must still fire in frame 2. Six thirtieths
    // reach 0.2, hence frame 5; the seventh frame would overwrite firedAt with 6 if the timer
    // fired again.
    const std::vector<Case> cases = {
        {"one frame of exactly the wait", 0.2f, {0.2f}, 0},
        {"one short frame", 0.2f, {0.05f}, -1},
        {"two frames summing to it", 0.2f, {0.1f, 0.1f}, 1},
        {"thirtieths landing on it", 0.2f, std::vector<float>(7, 1.0f / 30.0f), 5},
        {"tenths summing a hair short of it", 0.3f, {0.1f, 0.1f, 0.1f}, 2},
        {"zero wait, zero frame", 0.0f, {0.0f}, 0},
        {"negative wait counts as zero", -1.0f, {0.0f}, 0},
        {"just short, then over", 0.5f, {0.3f, 0.19f, 0.02f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime per case starts its own clock, so time and timers left from the case
        // before cannot shift the result.
        Engine::Runtime local({.seed = 1});
        int firedAt = -1;
        int frame = 0;
        // The callback reads frame by reference at the moment it runs, so firedAt becomes the
        // index of the Step in progress. That is why frame is declared outside the loop.
        const Engine::TimerHandle timer = local.GetScheduler().After(c.seconds, [&] { firedAt = frame; });
        EXPECT_TRUE(timer.IsPending());
        for (; frame < static_cast<int>(c.frames.size()); ++frame) {
            local.Step(c.frames[static_cast<std::size_t>(frame)]);
        }
        EXPECT_EQ(firedAt, c.firingFrame);
        // A handle stays pending exactly as long as its timer has not fired, so the case with -1
        // must still be pending here.
        EXPECT_EQ(timer.IsPending(), c.firingFrame < 0);
    }
}

TEST_F(SchedulerTest, OneUpdateRunsTimersByDueTimeThenCoroutinesThenPostedWork) {
    std::vector<std::string> order;
    // Registered out of order on purpose: 0.3 before 0.1, and posted work before the coroutine.
    // The expected order can then come only from the due times and the phases of Update, with
    // registration order deciding between the two equal timers.
    Scheduler().After(0.3f, [&] { order.push_back("timer 0.3"); });
    Scheduler().After(0.1f, [&] { order.push_back("timer 0.1 first"); });
    Scheduler().After(0.1f, [&] { order.push_back("timer 0.1 second"); });
    Scheduler().Post([&] { order.push_back("posted"); });
    // The lambda captures nothing and takes its data as a parameter. Parameters are kept in the
    // coroutine frame, but captures stay in the closure, a temporary that is gone after this
    // statement while the coroutine is still waiting.
    Scheduler().StartCoroutine(owner, [](std::vector<std::string>& log) -> Task {
        co_await Seconds{0.05f};
        log.push_back("coroutine");
    }(order));

    runtime.Step(0.5f);

    EXPECT_EQ(order, (std::vector<std::string>{"timer 0.1 first", "timer 0.1 second", "timer 0.3", "coroutine", "posted"}));
}

TEST_F(SchedulerTest, WorkScheduledDuringUpdateWaitsForTheNextFrame) {
    int timerRuns = 0;
    int postedRuns = 0;
    int coroutineRuns = 0;
    // Each re-arms itself at once; within one frame each must run only once.
    std::function<void()> rearmTimer = [&] {
        ++timerRuns;
        // A zero wait is due already, so an Update that took new timers into its current pass
        // would never finish. The lambda refers to rearmTimer by reference, so that variable has
        // to outlive both Steps.
        Scheduler().After(0.0f, rearmTimer);
    };
    std::function<void()> repost = [&] {
        ++postedRuns;
        Scheduler().Post(repost);
    };
    Scheduler().After(0.0f, rearmTimer);
    Scheduler().Post(repost);
    Scheduler().StartCoroutine(owner, [](int& runs) -> Task {
        for (;;) {
            co_await Seconds{0.0f};
            ++runs;
        }
    }(coroutineRuns));
    // Started by a timer in the middle of the Update, its zero wait is for the next one too.
    bool startedLate = false;
    // Coroutines are resumed after the timers of the same Update, so a wait armed by a timer could
    // be met moments later; this flag shows that it is not.
    bool lateResumed = false;
    Scheduler().After(0.0f, [&] {
        Scheduler().StartCoroutine(owner, [](bool& started, bool& resumed) -> Task {
            started = true;
            co_await Seconds{0.0f};
            resumed = true;
        }(startedLate, lateResumed));
    });

    // The timer starts the late coroutine, which runs at once up to its wait: startedLate is set
    // in this Step, lateResumed only in the next.
    runtime.Step(0.1f);
    EXPECT_EQ(timerRuns, 1);
    EXPECT_EQ(postedRuns, 1);
    EXPECT_EQ(coroutineRuns, 1);
    EXPECT_TRUE(startedLate);
    EXPECT_FALSE(lateResumed);

    runtime.Step(0.1f);
    EXPECT_EQ(timerRuns, 2);
    EXPECT_EQ(postedRuns, 2);
    EXPECT_EQ(coroutineRuns, 2);
    EXPECT_TRUE(lateResumed);
}

TEST_F(SchedulerTest, CancelledTimersNeverFire) {
    int fired = 0;
    Engine::TimerHandle early = Scheduler().After(0.1f, [&] { ++fired; });
    Engine::TimerHandle late = Scheduler().After(0.1f, [&] { ++fired; });
    // Due in the same frame: the first cancels the second before it runs.
    Scheduler().After(0.05f, [&] { late.Cancel(); });
    early.Cancel();
    EXPECT_FALSE(early.IsPending());
    // Three timers were made and one was cancelled, which leaves late and the timer that cancels
    // it.
    EXPECT_EQ(Scheduler().PendingTimerCount(), 2u);

    // 0.2 s passes both 0.05 and 0.1, so late is already due when it is cancelled; being due must
    // not be enough to run it.
    runtime.Step(0.2f);

    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(late.IsPending());
    EXPECT_EQ(Scheduler().PendingTimerCount(), 0u);
    // Cancelling what has ended, or an empty handle, is harmless.
    late.Cancel();
    Engine::TimerHandle{}.Cancel();
}

TEST_F(SchedulerTest, CancelLetsGoOfTheCallbackAtOnce) {
    auto held = std::make_shared<int>(0);
    Engine::TimerHandle timer = Scheduler().After(100.0f, [held] {});
    // One reference is the local variable, the other the copy captured in the callback.
    EXPECT_EQ(held.use_count(), 2);
    timer.Cancel();
    // No Step has run since the cancel, so the captured copy went during Cancel itself and not at
    // the far-off due time.
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(SchedulerTest, OwnedTimersAndCoroutinesEndWithTheirOwner) {
    for (OwnerEnd end : {OwnerEnd::DeactivateObject, OwnerEnd::DeactivateParent, OwnerEnd::DisableComponent, OwnerEnd::DestroyObject}) {
        SCOPED_TRACE(ToString(end));
        Engine::Runtime local({.seed = 1});
        // The owner sits on a child object, so that deactivating the parent is a different case
        // from deactivating the object itself.
        Engine::GameObject& top = local.GetScene().CreateObject("Parent");
        Engine::GameObject& child = top.CreateChild("Owner");
        Probe& probe = child.AddComponent<Probe>();
        Engine::Scheduler& scheduler = local.GetScheduler();

        bool timerFired = false;
        // The control: it shows that the Step below really passes 0.1 s, so the other flags stay
        // false because of the owner and not because of the time.
        bool unownedFired = false;
        bool resumed = false;
        bool frameFreed = false;
        const Engine::TimerHandle timer = scheduler.After(0.1f, [&] { timerFired = true; }, &probe);
        scheduler.After(0.1f, [&] { unownedFired = true; });
        scheduler.StartCoroutine(probe, [](bool& resumedFlag, bool& freed) -> Task {
            FrameGuard guard{&freed};
            co_await Seconds{0.1f};
            resumedFlag = true;
        }(resumed, frameFreed));
        EXPECT_EQ(scheduler.RunningCoroutineCount(), 1u);

        // The three checks after this come before any Step, so the owner's end has to free the
        // frame and cancel the timer immediately. The probe may be destroyed by now and is not
        // touched again.
        EndOwner(end, local, top, child, probe);
        EXPECT_TRUE(frameFreed);
        EXPECT_FALSE(timer.IsPending());
        EXPECT_EQ(scheduler.RunningCoroutineCount(), 0u);

        local.Step(0.5f);
        EXPECT_FALSE(timerFired);
        EXPECT_FALSE(resumed);
        EXPECT_TRUE(unownedFired);
    }
}

TEST_F(SchedulerTest, ReactivatedOwnerDoesNotBringItsCoroutinesBack) {
    bool resumed = false;
    Scheduler().StartCoroutine(owner, [](bool& flag) -> Task {
        co_await NextFrame{};
        flag = true;
    }(resumed));
    // Off and on again without a frame between them: the coroutine must be ended by the first
    // call, not by a later look at whether the owner is active.
    object.SetActive(false);
    object.SetActive(true);
    runtime.Step(0.1f);
    EXPECT_FALSE(resumed);
}

TEST_F(SchedulerTest, InactiveOwnerGetsNothingStarted) {
    Engine::Log::Capture log;
    object.SetActive(false);
    bool ran = false;
    bool fired = false;
    Scheduler().StartCoroutine(owner, [](bool& flag) -> Task {
        // Set before any wait, so the flag would show even a coroutine that was started and then
        // stopped at once.
        flag = true;
        co_return;
    }(ran));
    const Engine::TimerHandle timer = Scheduler().After(0.0f, [&] { fired = true; }, &owner);
    // Activating the owner before the Step shows that the start was refused, not put off until the
    // owner is active.
    object.SetActive(true);
    runtime.Step(0.1f);

    EXPECT_FALSE(ran);
    EXPECT_FALSE(fired);
    EXPECT_FALSE(timer.IsPending());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Coroutine not started: Owner is not active"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Timer not started: Owner is not active"));
}

TEST_F(SchedulerTest, CoroutineRunsAtOnceUpToItsFirstWait) {
    std::vector<std::string> steps;
    Scheduler().StartCoroutine(owner, [](std::vector<std::string>& log) -> Task {
        log.push_back("start");
        co_await Seconds{0.2f};
        log.push_back("after 0.2 s");
        co_await NextFrame{};
        log.push_back("next frame");
    }(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"start"}));

    runtime.Step(0.15f);
    EXPECT_EQ(steps.size(), 1u);
    // 0.15 and 0.05 together reach the 0.2 s wait.
    runtime.Step(0.05f);
    EXPECT_EQ(steps.back(), "after 0.2 s");
    // A frame of zero length is still a frame, so it satisfies NextFrame although no time passes.
    runtime.Step(0.0f);
    EXPECT_EQ(steps.back(), "next frame");
    EXPECT_EQ(Scheduler().RunningCoroutineCount(), 0u);
}

TEST_F(SchedulerTest, NextFrameArmedInAFrameHookResumesInTheFollowingFrame) {
    // Starts a coroutine from inside a frame hook and notes the frame numbers in which it resumes.
    // The component is also the owner, so the coroutine that refers to it ends with it.
    struct Starter final : Engine::Component {
        std::vector<std::uint64_t> resumedInFrames;
        bool startedOnce = false;
        void OnUpdate() override {
            // OnUpdate runs every frame; without this check each frame would start another
            // coroutine and the list would hold more than one entry.
            if (startedOnce) {
                return;
            }
            startedOnce = true;
            Engine::GetRuntime().GetScheduler().StartCoroutine(*this, [](Starter& self) -> Task {
                co_await NextFrame{};
                self.resumedInFrames.push_back(Engine::GetTime().GetFrameCount());
            }(*this));
        }
    };
    Starter& starter = object.AddComponent<Starter>();
    runtime.Step(0.1f); // frame 1: the hook arms the wait
    EXPECT_TRUE(starter.resumedInFrames.empty());
    runtime.Step(0.1f);
    // Were the frame that armed the wait to count as the next one, the list would hold 1.
    EXPECT_EQ(starter.resumedInFrames, (std::vector<std::uint64_t>{2}));
}

TEST_F(SchedulerTest, WaitUntilGoesOnAtOnceOrIsPolledOncePerFrame) {
    bool ready = true;
    int polls = 0;
    std::vector<std::string> steps;
    Scheduler().StartCoroutine(owner, [](bool& flag, int& pollCount, std::vector<std::string>& log) -> Task {
        // Capturing by reference works here because flag is a parameter, kept in the coroutine
        // frame, which lasts through the wait.
        co_await WaitUntil([&] { return flag; });
        log.push_back("already true");
        // Cleared so that the second wait cannot pass at once, as the first did.
        flag = false;
        co_await WaitUntil([&] {
            ++pollCount;
            return flag;
        });
        log.push_back("became true");
    }(ready, polls, steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"already true"}));

    runtime.Step(0.1f);
    runtime.Step(0.1f);
    EXPECT_EQ(steps.size(), 1u);
    ready = true;
    runtime.Step(0.1f);
    EXPECT_EQ(steps.back(), "became true");
    // Once at the await, then once in each of the three frames.
    EXPECT_EQ(polls, 4);
}

// Used through Parent, which awaits it. The guard reports when this inner frame is freed,
// separately from the outer one.
Task Child(std::vector<std::string>& log, bool& freed) {
    FrameGuard guard{&freed};
    log.push_back("child start");
    co_await Seconds{0.1f};
    log.push_back("child end");
}

Task Parent(std::vector<std::string>& log, bool& childFreed, bool& parentFreed) {
    FrameGuard guard{&parentFreed};
    log.push_back("parent start");
    // The child starts right here and its wait suspends both tasks; Parent goes on once the child
    // has ended.
    co_await Child(log, childFreed);
    log.push_back("parent after child");
    co_await Seconds{0.1f};
    log.push_back("parent end");
}

TEST_F(SchedulerTest, AwaitingATaskRunsItToTheEndFirst) {
    std::vector<std::string> steps;
    bool childFreed = false;
    bool parentFreed = false;
    Scheduler().StartCoroutine(owner, Parent(steps, childFreed, parentFreed));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start"}));

    // One Step carries on through both tasks: the child's wait ends, the child finishes and is
    // freed, and the parent runs on to its own wait. That wait starts now, so it takes a second
    // 0.1 s.
    runtime.Step(0.1f);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
    EXPECT_TRUE(childFreed);
    runtime.Step(0.1f);
    EXPECT_EQ(steps.back(), "parent end");
    EXPECT_TRUE(parentFreed);
}

TEST_F(SchedulerTest, StoppingTheOwnerFreesAwaitedTasksToo) {
    std::vector<std::string> steps;
    bool childFreed = false;
    bool parentFreed = false;
    Scheduler().StartCoroutine(owner, Parent(steps, childFreed, parentFreed));
    // At this point both tasks are suspended inside the child's wait, so the owner has to release
    // the inner frame as well as the outer one.
    object.SetActive(false);
    EXPECT_TRUE(childFreed);
    EXPECT_TRUE(parentFreed);
    runtime.Step(1.0f);
    // One second would pass both waits, so still having just the two start entries means that
    // neither task was resumed.
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(SchedulerTest, CoroutineThatDeactivatesItsOwnerEndsAtItsNextWait) {
    std::vector<std::string> steps;
    bool freed = false;
    Scheduler().StartCoroutine(owner, [](Engine::GameObject& self, std::vector<std::string>& log, bool& freedFlag) -> Task {
        FrameGuard guard{&freedFlag};
        co_await NextFrame{};
        // The coroutine is running when it stops its own owner. Its frame cannot be freed under
        // the running code, so it goes on to the next co_await and ends there, within the same
        // Step.
        self.SetActive(false);
        log.push_back("ran on to its wait");
        co_await NextFrame{};
        log.push_back("resumed after stop");
    }(object, steps, freed));

    runtime.Step(0.1f);
    EXPECT_EQ(steps, (std::vector<std::string>{"ran on to its wait"}));
    EXPECT_TRUE(freed);
    object.SetActive(true);
    runtime.Step(0.1f);
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(SchedulerTest, FailuresAreLoggedAndTheRestRuns) {
    Engine::Log::Capture log;
    bool laterTimer = false;
    bool otherCoroutine = false;
    bool caughtInParent = false;
    // Each failing callback is registered ahead of a healthy one of its kind where there is one,
    // so an exception that escaped the loop would leave the later flags false.
    Scheduler().After(0.1f, [] { throw std::runtime_error("timer broke"); });
    Scheduler().After(0.1f, [&] { laterTimer = true; });
    Scheduler().Post([] { throw std::runtime_error("work broke"); });
    Scheduler().StartCoroutine(owner, []() -> Task {
        co_await NextFrame{};
        throw std::runtime_error("coroutine broke");
    }());
    // A child's failure reaches the task awaiting it.
    Scheduler().StartCoroutine(owner, [](bool& caught) -> Task {
        try {
            // The exception is thrown in a later frame than the await began, and still has to
            // surface at this co_await, inside the try.
            co_await []() -> Task {
                co_await NextFrame{};
                throw std::runtime_error("child broke");
            }();
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }(caughtInParent));
    Scheduler().StartCoroutine(owner, [](bool& flag) -> Task {
        co_await NextFrame{};
        flag = true;
    }(otherCoroutine));

    runtime.Step(0.2f);

    EXPECT_TRUE(laterTimer);
    EXPECT_TRUE(otherCoroutine);
    EXPECT_TRUE(caughtInParent);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Timer failed: timer broke"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Posted work failed: work broke"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Coroutine of Owner failed: coroutine broke"));
    // A coroutine that failed counts as ended, just like one that returned.
    EXPECT_EQ(Scheduler().RunningCoroutineCount(), 0u);
}

TEST_F(SchedulerTest, PauseHoldsTimersAndWaitsButNotPostedWork) {
    bool timerFired = false;
    int frames = 0;
    bool posted = false;
    Scheduler().After(0.2f, [&] { timerFired = true; });
    Scheduler().StartCoroutine(owner, [](int& count) -> Task {
        for (;;) {
            co_await NextFrame{};
            ++count;
        }
    }(frames));

    // The timer and the coroutine's wait were armed before the pause, so this checks waits already
    // under way.
    runtime.GetTime().SetPaused(true);
    Scheduler().Post([&] { posted = true; });
    runtime.Step(1.0f);
    runtime.Step(1.0f);
    EXPECT_FALSE(timerFired);
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(posted);

    runtime.GetTime().SetPaused(false);
    // The two paused seconds must not count: after 0.15 s the 0.2 s timer is still waiting, and
    // 0.05 s more completes it.
    runtime.Step(0.15f);
    EXPECT_FALSE(timerFired);
    EXPECT_EQ(frames, 1);
    runtime.Step(0.05f);
    EXPECT_TRUE(timerFired);
}

TEST_F(SchedulerTest, PostFromOtherThreadsRunsEverythingOnTheMainThread) {
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    const std::thread::id mainThread = std::this_thread::get_id();
    // A plain int is enough because posted work is expected to run on the main thread alone;
    // offMain is atomic because it counts the runs that break that rule.
    int ran = 0;
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < PerThread; ++i) {
                Scheduler().Post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != mainThread) {
                        ++offMain;
                    }
                });
            }
        });
    }
    // Frames run while the workers post; nothing may be lost or run twice.
    for (int frame = 0; frame < 20; ++frame) {
        runtime.Step(0.01f);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // After the joins nobody posts any more, so this Step takes what the earlier frames left over
    // and the total must be 4 * 500 = 2000.
    runtime.Step(0.01f);
    EXPECT_EQ(ran, Threads * PerThread);
    EXPECT_EQ(offMain.load(), 0);
}

} // namespace
} // namespace SchedulerTests
