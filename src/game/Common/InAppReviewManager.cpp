#include "game/Common/InAppReviewManager.h"

#include "sdk/review/Review.h"

#include <memory>

namespace Common {

Engine::Task InAppReviewManager::RequestReview() {
    const std::unique_ptr<Sdk::Review::ReviewClient> client = Sdk::Review::GetService().CreateClient();
    const std::shared_ptr<const Sdk::Review::ReviewOperation> request = client->RequestReviewFlow();
    co_await Engine::WaitUntil([request] { return request->IsDone(); });
    // No store, no network, or the store's own quota: the player is simply not asked.
    if (request->GetError() != Sdk::Review::ReviewErrorCode::NoError || !request->GetInfo()) {
        co_return;
    }
    const std::shared_ptr<const Sdk::Review::ReviewOperation> launch = client->LaunchReviewFlow(*request->GetInfo());
    co_await Engine::WaitUntil([launch] { return launch->IsDone(); });
}

} // namespace Common
