/*
 * Checks that Euler angles and quaternions agree on one convention, that a child's world values
 * are composed from its parent's, and that seeded random draws repeat and stay in range. The tests
 * that need objects build a runtime and reach the transforms through its scene. The others call
 * the static conversions or a generator directly, with fixed seeds so that a failure can be
 * reproduced.
 */
#include "engine/core/Runtime.h"

#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>

#include <set>

namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TransformTest, EulerConventionPointsTheCameraWhereTheTableExpects) {
    // Pitch down 63.5 and yaw -90: the camera looks along -X and down, the card table's view.
    const glm::quat q = Engine::Transform::EulerToQuat({63.5f, -90.0f, 0.0f});
    // The pitch tips +Z downwards and the yaw then swings it round to -X, giving about (-cos 63.5,
    // -sin 63.5, 0) = (-0.446, -0.895, 0).
    const glm::vec3 forward = q * glm::vec3(0, 0, 1);
    EXPECT_LT(forward.x, -0.4f);
    EXPECT_LT(forward.y, -0.85f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    ExpectNear(q * glm::vec3(1, 0, 0), {0, 0, 1});
}

TEST(TransformTest, EulerRoundTrips) {
    const glm::vec3 cases[] = {{63.5f, 270.0f, 0.0f}, {10.0f, 20.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, {350.0f, 45.0f, 180.0f}};
    for (const glm::vec3& euler : cases) {
        const glm::quat q = Engine::Transform::EulerToQuat(euler);
        const glm::quat back = Engine::Transform::EulerToQuat(Engine::Transform::QuatToEuler(q));
        // q and -q are the same rotation, hence the absolute dot product. Rotations are compared
        // because several sets of angles can describe one.
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << euler.x << "," << euler.y << "," << euler.z;
    }
}

TEST(TransformTest, WorldValuesFollowTheParent) {
    Engine::Runtime runtime({.seed = 1});
    auto& parent = runtime.GetScene().CreateObject("parent");
    auto& child = parent.CreateChild("child");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    child.GetTransform().SetLocalPosition({0, 0, 1});

    // The local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by the
    // parent's 10.
    ExpectNear(child.GetTransform().GetPosition(), {12, 0, 0});
    child.GetTransform().SetPosition({10, 4, 0});
    // The way back: (10, 4, 0) less the parent's position is (0, 4, 0), the yaw leaves Y alone,
    // and the scale halves it.
    ExpectNear(child.GetTransform().GetLocalPosition(), {0, 2, 0});
    ExpectNear(child.GetTransform().GetLossyScale(), {2, 2, 2});
}

TEST(TransformTest, OutsideWritesBumpThePoseStampSimulationWritesDoNot) {
    Engine::Runtime runtime({.seed = 1});
    auto& object = runtime.GetScene().CreateObject("o");
    Engine::Transform& pose = object.GetTransform();
    const auto before = pose.GetPoseStamp();
    pose.SetPoseFromSimulation({1, 2, 3}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(pose.GetPoseStamp(), before);
    ExpectNear(pose.GetPosition(), {1, 2, 3});
    pose.SetLocalPosition({0, 0, 0});
    EXPECT_GT(pose.GetPoseStamp(), before);
}

TEST(RandomTest, IntegerRangeExcludesTheUpperBound) {
    Engine::Random random(123);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.Range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    // An empty range gives its lower bound.
    EXPECT_EQ(random.Range(3, 3), 3);
    EXPECT_EQ(random.Range(-5, -4), -5);
}

TEST(RandomTest, FloatRangeIncludesBothBoundsAndStaysInside) {
    Engine::Random random(5);
    for (int i = 0; i < 5000; ++i) {
        const float v = random.Range(0.75f, 1.25f);
        ASSERT_GE(v, 0.75f);
        // The upper bound itself is allowed here, unlike in the integer overload.
        ASSERT_LE(v, 1.25f);
    }
}

TEST(RandomTest, SameSeedSameDraws) {
    Engine::Random a(99);
    Engine::Random b(99);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    }
    a.Seed(1);
    b.Seed(2);
    int differences = 0;
    for (int i = 0; i < 100; ++i) {
        differences += a.Range(0, 1000) != b.Range(0, 1000);
    }
    // Two unrelated draws from 1000 values rarely match, so 50 leaves a wide margin.
    EXPECT_GT(differences, 50);
}

} // namespace
