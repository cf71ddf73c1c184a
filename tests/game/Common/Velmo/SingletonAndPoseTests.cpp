/*
 * Tests two helpers that keep state for a running game: the scene-wide accessor for a single
 * component, and the manager that remembers starting poses and restores them. The accessor tests
 * place, destroy or omit a component and check which one Instance gives and whether a holder
 * object was made. The pose tests register objects once, disturb them with tweens, forces or
 * direct changes, and reset them. Simulated time is then run on, because a tween or velocity left
 * alive would show only in later steps.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "game/Common/Velmo/InitSaveManager.h"
#include "game/Common/Velmo/SceneSingleton.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Probe {

// The holder made for this class is named after its qualified name, so renaming the class or its
// namespace means changing the text in CountHolders too.
class Service final : public Common::Velmo::SceneSingleton<Service> {};

} // namespace Probe

namespace {

using Common::Velmo::InitSaveManager;
using Probe::Service;

// Looks at root objects only; a holder placed under a parent would not be counted.
int CountHolders(Engine::Scene& scene) {
    int count = 0;
    for (const auto& root : scene.GetRoots()) {
        count += root->GetName() == "Probe::Service (singleton)";
    }
    return count;
}

// Asking twice must not make a second holder, and the scene change must neither remove the first
// nor lead to a new one.
TEST(SceneSingletonTest, EmptySceneMakesOneHolderThatSurvivesASceneChange) {
    Engine::Runtime runtime({.seed = 1});
    Service* first = Service::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountHolders(runtime.GetScene()), 1);
    EXPECT_EQ(Service::Instance(), first);
    EXPECT_EQ(CountHolders(runtime.GetScene()), 1);

    runtime.GetScene().Change();
    EXPECT_EQ(Service::Instance(), first);
    EXPECT_EQ(CountHolders(runtime.GetScene()), 1);
}

TEST(SceneSingletonTest, ComponentInTheSceneIsFoundAndNothingIsMade) {
    Engine::Runtime runtime({.seed = 1});
    auto& object = runtime.GetScene().CreateObject("placed");
    // Added before the first call to Instance, which would otherwise find nothing and make a
    // holder.
    auto& placed = object.AddComponent<Service>();
    EXPECT_EQ(Service::Instance(), &placed);
    EXPECT_EQ(CountHolders(runtime.GetScene()), 0);
    // A component found in the scene is not marked to survive scene changes.
    EXPECT_FALSE(object.SurvivesSceneChange());
}

TEST(SceneSingletonTest, TwoInTheSceneGiveTheFirstAndDestroyingOneFindsTheOther) {
    Engine::Runtime runtime({.seed = 1});
    auto& firstObject = runtime.GetScene().CreateObject("first");
    auto& first = firstObject.AddComponent<Service>();
    auto& second = runtime.GetScene().CreateObject("second").AddComponent<Service>();
    EXPECT_EQ(Service::Instance(), &first);

    firstObject.Destroy();
    // A step of zero length runs a frame without any game time passing, so that the destruction
    // has taken effect when Instance is asked again.
    runtime.Step(0.0f);
    EXPECT_EQ(Service::Instance(), &second);
    EXPECT_EQ(CountHolders(runtime.GetScene()), 0);
}

// The object destroyed here is not the one that Instance gave out. The next call must still answer
// with kept, so losing the cached pointer costs no more than another search.
TEST(SceneSingletonTest, DestroyingADuplicateClearsTheCacheToo) {
    Engine::Runtime runtime({.seed = 1});
    auto& kept = runtime.GetScene().CreateObject("kept").AddComponent<Service>();
    auto& duplicateObject = runtime.GetScene().CreateObject("duplicate");
    duplicateObject.AddComponent<Service>();
    ASSERT_EQ(Service::Instance(), &kept);
    duplicateObject.Destroy();
    runtime.Step(0.0f);
    EXPECT_EQ(Service::Instance(), &kept);
}

// After Quit the accessor gives null although a component had been placed, so callers that run
// during shutdown must be ready for null. The inner block destroys the first runtime before the
// next one is built.
TEST(SceneSingletonTest, AfterQuitNothingIsReturnedOrMade) {
    {
        Engine::Runtime runtime({.seed = 1});
        runtime.GetScene().CreateObject("placed").AddComponent<Service>();
        ASSERT_NE(Service::Instance(), nullptr);
        runtime.Quit();
        EXPECT_EQ(Service::Instance(), nullptr);
        EXPECT_EQ(CountHolders(runtime.GetScene()), 0);
    }
    // A new run of the game starts with the accessor alive again.
    Engine::Runtime next({.seed = 1});
    EXPECT_NE(Service::Instance(), nullptr);
}

// Holds a card with a frozen body and a plain object without one, both registered in their
// starting poses. The raw pointers refer to things that belong to the runtime's scene, so they are
// good only while the runtime lives.
class PoseResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Scene& scene = runtime.GetScene();
        auto& ground = scene.CreateObject("ground");
        ground.GetTransform().SetLocalPosition({0, -0.5f, 0});
        ground.AddComponent<Engine::BoxCollider>().SetSize({40, 1, 40});

        card = &scene.CreateObject("7");
        card->GetTransform().SetLocalPosition({1, 0.05f, 2});
        card->GetTransform().SetLocalEulerAngles({90, -90, 0});
        card->AddComponent<Engine::BoxCollider>().SetSize({2.4f, 3.36f, 0.04f});
        body = &card->AddComponent<Engine::RigidBody>();
        body->SetConstraints(Engine::Constraints::FreezeAll);

        plain = &scene.CreateObject("plain");
        plain->GetTransform().SetLocalScale({2, 2, 2});

        manager = InitSaveManager::Instance();
        Engine::GameObject* objects[] = {card, plain};
        // Comes last because registering takes the snapshot: a pose set after this line would not
        // be the one restored.
        manager->Register(objects);
    }

    Engine::Runtime runtime{{.seed = 3}};
    Engine::GameObject* card = nullptr;
    Engine::GameObject* plain = nullptr;
    Engine::RigidBody* body = nullptr;
    InitSaveManager* manager = nullptr;
};

TEST_F(PoseResetTest, CardMovedTweenedAndThrownComesBackFrozenAndStill) {
    const glm::vec3 position = card->GetTransform().GetLocalPosition();
    const glm::quat rotation = card->GetTransform().GetLocalRotation();

    card->GetTransform().SetLocalScale({3, 3, 3});
    Engine::Tween::LocalMove(card->GetTransform(), {5, 5, 5}, 2.0f);
    // Replaces FreezeAll, which would hold the card in place against the push. The origin of the
    // explosion is (0.5, -2.95, 1.5), about 3.08 away and mostly below the card.
    body->SetConstraints(Engine::Constraints::FreezeRotationX);
    body->AddExplosionForce(800.0f, position - glm::vec3(0.5f, 3.0f, 0.5f), 5000.0f);
    runtime.Advance(0.4f, 0.02f);
    // Proves that the card really left its place; without this the checks after the reset could
    // pass on a card that never moved.
    ASSERT_GT(glm::distance(card->GetTransform().GetLocalPosition(), position), 0.5f);

    manager->ResetTransform(card->GetTransform());
    // Compared exactly, since the saved values are put back as they were and not computed again.
    EXPECT_EQ(card->GetTransform().GetLocalPosition(), position);
    EXPECT_EQ(card->GetTransform().GetLocalRotation(), rotation);
    EXPECT_EQ(card->GetTransform().GetLocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(body->GetConstraints(), Engine::Constraints::FreezeAll);
    EXPECT_EQ(body->GetLinearVelocity(), glm::vec3(0.0f));

    // The tween was stopped, not completed, and physics no longer moves the card.
    runtime.Advance(1.0f, 0.02f);
    // At the reset the two-second move had 1.6 seconds left, so after one more second a surviving
    // tween would still be pulling the card away. Completing it would have put the card at (5, 5,
    // 5).
    EXPECT_NEAR(glm::distance(card->GetTransform().GetLocalPosition(), position), 0.0f, 1e-4f);
}

TEST_F(PoseResetTest, ObjectWithoutABodyOnlyGetsItsPoseAndLosesItsTweens) {
    Engine::Tween::Scale(plain->GetTransform(), {9, 9, 9}, 1.0f);
    runtime.Advance(0.5f);
    manager->ResetTransform(plain->GetTransform());
    EXPECT_EQ(plain->GetTransform().GetLocalScale(), glm::vec3(2.0f));
    // Runs past the end of the one-second tween, which would have left the scale at 9 had it
    // survived the reset.
    runtime.Advance(1.0f);
    EXPECT_EQ(plain->GetTransform().GetLocalScale(), glm::vec3(2.0f));
    EXPECT_EQ(manager->GetSaveLocalScale(plain->GetTransform()), glm::vec3(2.0f));
}

// Reset and the getters both throw for an unknown object instead of handing back a default pose.
// The warning carries the object's name, which tells the reader of the log what was not
// registered.
TEST_F(PoseResetTest, UnregisteredPoseWarnsWithItsNameAndFails) {
    auto& stranger = runtime.GetScene().CreateObject("stranger");
    Engine::Log::Capture log;
    EXPECT_THROW(manager->ResetTransform(stranger.GetTransform()), std::out_of_range);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "initSavesへの登録がありません: name: stranger"));
    EXPECT_THROW(manager->GetSaveLocalPosition(stranger.GetTransform()), std::out_of_range);
}

// The second call is refused and does not overwrite, so a disturbed pose cannot take the place of
// the starting one.
TEST_F(PoseResetTest, RegisteringTwiceFails) {
    EXPECT_THROW(manager->Register(card->GetTransform()), std::invalid_argument);
    // The first snapshot still answers.
    EXPECT_EQ(manager->GetSaveLocalPosition(card->GetTransform()), glm::vec3(1, 0.05f, 2));
}

// The list is handled in order and without rollback: card is restored, stranger throws, and plain
// keeps its scale of 5. A caller that catches the exception is left with a partly reset list.
TEST_F(PoseResetTest, ResetOfAListStopsAtTheFirstUnregisteredObject) {
    auto& stranger = runtime.GetScene().CreateObject("stranger");
    plain->GetTransform().SetLocalScale({5, 5, 5});
    card->GetTransform().SetLocalPosition({9, 9, 9});
    Engine::GameObject* objects[] = {card, &stranger, plain};
    EXPECT_THROW(manager->ResetTransform(objects), std::out_of_range);
    EXPECT_EQ(card->GetTransform().GetLocalPosition(), glm::vec3(1, 0.05f, 2));
    EXPECT_EQ(plain->GetTransform().GetLocalScale(), glm::vec3(5.0f)) << "the rest is abandoned";
}

} // namespace
