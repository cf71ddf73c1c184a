/*
 * Decides when a subscription has ended: by Close, or once any component it is bound to starts
 * being destroyed.
 */
#include "engine/events/Subject.h"

#include "engine/core/GameObject.h"

namespace Engine {
namespace detail {

bool SubscriptionState::IsLive() const {
    if (!active) {
        return false;
    }
    // A component counts as gone from the moment its destroy begins, before its memory is.
    return std::all_of(bindings.begin(), bindings.end(), [](const Binding& binding) {
        // The owner pointer is read only while its Liveness says alive. With no bindings, all_of
        // is true.
        const auto life = binding.life.lock();
        return life && life->alive && !binding.owner->IsDestroyed();
    });
}

void SubscriptionState::BindTo(const Component& owner) {
    bindings.push_back({&owner, owner.GetLiveness()});
    if (!IsLive()) {
        Close();
    }
}

void SubscriptionState::Close() {
    active = false;
    bindings.clear();
    // During a call the observer is kept, and CallScope releases it when the last call returns.
    if (calling == 0) {
        ReleaseObserver();
    }
}

} // namespace detail

void Subscription::Dispose() {
    if (state) {
        state->Close();
    }
}

Subscription& Subscription::AddTo(Component& owner) {
    if (state) {
        state->BindTo(owner);
    }
    return *this;
}

bool Subscription::IsActive() const { return state && state->IsLive(); }

} // namespace Engine
