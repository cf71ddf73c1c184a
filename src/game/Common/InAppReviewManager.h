// The store's in-app review request, as a routine that runs across frames on the caller's
// component:
//
//     Engine::GetRuntime().GetScheduler().StartCoroutine(*this, InAppReviewManager::RequestReview());
//
// Each routine makes its own review client, asks the store for a review flow, waits for it
// frame by frame and, unless the store answered with an error, launches the flow and waits for
// that. Nothing is reported to the caller or the player: whether the review sheet appears is
// the store's decision. A routine ends early when its component is deactivated or destroyed;
// several may run at once. Main thread only.
#pragma once

#include "engine/scheduler/Scheduler.h"

namespace Common {

class InAppReviewManager {
public:
    InAppReviewManager() = delete;

    static Engine::Task RequestReview();
};

} // namespace Common
