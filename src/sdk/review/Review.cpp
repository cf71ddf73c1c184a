/*
 * Holds the installed service and the fallback used when there is none, so that GetService has a
 * service to return in either case. The fallback's operations are completed before they are
 * returned, so a caller that polls sees the failure on its first look.
 */
#include "sdk/review/Review.h"

namespace Sdk::Review {

namespace {

class UnavailableClient final : public ReviewClient {
public:
    std::shared_ptr<const ReviewOperation> RequestReviewFlow() override { return Failed(); }
    std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const ReviewInfo&) override { return Failed(); }

private:
    static std::shared_ptr<const ReviewOperation> Failed() {
        auto operation = std::make_shared<ReviewOperation>();
        operation->Complete(ReviewErrorCode::ApiNotAvailable);
        return operation;
    }
};

class UnavailableService final : public ReviewService {
public:
    std::unique_ptr<ReviewClient> CreateClient() override { return std::make_unique<UnavailableClient>(); }
};

UnavailableService unavailable;
ReviewService* installed = nullptr;

} // namespace

// Information passed along with an error is discarded, so a service may pass it whatever the
// result.
void ReviewOperation::Complete(ReviewErrorCode result, std::optional<ReviewInfo> requestInfo) {
    if (isDone) {
        return;
    }
    isDone = true;
    error = result;
    info = result == ReviewErrorCode::NoError ? std::move(requestInfo) : std::nullopt;
}

void SetService(ReviewService* service) { installed = service; }

ReviewService& GetService() { return installed != nullptr ? *installed : unavailable; }

} // namespace Sdk::Review
