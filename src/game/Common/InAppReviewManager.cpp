#include "game/Common/InAppReviewManager.h"

#include "sdk/review/Review.h"

#include <memory>

namespace Common {

namespace {

using Operation = std::shared_ptr<const Sdk::Review::ReviewOperation>;

// Made outside the co_await on purpose: g++ 12 destroys a temporary in a co_await operand
// twice, and the operation's shared pointer, captured there, would lose a reference each time.
Engine::WaitUntil UntilDone(const Operation& operation) {
    return Engine::WaitUntil([operation] { return operation->IsDone(); });
}

} // namespace

Engine::Task InAppReviewManager::RequestReview() {
    const std::unique_ptr<Sdk::Review::ReviewClient> client = Sdk::Review::GetService().CreateClient();
    const Operation request = client->RequestReviewFlow();
    Engine::WaitUntil requestDone = UntilDone(request);
    co_await std::move(requestDone);
    // No store, no network, or the store's own quota: the player is simply not asked.
    if (request->GetError() != Sdk::Review::ReviewErrorCode::NoError || !request->GetInfo()) {
        co_return;
    }
    const Operation launch = client->LaunchReviewFlow(*request->GetInfo());
    Engine::WaitUntil launchDone = UntilDone(launch);
    co_await std::move(launchDone);
}

} // namespace Common
