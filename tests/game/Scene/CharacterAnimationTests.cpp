// The characters' state machine and clips: every state plays, the idles keep varying through
// "IdleRandom", cheers come back to an idle, a miss holds its pose, clips pose only the parts
// under "Geometry", and a seed replays the same poses.
#include "game/Scene/CharacterTestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "game/Scene/CharacterClips.h"
#include "game/Scene/Characters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using CharacterTests::Compare;
using CharacterTests::IsSame;
using CharacterTests::LocalPose;
using CharacterTests::Snapshot;

constexpr float Frame = 1.0f / 30.0f;

const int IdleRandomHash = Engine::Animator::StringToHash("IdleRandom");

std::vector<std::string> AllStates() {
    std::vector<std::string> states;
    for (int i = 1; i <= 8; ++i) {
        states.push_back("Idle" + std::to_string(i));
    }
    for (int i = 1; i <= 8; ++i) {
        states.push_back("Clear" + std::to_string(i));
    }
    states.push_back("Miss");
    return states;
}

float ClipLength(std::string_view state) {
    const Engine::AnimatorState* found = Scene::GetCharacterController()->FindState(state);
    return found && found->clip ? found->clip->length : 0.0f;
}

bool IsIdle(const std::string& state) { return state.rfind("Idle", 0) == 0; }

class CharacterAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = &Scene::CreateCharacter(nullptr, "Character0", {-15.8f, 0.0f, -65.0f}, 90.0f);
        animator = character->GetComponent<Engine::Animator>();
        ASSERT_NE(animator, nullptr);
        rest = Snapshot(WornBody());
    }

    Engine::GameObject& WornBody() const {
        for (const auto& body : character->FindChild("Geometry")->GetChildren()) {
            if (body->IsActiveSelf()) {
                return *body;
            }
        }
        return *character->FindChild("Geometry")->GetChildren().front();
    }

    void Wear(std::string_view look) {
        for (const auto& body : character->FindChild("Geometry")->GetChildren()) {
            body->SetActive(body->GetName() == look);
        }
    }

    Engine::Runtime runtime{{.seed = 42, .assetRoots = {}}};
    Engine::GameObject* character = nullptr;
    Engine::Animator* animator = nullptr;
    std::vector<LocalPose> rest;
};

TEST_F(CharacterAnimationTest, StartsInAnIdle) {
    runtime.Step(Frame);
    EXPECT_TRUE(IsIdle(animator->GetCurrentStateName())) << animator->GetCurrentStateName();
}

// Every state plays and moves the worn body; neither the character's own pose nor the
// "Geometry" object under it is touched, since physics and the table reset own those.
TEST_F(CharacterAnimationTest, EveryStatePlaysAndPosesOnlyTheBody) {
    Engine::Transform& root = character->GetTransform();
    Engine::Transform& geometry = character->FindChild("Geometry")->GetTransform();
    const LocalPose rootPose{root.GetLocalPosition(), root.GetLocalRotation(), root.GetLocalScale()};
    const std::vector<LocalPose> geometryPose{{geometry.GetLocalPosition(), geometry.GetLocalRotation(),
                                               geometry.GetLocalScale()}};
    for (const std::string& state : AllStates()) {
        SCOPED_TRACE(state);
        ASSERT_NE(Scene::GetCharacterController()->FindState(state), nullptr);
        ASSERT_GT(ClipLength(state), 0.5f);
        animator->Play(state);
        ASSERT_EQ(animator->GetCurrentStateName(), state);

        float largestMove = 0.0f;
        for (float t = 0.0f; t < ClipLength(state) - 2.0f * Frame; t += Frame) {
            runtime.Step(Frame);
            const auto moved = Compare(Snapshot(WornBody()), rest);
            largestMove = std::max({largestMove, moved.position * 10.0f, moved.rotation, moved.scale * 10.0f});
            EXPECT_TRUE(IsSame(Compare({{root.GetLocalPosition(), root.GetLocalRotation(), root.GetLocalScale()}},
                                       {rootPose})));
            EXPECT_TRUE(IsSame(Compare({{geometry.GetLocalPosition(), geometry.GetLocalRotation(),
                                         geometry.GetLocalScale()}},
                                       geometryPose)));
        }
        EXPECT_EQ(animator->GetCurrentStateName(), state);
        // Idles are calm, but a few degrees of sway must show.
        EXPECT_GT(largestMove, 3.0f);
    }
}

