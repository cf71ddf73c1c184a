/*
 * Completes review requests and launches through work posted to the engine scheduler, and keeps
 * one record per request in a State the service owns. Clients and posted work hold State only
 * weakly, so they can outlive the service: a new request then fails at once, while work already
 * posted is dropped. A request appends a record and its completion hands out the record's id; a
 * launch is accepted only with an id whose request completed without error.
 */
#include "sdk/review/DesktopReview.h"

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <functional>
#include <string>

namespace Sdk::Review {

// Records are appended and not removed, which keeps id n at index n - 1. A pointer from Find is
// good only until the next request, since growing the vector may move the records; delayed work
// therefore carries the id and looks it up again.
struct DesktopReview::State {
    DesktopReviewOptions options;
    ReviewErrorCode forcedError = ReviewErrorCode::NoError;
    std::vector<ReviewRecord> records;

    ReviewRecord* Find(std::int64_t requestId) {
        // Ids are 1, 2, 3... in the order of the records.
        const bool isKnown = requestId >= 1 && requestId <= static_cast<std::int64_t>(records.size());
        return isKnown ? &records[static_cast<std::size_t>(requestId - 1)] : nullptr;
    }
};

namespace {

using State = DesktopReview::State;

// Runs `work` in the `frames`-th scheduler update from now. Posted work of an update waits for
// the next one, so each hop is one frame. Work whose service is gone is dropped on the way.
void AfterFrames(int frames, std::weak_ptr<State> service, std::function<void(State&)> work) {
    // Without a current runtime the work is dropped, and the operation it would have completed
    // stays pending.
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    if (runtime == nullptr) {
        return;
    }
    // Mutable, so that the captures can be moved into the next hop. With frames = 3 the posts
    // carry 3, 2 and 1, and the work runs in the third.
    runtime->GetScheduler().Post([frames, service = std::move(service), work = std::move(work)]() mutable {
        const std::shared_ptr<State> state = service.lock();
        if (!state) {
            return;
        }
        if (frames > 1) {
            AfterFrames(frames - 1, std::move(service), std::move(work));
        } else {
            work(*state);
        }
    });
}

// Without a runtime the device does not count as offline.
bool IsDeviceOffline() {
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    return runtime != nullptr && runtime->GetDevice().GetReachability() == Engine::Reachability::NotReachable;
}

class DesktopReviewClient final : public ReviewClient {
public:
    explicit DesktopReviewClient(std::weak_ptr<State> service) : service(std::move(service)) {}

    std::shared_ptr<const ReviewOperation> RequestReviewFlow() override {
        auto operation = std::make_shared<ReviewOperation>();
        const std::shared_ptr<State> state = service.lock();
        if (!state) {
            operation->Complete(ReviewErrorCode::ApiNotAvailable);
            return operation;
        }
        // Taken before the record is added: with two records the new id is 3, stored at index 2.
        const auto requestId = static_cast<std::int64_t>(state->records.size()) + 1;
        state->records.push_back({.requestId = requestId});
        Engine::Log::Info("Store review: review flow requested (#" + std::to_string(requestId) + ")");
        // The lambda shares ownership of the operation, so it can complete even if the caller has
        // let go of it.
        AfterFrames(state->options.requestFrames, service, [operation, requestId](State& completing) {
            // The forced error and the network are looked at on completion, not when the request
            // is made; a forced error wins over NetworkError.
            ReviewErrorCode error = completing.forcedError;
            if (error == ReviewErrorCode::NoError && IsDeviceOffline()) {
                error = ReviewErrorCode::NetworkError;
            }
            // Find cannot return null here: the record was added before this work was posted.
            ReviewRecord& record = *completing.Find(requestId);
            record.isRequestDone = true;
            record.requestError = error;
            operation->Complete(error, ReviewInfo{requestId});
        });
        return operation;
    }

    std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const ReviewInfo& info) override {
        auto operation = std::make_shared<ReviewOperation>();
        const std::shared_ptr<State> state = service.lock();
        // A service that is gone gives a null record too, so the launch then ends with
        // InvalidRequest.
        ReviewRecord* record = state ? state->Find(info.requestId) : nullptr;
        if (record == nullptr || !record->isRequestDone || record->requestError != ReviewErrorCode::NoError) {
            Engine::Log::Warning("Store review: launch with information no successful request gave (#" +
                                 std::to_string(info.requestId) + ")");
            operation->Complete(ReviewErrorCode::InvalidRequest);
            return operation;
        }
        record->isLaunched = true;
        const std::int64_t requestId = info.requestId;
        AfterFrames(state->options.launchFrames, service, [operation, requestId](State& completing) {
            completing.Find(requestId)->isLaunchDone = true;
            Engine::Log::Info("Store review: the review sheet would be shown now (#" + std::to_string(requestId) +
                              "); the desktop has no store");
            operation->Complete(ReviewErrorCode::NoError);
        });
        return operation;
    }

private:
    std::weak_ptr<State> service;
};

} // namespace

// Posted work needs at least one update, so a count of 0 or less is raised to 1.
DesktopReview::DesktopReview(DesktopReviewOptions options) : state(std::make_shared<State>()) {
    options.requestFrames = std::max(options.requestFrames, 1);
    options.launchFrames = std::max(options.launchFrames, 1);
    state->options = options;
}

// Releasing State is what makes the work still posted drop itself.
DesktopReview::~DesktopReview() = default;

std::unique_ptr<ReviewClient> DesktopReview::CreateClient() { return std::make_unique<DesktopReviewClient>(state); }

void DesktopReview::SetForcedError(ReviewErrorCode error) { state->forcedError = error; }

const std::vector<ReviewRecord>& DesktopReview::GetRequests() const { return state->records; }

} // namespace Sdk::Review
