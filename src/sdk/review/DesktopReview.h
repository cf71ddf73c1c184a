// The desktop store review: the two asynchronous steps complete a few frames after they are
// asked for, and every request is recorded.
//
// Implements: review clients whose flow request completes `requestFrames` scheduler updates
// after it is made (with NetworkError while the device reports no network, as a store does,
// or with the error forced by SetForcedError), and whose launch completes `launchFrames`
// updates after it is made; a record of every request (debug panel, tests) and a line in the
// log for each request and each launch.
// Does not: show a review sheet (the desktop has no store; the log says where it would be),
// limit how often the review may be asked for, or keep the record across launches.
// Needs: the current Engine::Runtime's scheduler (the steps complete in its Update, paused or
// not) and device (reachability). An operation still pending when the service or the runtime
// goes away stays pending.
#pragma once

#include "sdk/review/Review.h"

#include <vector>

namespace Sdk::Review {

struct DesktopReviewOptions {
    // Scheduler updates from the request to its completion; at least 1.
    int requestFrames = 3;
    int launchFrames = 3;
};

// One flow request as the service saw it.
struct ReviewRecord {
    std::int64_t requestId = 0;
    bool isRequestDone = false;
    // Meaningful once the request is done.
    ReviewErrorCode requestError = ReviewErrorCode::NoError;
    // The flow was launched with this request's information.
    bool isLaunched = false;
    bool isLaunchDone = false;
};

class DesktopReview final : public ReviewService {
public:
    explicit DesktopReview(DesktopReviewOptions options = {});
    ~DesktopReview() override;

    std::unique_ptr<ReviewClient> CreateClient() override;

    // Flow requests that complete from now on fail with `error`; NoError ends that.
    void SetForcedError(ReviewErrorCode error);
    // Oldest first.
    const std::vector<ReviewRecord>& GetRequests() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace Sdk::Review
