// Points-reward and store-review doubles that record what the screens asked of them.
#pragma once

#include "sdk/review/Review.h"
#include "sdk/reward/Reward.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class RecordingReward final : public Sdk::Reward::RewardService {
public:
    std::vector<std::string> reported;
    int unclaimed = 0;
    int portalOpens = 0;

    int GetUnclaimedCount() const override { return unclaimed; }
    bool ReportAction(std::string_view actionCode) override {
        reported.emplace_back(actionCode);
        return true;
    }
    void OpenPortal() override { ++portalOpens; }
};

// Counts the review requests; every request fails at once, as a store that will not ask.
class RefusingReview final : public Sdk::Review::ReviewService {
public:
    int clients = 0;

    std::unique_ptr<Sdk::Review::ReviewClient> CreateClient() override {
        ++clients;
        return std::make_unique<RefusingClient>();
    }

private:
    class RefusingClient final : public Sdk::Review::ReviewClient {
    public:
        std::shared_ptr<const Sdk::Review::ReviewOperation> RequestReviewFlow() override { return Refused(); }
        std::shared_ptr<const Sdk::Review::ReviewOperation> LaunchReviewFlow(const Sdk::Review::ReviewInfo&) override {
            return Refused();
        }

    private:
        static std::shared_ptr<const Sdk::Review::ReviewOperation> Refused() {
            auto operation = std::make_shared<Sdk::Review::ReviewOperation>();
            operation->Complete(Sdk::Review::ReviewErrorCode::ApiNotAvailable);
            return operation;
        }
    };
};

} // namespace TestSupport
