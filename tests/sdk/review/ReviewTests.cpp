#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/scheduler/Scheduler.h"
#include "game/Common/InAppReviewManager.h"
#include "game/Common/Velmo/IosRankingManager.h"
#include "sdk/review/DesktopReview.h"

#include <gtest/gtest.h>

namespace DevicesTests {
namespace {

using Common::InAppReviewManager;
using Sdk::Review::DesktopReview;
using Sdk::Review::ReviewErrorCode;

class Screen final : public Engine::Component {};

class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override { Sdk::Review::SetService(&review); }
    void TearDown() override { Sdk::Review::SetService(nullptr); }

    void StartRequest() { runtime.GetScheduler().StartCoroutine(screen, InAppReviewManager::RequestReview()); }

    Engine::Runtime runtime{{.seed = 5}};
    DesktopReview review{{.requestFrames = 3, .launchFrames = 2}};
    Engine::GameObject& object = runtime.GetScene().CreateObject("Screen");
    Screen& screen = object.AddComponent<Screen>();
};

TEST_F(ReviewTest, FlowRequestAndLaunchCompleteTheirFramesLater) {
    auto client = review.CreateClient();
    const auto request = client->RequestReviewFlow();
    for (int frame = 1; frame < 3; ++frame) {
        runtime.Step(1.0f / 30.0f);
        EXPECT_FALSE(request->IsDone()) << "frame " << frame;
    }
    runtime.Step(1.0f / 30.0f);
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetError(), ReviewErrorCode::NoError);
    ASSERT_TRUE(request->GetInfo());

    const auto launch = client->LaunchReviewFlow(*request->GetInfo());
    runtime.Step(1.0f / 30.0f);
    EXPECT_FALSE(launch->IsDone());
    runtime.Step(1.0f / 30.0f);
    EXPECT_TRUE(launch->IsDone());

    ASSERT_EQ(review.GetRequests().size(), 1u);
    const Sdk::Review::ReviewRecord& record = review.GetRequests()[0];
    EXPECT_TRUE(record.isRequestDone);
    EXPECT_EQ(record.requestError, ReviewErrorCode::NoError);
    EXPECT_TRUE(record.isLaunched);
    EXPECT_TRUE(record.isLaunchDone);
}

// Frames, not game time: a paused game (window in the background) still gets its answer.
TEST_F(ReviewTest, CompletesWhileTheGameClockStandsStill) {
    auto client = review.CreateClient();
    const auto request = client->RequestReviewFlow();
    for (int frame = 0; frame < 3; ++frame) {
        runtime.Step(0.0f);
    }
    EXPECT_TRUE(request->IsDone());
}

TEST_F(ReviewTest, RoutineLaunchesAfterASuccessfulRequest) {
    StartRequest();
    runtime.Advance(0.5f);
    ASSERT_EQ(review.GetRequests().size(), 1u);
    EXPECT_TRUE(review.GetRequests()[0].isLaunchDone);
    EXPECT_EQ(runtime.GetScheduler().RunningCoroutineCount(), 0u);
}

TEST_F(ReviewTest, FailedRequestEndsTheRoutineWithoutALaunch) {
    struct Case {
        const char* name;
        Engine::Reachability reachability;
        ReviewErrorCode forced;
        ReviewErrorCode expected;
    };
    const Case cases[] = {
        {"offline", Engine::Reachability::NotReachable, ReviewErrorCode::NoError, ReviewErrorCode::NetworkError},
        {"no store", Engine::Reachability::ViaLocalArea, ReviewErrorCode::StoreNotFound, ReviewErrorCode::StoreNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopReview failing;
        Sdk::Review::SetService(&failing);
        failing.SetForcedError(c.forced);
        runtime.GetDevice().SetReachability(c.reachability);

        StartRequest();
        runtime.Advance(0.5f);

        ASSERT_EQ(failing.GetRequests().size(), 1u);
        EXPECT_TRUE(failing.GetRequests()[0].isRequestDone);
        EXPECT_EQ(failing.GetRequests()[0].requestError, c.expected);
        EXPECT_FALSE(failing.GetRequests()[0].isLaunched);
        EXPECT_EQ(runtime.GetScheduler().RunningCoroutineCount(), 0u);
    }
}

TEST_F(ReviewTest, TwoPressesRunTwoIndependentRoutines) {
    StartRequest();
    runtime.Step(1.0f / 30.0f);
    StartRequest();
    EXPECT_EQ(runtime.GetScheduler().RunningCoroutineCount(), 2u);
    runtime.Advance(0.5f);
    ASSERT_EQ(review.GetRequests().size(), 2u);
    EXPECT_NE(review.GetRequests()[0].requestId, review.GetRequests()[1].requestId);
    EXPECT_TRUE(review.GetRequests()[0].isLaunchDone);
    EXPECT_TRUE(review.GetRequests()[1].isLaunchDone);
}

TEST_F(ReviewTest, RoutineStopsWithItsScreen) {
    StartRequest();
    object.SetActive(false);
    runtime.Advance(0.5f);
    ASSERT_EQ(review.GetRequests().size(), 1u);
    EXPECT_TRUE(review.GetRequests()[0].isRequestDone);
    EXPECT_FALSE(review.GetRequests()[0].isLaunched);
}

TEST_F(ReviewTest, LaunchNeedsInformationFromASuccessfulRequest) {
    auto client = review.CreateClient();
    EXPECT_EQ(client->LaunchReviewFlow({.requestId = 7})->GetError(), ReviewErrorCode::InvalidRequest);
    const auto pending = client->RequestReviewFlow();
    EXPECT_EQ(client->LaunchReviewFlow({.requestId = 1})->GetError(), ReviewErrorCode::InvalidRequest);
}

TEST_F(ReviewTest, WithoutAServiceTheRoutineEndsAtOnce) {
    Sdk::Review::SetService(nullptr);
    StartRequest();
    runtime.Step(1.0f / 30.0f);
    EXPECT_EQ(runtime.GetScheduler().RunningCoroutineCount(), 0u);
    EXPECT_TRUE(review.GetRequests().empty());
}

// A client kept by a routine may outlive its service: its pending steps never complete.
TEST_F(ReviewTest, ServiceGoneWhileARequestIsPending) {
    auto gone = std::make_unique<DesktopReview>();
    auto client = gone->CreateClient();
    const auto request = client->RequestReviewFlow();
    gone.reset();
    runtime.Advance(0.5f);
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(client->RequestReviewFlow()->GetError(), ReviewErrorCode::ApiNotAvailable);
}

TEST(IosRankingManager, StaysSignedOutAndNeverCallsBack) {
    using Common::Velmo::IosRankingManager;
    int calls = 0;
    const IosRankingManager::Callback count = [&calls](bool) { ++calls; };
    IosRankingManager::Auth(count);
    IosRankingManager::ReportScore(1234, "oddcard_ranking", count);
    IosRankingManager::ReportAchievement("first_clear", 100.0f, count);
    IosRankingManager::ShowBoard();
    IosRankingManager::GetRanking();
    IosRankingManager::ResetAchievement();
    EXPECT_FALSE(IosRankingManager::IsLogin());
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace DevicesTests
