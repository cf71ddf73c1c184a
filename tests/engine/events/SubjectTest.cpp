/*
 * Checks the life of a subscription: how it starts, which values reach it, and the ways it can
 * end. A subject passes each pushed value to its observers in the order they subscribed. A
 * subscription here ends by its own handle, with a component it is bound to, by clearing the
 * subject or with the subject's death. Several tests make these changes while a dispatch or a
 * destroy hook is running, where lifetimes are easiest to get wrong. The runtime, object and owner
 * come from the fixture.
 */
#include "support/ClockFixture.h"

#include "engine/events/Subject.h"

#include <memory>
#include <string>
#include <vector>

namespace SchedulerTests {
namespace {

using SubjectTest = RuntimeTest;

TEST_F(SubjectTest, SubscribersGetEveryValueUntilDisposed) {
    Engine::Subject<int, std::string> subject;
    std::vector<std::string> seen;
    Engine::Subscription first = subject.Subscribe([&](int n, const std::string& s) { seen.push_back("a" + std::to_string(n) + s); });
    // The handle is dropped at once; the subscription stays.
    subject.Subscribe([&](int n, const std::string& s) { seen.push_back("b" + std::to_string(n) + s); });
    EXPECT_EQ(subject.SubscriberCount(), 2u);

    subject.OnNext(1, "x");
    first.Dispose();
    EXPECT_FALSE(first.IsActive());
    subject.OnNext(2, "y");

    EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1x", "b2y"}));
    EXPECT_EQ(subject.SubscriberCount(), 1u);
    first.Dispose(); // twice is harmless
}

TEST_F(SubjectTest, DisposeLetsGoOfWhatTheObserverHolds) {
    Engine::Subject<> subject;
    auto held = std::make_shared<int>(0);
    // The lambda keeps its own copy of the pointer, so the count is 2 until the observer itself is
    // destroyed. An ended subscription must not keep it alive until the subject goes.
    Engine::Subscription subscription = subject.Subscribe([held] {});
    EXPECT_EQ(held.use_count(), 2);
    subscription.Dispose();
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(SubjectTest, BoundSubscriptionEndsWhenTheComponentIsDestroyed) {
    Engine::Subject<> subject;
    int calls = 0;
    Engine::Subscription bound = subject.Subscribe([&] { ++calls; }).AddTo(owner);

    // Deactivation is not the end of a component.
    object.SetActive(false);
    subject.OnNext();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bound.IsActive());

    object.Destroy();
    // The results are read only after a step of zero length has followed Destroy.
    runtime.Step(0.0f);
    subject.OnNext();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(bound.IsActive());
    EXPECT_EQ(subject.SubscriberCount(), 0u);
}

TEST_F(SubjectTest, BoundSubscriptionIsNotCalledFromItsOwnersDestroyHook) {
    struct Emitter final : Engine::Component {
        Engine::Subject<>* subject = nullptr;
        // Pushes while the object is being torn down. The pointer is raw, so the subject has to
        // outlive the step that runs this hook.
        void OnDestroy() override { subject->OnNext(); }
    };
    Engine::Subject<> subject;
    object.AddComponent<Emitter>().subject = &subject;
    int calls = 0;
    subject.Subscribe([&] { ++calls; }).AddTo(owner);

    object.Destroy();
    runtime.Step(0.0f);
    // The observer bound to owner must already be gone when the other component's hook pushes.
    EXPECT_EQ(calls, 0);
}

TEST_F(SubjectTest, BindingToAComponentBeingDestroyedEndsAtOnce) {
    struct LateSubscriber final : Engine::Component {
        Engine::Subject<>* subject = nullptr;
        Engine::Subscription subscription;
        bool* wasActive = nullptr;
        void OnDestroy() override {
            subscription = subject->Subscribe([] {}).AddTo(*this);
            *wasActive = subscription.IsActive();
        }
    };
    Engine::Subject<> subject;
    // Starts as true, so the test also fails if the hook never runs.
    bool wasActive = true;
    auto& late = object.AddComponent<LateSubscriber>();
    late.subject = &subject;
    late.wasActive = &wasActive;
    object.Destroy();
    runtime.Step(0.0f);
    EXPECT_FALSE(wasActive);
    EXPECT_EQ(subject.SubscriberCount(), 0u);
}

TEST_F(SubjectTest, ChangesDuringOnNextTakeEffectWithoutBreakingTheDispatch) {
    Engine::Subject<int> subject;
    std::vector<std::string> seen;
    Engine::Subscription later;
    Engine::Subscription self;
    // The lambda goes on using its captures after disposing of itself, so the observer must stay
    // alive until its call returns.
    self = subject.Subscribe([&](int n) {
        seen.push_back("self" + std::to_string(n));
        // Ending itself mid-call, ending a later subscriber and adding a new one.
        self.Dispose();
        later.Dispose();
        subject.Subscribe([&](int m) { seen.push_back("added" + std::to_string(m)); });
    });
    later = subject.Subscribe([&](int n) { seen.push_back("later" + std::to_string(n)); });

    // The subscriber added during this push does not get the value 1; it first hears the next one.
    subject.OnNext(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"self1"}));
    subject.OnNext(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"self1", "added2"}));
}

TEST_F(SubjectTest, ObserverMayPushAgain) {
    Engine::Subject<int> subject;
    std::vector<int> seen;
    subject.Subscribe([&](int n) {
        seen.push_back(n);
        // Each push runs inside the one before it, 1 then 2 then 3, and the condition ends the
        // nesting.
        if (n < 3) {
            subject.OnNext(n + 1);
        }
    });
    subject.OnNext(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(SubjectTest, SubjectThatDiesFirstEndsItsSubscriptions) {
    auto subject = std::make_unique<Engine::Subject<>>();
    auto held = std::make_shared<int>(0);
    Engine::Subscription subscription = subject->Subscribe([held] {});
    subject.reset();
    EXPECT_FALSE(subscription.IsActive());
    EXPECT_EQ(held.use_count(), 1);
    // The handle outlives its subject, so both calls must do nothing instead of reaching for it.
    subscription.Dispose();
    subscription.AddTo(owner);
}

TEST_F(SubjectTest, SubjectDestroyedByItsOwnObserverStopsTheDispatch) {
    auto subject = std::make_unique<Engine::Subject<>>();
    int laterCalls = 0;
    // The subject is destroyed while its own OnNext is still on the stack, so the dispatch must
    // not touch the subject's members once this observer returns.
    subject->Subscribe([&] { subject.reset(); });
    Engine::Subscription later = subject->Subscribe([&] { ++laterCalls; });
    subject->OnNext();
    EXPECT_EQ(subject, nullptr);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_FALSE(later.IsActive());
}

TEST_F(SubjectTest, ClearEndsEverySubscription) {
    Engine::Subject<> subject;
    int calls = 0;
    Engine::Subscription a = subject.Subscribe([&] { ++calls; });
    Engine::Subscription b = subject.Subscribe([&] { ++calls; });
    subject.Clear();
    subject.OnNext();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    EXPECT_EQ(subject.SubscriberCount(), 0u);
    // A null observer is not subscribed, and its handle is inactive from the start.
    EXPECT_FALSE(subject.Subscribe(nullptr).IsActive());
}

} // namespace
} // namespace SchedulerTests
