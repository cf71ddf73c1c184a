// The store's in-app review: asking the store to let the player rate the game without leaving
// it.
//
// Implements: the interface the game sees (a review client per request; the review-flow
// request, which yields the review information or an error code; the launch of the flow with
// that information), both steps asynchronous and polled once a frame, and the one installed
// service (with none installed every request fails at once with ApiNotAvailable).
// Does not: say whether the review sheet was shown or what the player did, nor how often the
// store allows it: that is the store's decision and nothing is reported back.
// Needs: nothing beyond the standard library.
//
// Main thread only: operations are completed by the service on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace Sdk::Review {

enum class ReviewErrorCode {
    NoError,
    // No review service on this device or in this build.
    ApiNotAvailable,
    StoreNotFound,
    NetworkError,
    // Launch information that no request of this service gave.
    InvalidRequest,
    InternalError,
};

// What a successful flow request yields, handed back to launch the flow.
struct ReviewInfo {
    std::int64_t requestId = 0;
};

// One asynchronous step: pending until the service completes it.
class ReviewOperation {
public:
    bool IsDone() const { return isDone; }
    // NoError until done.
    ReviewErrorCode GetError() const { return error; }
    // A flow request's information, once it has completed with NoError.
    const std::optional<ReviewInfo>& GetInfo() const { return info; }

    // For services: the first completion counts, later ones are ignored.
    void Complete(ReviewErrorCode result, std::optional<ReviewInfo> requestInfo = std::nullopt);

private:
    bool isDone = false;
    ReviewErrorCode error = ReviewErrorCode::NoError;
    std::optional<ReviewInfo> info;
};

class ReviewClient {
public:
    virtual ~ReviewClient() = default;

    virtual std::shared_ptr<const ReviewOperation> RequestReviewFlow() = 0;
    virtual std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

class ReviewService {
public:
    virtual ~ReviewService() = default;

    // Each request makes its own; it may outlive the service (its operations then stay pending
    // or fail, never crash).
    virtual std::unique_ptr<ReviewClient> CreateClient() = 0;
};

// Not owned: the start-up code keeps the service alive while it is installed. Null uninstalls.
void SetService(ReviewService* service);
// The installed service, or one whose requests fail at once.
ReviewService& GetService();

} // namespace Sdk::Review