// The states are entered from the rest pose and left at it, so switching never pops a limb.
TEST_F(CharacterAnimationTest, IdlesAndCheersBeginAndEndAtRest) {
    for (const std::string& state : AllStates()) {
        if (state == "Miss") {
            continue;
        }
        SCOPED_TRACE(state);
        animator->Play(state);
        auto start = Compare(Snapshot(WornBody()), rest);
        EXPECT_LT(start.position, 0.01f);
        EXPECT_LT(start.rotation, 1.0f);
        animator->Advance(ClipLength(state) - 0.001f);
        auto end = Compare(Snapshot(WornBody()), rest);
        EXPECT_LT(end.position, 0.03f);
        EXPECT_LT(end.rotation, 2.0f);
        EXPECT_LT(end.scale, 0.01f);
    }
}

TEST_F(CharacterAnimationTest, EnteringAnIdleDrawsIdleRandom) {
    std::set<int> drawn;
    for (int round = 0; round < 5; ++round) {
        for (int variation = 1; variation <= 8; ++variation) {
            animator->SetInteger(IdleRandomHash, -7);
            animator->Play("Idle" + std::to_string(variation));
            const int value = animator->GetInteger(IdleRandomHash);
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 4);
            drawn.insert(value);
        }
    }
    EXPECT_GE(drawn.size(), 4u);
}

// At the end of its cycle an idle moves on to the idle its draw picked, never to itself.
TEST_F(CharacterAnimationTest, EachIdleCycleMovesOnByIdleRandom) {
    for (int variation = 1; variation <= 8; ++variation) {
        SCOPED_TRACE(variation);
        const std::string state = "Idle" + std::to_string(variation);
        animator->Play(state);
        const int drawn = animator->GetInteger(IdleRandomHash);
        animator->Advance(ClipLength(state) - 0.01f);
        EXPECT_EQ(animator->GetCurrentStateName(), state);
        animator->Advance(0.02f);
        EXPECT_EQ(animator->GetCurrentStateName(), "Idle" + std::to_string(Scene::NextIdleVariation(variation, drawn)));
    }
}

TEST(CharacterIdleChoice, FollowsEveryIdleWithAnotherAndReachesThemAll) {
    std::set<int> reached;
    for (int from = 1; from <= 8; ++from) {
        std::set<int> next;
        for (int drawn = 0; drawn <= 4; ++drawn) {
            const int to = Scene::NextIdleVariation(from, drawn);
            EXPECT_GE(to, 1);
            EXPECT_LE(to, 8);
            EXPECT_NE(to, from);
            next.insert(to);
            reached.insert(to);
        }
        EXPECT_EQ(next.size(), 5u) << "two draws lead to the same idle from Idle" << from;
        // Values the randomiser never draws still lead somewhere valid.
        EXPECT_EQ(Scene::NextIdleVariation(from, 9), Scene::NextIdleVariation(from, 0));
        EXPECT_EQ(Scene::NextIdleVariation(from, -1), Scene::NextIdleVariation(from, 0));
    }
    EXPECT_EQ(reached.size(), 8u);
}

TEST_F(CharacterAnimationTest, TheCrowdKeepsVaryingItsIdles) {
    std::set<std::string> visited;
    for (float t = 0.0f; t < 60.0f; t += Frame) {
        runtime.Step(Frame);
        visited.insert(animator->GetCurrentStateName());
    }
    for (const std::string& state : visited) {
        EXPECT_TRUE(IsIdle(state)) << state;
    }
    EXPECT_GE(visited.size(), 6u);
}

TEST_F(CharacterAnimationTest, EveryCheerPlaysOnceAndReturnsToAnIdle) {
    for (int variation = 1; variation <= 8; ++variation) {
        const std::string state = "Clear" + std::to_string(variation);
        SCOPED_TRACE(state);
        animator->SetSpeed(1.2f);
        animator->Play(state);
        runtime.Advance(ClipLength(state) / 1.2f - 0.1f, Frame);
        EXPECT_EQ(animator->GetCurrentStateName(), state);
        runtime.Advance(0.2f, Frame);
        EXPECT_TRUE(IsIdle(animator->GetCurrentStateName())) << animator->GetCurrentStateName();
    }
}

