// Event streams: a subject pushes values to its subscribers.
//
// Implements: subscribe, push (OnNext), dispose, subscriptions bound to a component's lifetime
// (AddTo), subjects that die before their subscriptions.
// Does not: cross threads (main thread only; use Scheduler::Post to get there), buffer values
// for late subscribers, or catch what an observer throws.
//
// A subscription lives until it is disposed, its subject dies or a component it was bound to is
// destroyed. Dropping the Subscription handle does not end it. During OnNext, a subscription
// added is first called by the next OnNext, and one disposed is not called any more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

class Component;
struct Liveness;

namespace detail {

// What a subscription and its subject share.
class SubscriptionState {
public:
    virtual ~SubscriptionState() = default;

    // Not disposed, subject alive, and every component it was bound to still there.
    bool IsLive() const;
    void BindTo(const Component& owner);
    // Ends it; what the observer captured is let go at once, or after the call it is in.
    void Close();

    // Counts the calls in progress, so an observer that ends its own subscription finishes
    // running before it is freed.
    struct CallScope {
        explicit CallScope(SubscriptionState& subscription) : state(subscription) { ++state.calling; }
        ~CallScope() {
            if (--state.calling == 0 && !state.active) {
                state.ReleaseObserver();
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
        SubscriptionState& state;
    };

protected:
    virtual void ReleaseObserver() = 0;

private:
    struct Binding {
        const Component* owner;
        std::weak_ptr<Liveness> life;
    };
    std::vector<Binding> bindings;
    int calling = 0;
    bool active = true;
};

template <typename... Args>
class ObserverSlot final : public SubscriptionState {
public:
    explicit ObserverSlot(std::function<void(Args...)> function) : observer(std::move(function)) {}
    std::function<void(Args...)> observer;

private:
    void ReleaseObserver() override { observer = nullptr; }
};

} // namespace detail

class Subscription {
public:
    // An empty subscription, already ended.
    Subscription() = default;

    void Dispose();
    // Ends the subscription when `owner` is destroyed (at once if it already is).
    Subscription& AddTo(Component& owner);
    bool IsActive() const;

private:
    template <typename... Args>
    friend class Subject;
    explicit Subscription(std::shared_ptr<detail::SubscriptionState> shared) : state(std::move(shared)) {}

    std::shared_ptr<detail::SubscriptionState> state;
};

template <typename... Args>
class Subject {
public:
    Subject() = default;
    ~Subject() {
        // An observer may be destroying this subject from inside OnNext; the dispatch holds the
        // core and sees `alive` drop.
        core->alive = false;
        for (const auto& slot : core->slots) {
            slot->Close();
        }
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    Subscription Subscribe(std::function<void(Args...)> observer) {
        if (!observer) {
            return {};
        }
        Prune(*core);
        auto slot = std::make_shared<Slot>(std::move(observer));
        core->slots.push_back(slot);
        return Subscription(std::move(slot));
    }

    void OnNext(Args... values) {
        const std::shared_ptr<Core> keep = core;
        DispatchScope scope(*keep);
        // Subscribers added by an observer wait for the next value.
        const std::size_t count = keep->slots.size();
        for (std::size_t i = 0; i < count && keep->alive; ++i) {
            const std::shared_ptr<Slot> slot = keep->slots[i];
            if (!slot->IsLive()) {
                slot->Close();
                continue;
            }
            detail::SubscriptionState::CallScope call(*slot);
            slot->observer(values...);
        }
    }

    std::size_t SubscriberCount() const {
        return static_cast<std::size_t>(
            std::count_if(core->slots.begin(), core->slots.end(), [](const auto& slot) { return slot->IsLive(); }));
    }

    // Ends every subscription.
    void Clear() {
        for (const auto& slot : core->slots) {
            slot->Close();
        }
        Prune(*core);
    }

private:
    using Slot = detail::ObserverSlot<Args...>;

    struct Core {
        std::vector<std::shared_ptr<Slot>> slots;
        int dispatching = 0;
        bool alive = true;
    };

    // Slots are only removed when no dispatch is walking them.
    static void Prune(Core& target) {
        if (target.dispatching > 0) {
            return;
        }
        std::erase_if(target.slots, [](const auto& slot) {
            if (slot->IsLive()) {
                return false;
            }
            slot->Close();
            return true;
        });
    }

    struct DispatchScope {
        explicit DispatchScope(Core& dispatched) : target(dispatched) { ++target.dispatching; }
        ~DispatchScope() {
            --target.dispatching;
            Prune(target);
        }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;
        Core& target;
    };

    std::shared_ptr<Core> core = std::make_shared<Core>();
};

} // namespace Engine