TEST_F(CharacterAnimationTest, MissFlailsThenHoldsItsLastPose) {
    animator->Play("Miss");
    runtime.Advance(ClipLength("Miss") + 0.2f, Frame);
    const std::vector<LocalPose> held = Snapshot(WornBody());
    EXPECT_GT(Compare(held, rest).rotation, 30.0f);
    runtime.Advance(3.0f, Frame);
    EXPECT_EQ(animator->GetCurrentStateName(), "Miss");
    EXPECT_TRUE(IsSame(Compare(Snapshot(WornBody()), held)));
}

// The table swaps bodies between stages; the clips follow whichever body is worn.
TEST_F(CharacterAnimationTest, ClipsPoseWhicheverBodyIsWorn) {
    animator->Play("Clear1");
    runtime.Advance(0.5f, Frame);
    Engine::GameObject& bear = WornBody();
    const std::vector<LocalPose> bearPose = Snapshot(bear);

    Wear("Robot");
    Engine::GameObject& robot = WornBody();
    ASSERT_EQ(robot.GetName(), "Robot");
    const std::vector<LocalPose> robotRest = Snapshot(robot);
    runtime.Step(Frame);
    EXPECT_GT(Compare(Snapshot(robot), robotRest).rotation, 30.0f);
    EXPECT_TRUE(IsSame(Compare(Snapshot(bear), bearPose))) << "a hidden body was still posed";

    // With nothing worn the clips have nothing to pose, and say nothing about it.
    Wear("");
    const std::vector<LocalPose> robotLeft = Snapshot(robot);
    Engine::Log::Capture log;
    runtime.Advance(1.0f, Frame);
    EXPECT_TRUE(IsSame(Compare(Snapshot(robot), robotLeft)));
    EXPECT_TRUE(log.Entries().empty());
}

struct CrowdRun {
    std::vector<std::string> states;
    std::vector<LocalPose> poses;
};

// Five characters through idles and a round of cheers, as a stage would run them.
CrowdRun RunCrowd(std::uint32_t seed) {
    Engine::Runtime runtime({.seed = seed, .assetRoots = {}});
    std::vector<Engine::GameObject*> crowd;
    for (int i = 0; i < 5; ++i) {
        crowd.push_back(&Scene::CreateCharacter(nullptr, "Character" + std::to_string(i),
                                                {static_cast<float>(i) * 3.0f, 0.0f, 0.0f}, 0.0f));
    }
    Engine::Random& random = runtime.GetRandom();
    for (Engine::GameObject* character : crowd) {
        auto* animator = character->GetComponent<Engine::Animator>();
        animator->Play("Idle" + std::to_string(random.Range(1, 9)));
        animator->SetSpeed(random.Range(0.75f, 1.25f));
    }
    runtime.Advance(12.0f, Frame);
    for (Engine::GameObject* character : crowd) {
        character->GetComponent<Engine::Animator>()->Play("Clear" + std::to_string(random.Range(5, 9)));
    }
    runtime.Advance(2.5f, Frame);

    CrowdRun run;
    for (Engine::GameObject* character : crowd) {
        run.states.push_back(character->GetComponent<Engine::Animator>()->GetCurrentStateName());
        auto poses = Snapshot(*character->FindChild("Geometry"));
        run.poses.insert(run.poses.end(), poses.begin(), poses.end());
    }
    return run;
}

TEST(CharacterReplay, TheSameSeedGivesTheSamePoses) {
    const CrowdRun first = RunCrowd(7);
    const CrowdRun again = RunCrowd(7);
    EXPECT_EQ(first.states, again.states);
    ASSERT_EQ(first.poses.size(), again.poses.size());
    EXPECT_TRUE(IsSame(Compare(first.poses, again.poses)));

    const CrowdRun other = RunCrowd(8);
    EXPECT_FALSE(first.states == other.states && IsSame(Compare(first.poses, other.poses)))
        << "the poses do not depend on the seed at all";
}

} // namespace
