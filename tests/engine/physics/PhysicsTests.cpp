/*
 * Checks the physics world through a complete Runtime, by what bodies, colliders and ray casts
 * show to game code. Free helpers put a static table and dynamic boxes into a given scene; the
 * fixture wraps them for its own runtime, and tests that need an untouched world for each case
 * build a fresh Runtime and call the free helpers directly. Time passes through runtime.Step or
 * Advance. Impulses and set velocities are expected to show at once, continuous forces after the
 * next fixed step. Loops that reuse the fixture's scene destroy their body and step by zero before
 * the next case.
 */
#include "engine/core/Runtime.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include <limits>
#include <string>

namespace {

using Engine::Constraints::FreezeAll;
using Engine::ForceMode;

// One runtime.Step of this length runs one fixed physics step, while half of it runs none, which
// the continuous explosion test relies on.
constexpr float Step = Engine::Time::FixedDeltaTime;
// A playing card as the table scene sizes it: thin enough to tunnel without a swept test.
constexpr glm::vec3 CardSize{2.4f, 0.04f, 3.36f};

// A static table whose top is at y = 0.
Engine::GameObject& AddTable(Engine::Scene& scene, glm::vec3 size = {40.0f, 1.0f, 40.0f}) {
    auto& table = scene.CreateObject("table");
    // The box is centred on its object, so it goes down by half its height: a size of 1 puts the
    // centre at -0.5 and the top at 0. With no RigidBody added, it stays static.
    table.GetTransform().SetLocalPosition({0.0f, -0.5f * size.y, 0.0f});
    table.AddComponent<Engine::BoxCollider>().SetSize(size);
    return table;
}

Engine::RigidBody& AddBox(Engine::Scene& scene, const std::string& name, glm::vec3 position,
                          glm::vec3 size = glm::vec3(1.0f), float mass = 1.0f) {
    auto& object = scene.CreateObject(name);
    object.GetTransform().SetLocalPosition(position);
    object.AddComponent<Engine::BoxCollider>().SetSize(size);
    auto& body = object.AddComponent<Engine::RigidBody>();
    body.SetMass(mass);
    return body;
}

class PhysicsTest : public ::testing::Test {
protected:
    // The leading :: is needed here and in AddBox: inside the class the plain name finds the
    // member, which hides the free function.
    Engine::GameObject& AddTable(glm::vec3 size = {40.0f, 1.0f, 40.0f}) { return ::AddTable(scene, size); }

    Engine::RigidBody& AddBox(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f)) {
        return ::AddBox(scene, name, position, size);
    }

    // Without gravity, velocity changes only by what the test applies, so results can be compared
    // with exact figures.
    Engine::RigidBody& AddFloatingBox(glm::vec3 position = {0.0f, 10.0f, 0.0f}) {
        auto& body = AddBox("box", position);
        body.SetUseGravity(false);
        return body;
    }

    // Steps one at a time, so count is the number of fixed steps: 150 of them are 3 seconds at
    // 1/50 s each.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.Step(Step);
        }
    }

    glm::vec3 PositionOf(const Engine::RigidBody& body) const { return body.GetTransform().GetPosition(); }

    // The ray starts at y = 20 and points straight down, so a hit at height h lies at distance 20
    // - h. The result is empty when nothing is struck within maxDistance.
    std::optional<Engine::RaycastHit> CastDown(float x, float z, float maxDistance = 100.0f) const {
        return physics.Raycast({{x, 20.0f, z}, {0.0f, -1.0f, 0.0f}}, maxDistance);
    }

    // Must stay the first member: scene and physics below are references taken from it, and
    // members are initialised in the order they are declared.
    Engine::Runtime runtime{{.seed = 42}};
    Engine::Scene& scene = runtime.GetScene();
    Engine::PhysicsWorld& physics = runtime.GetPhysics();
};

// ---------------------------------------------------------------------------------------------
// Membership

TEST_F(PhysicsTest, BodiesJoinWhileActiveAndEnabledAndTheirBoxStaysBehindAsStatic) {
    AddTable();
    Engine::RigidBody& body = AddBox("crate", {5.0f, 0.5f, 5.0f});
    EXPECT_EQ(physics.BodyCount(), 1u);

    body.GetGameObject().SetActive(false);
    // The crate leaves the count as soon as it is deactivated, with no step in between.
    EXPECT_EQ(physics.BodyCount(), 0u);
    EXPECT_EQ(CastDown(5.0f, 5.0f)->gameObject->GetName(), "table") << "an inactive box is not hit";

    body.GetGameObject().SetActive(true);
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_EQ(CastDown(5.0f, 5.0f)->gameObject->GetName(), "crate");

    // Without its body the box is a static collider: still hit, no longer simulated.
    body.SetEnabled(false);
    EXPECT_EQ(physics.BodyCount(), 0u);
    const auto hit = CastDown(5.0f, 5.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->GetName(), "crate");
    // The crate's centre is at 0.5 and it is 1 high, so its top face is at 1.
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-4f);

    body.SetEnabled(true);
    body.GetGameObject().Destroy();
    // The step gives the destroyed crate time to leave the world before the count and the cast
    // look for it.
    runtime.Step(Step);
    EXPECT_EQ(physics.BodyCount(), 0u);
    EXPECT_EQ(CastDown(5.0f, 5.0f)->gameObject->GetName(), "table");
}

TEST_F(PhysicsTest, BodyOutOfTheWorldKeepsItsVelocityAndDropsForces) {
    Engine::RigidBody& body = AddFloatingBox();
    body.SetLinearVelocity({1.0f, 0.0f, 0.0f});
    body.GetGameObject().SetActive(false);
    // On a body of 1 kg this impulse would add 1000 to the upward speed. The check after
    // reactivation shows that it was neither applied nor kept for later.
    body.AddForce({0.0f, 1000.0f, 0.0f}, ForceMode::Impulse);
    body.GetGameObject().SetActive(true);
    EXPECT_EQ(body.GetLinearVelocity(), glm::vec3(1.0f, 0.0f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Constraints and velocities

TEST_F(PhysicsTest, FrozenAxesNeitherMoveNorKeepVelocity) {
    struct Case {
        std::uint8_t constraints;
    };
    const Case cases[] = {
        {Engine::Constraints::None},
        {Engine::Constraints::FreezePositionY},
        {Engine::Constraints::FreezePosition},
        {Engine::Constraints::FreezeRotationX},
        {Engine::Constraints::FreezeRotation | Engine::Constraints::FreezePositionZ},
        {FreezeAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("constraints " + std::to_string(c.constraints));
        Engine::RigidBody& body = AddFloatingBox();
        // Velocity first, freeze second: what was already moving must stop on the frozen axes.
        body.SetLinearVelocity({1.0f, 2.0f, 3.0f});
        body.SetAngularVelocity({1.0f, 2.0f, 3.0f});
        body.SetConstraints(c.constraints);
        // Torque comes after the freeze, so a locked axis must also refuse new spin, not only lose
        // the old.
        body.AddTorque({1.0f, 1.0f, 1.0f}, ForceMode::Impulse);
        const glm::vec3 start = PositionOf(body);
        Steps(10);

        const glm::vec3 moved = PositionOf(body) - start;
        const glm::vec3 linear = body.GetLinearVelocity();
        const glm::vec3 angular = body.GetAngularVelocity();
        for (int axis = 0; axis < 3; ++axis) {
            // Bits 0 to 2 are read as position x, y, z and bits 3 to 5 as rotation x, y, z. With
            // FreezeRotationX, bit 3 is set, so angular[0] alone must be zero.
            const bool positionFrozen = (c.constraints >> axis) & 1;
            const bool rotationFrozen = (c.constraints >> (axis + 3)) & 1;
            // Comparing the two truths checks both ways: a frozen axis must stay at exactly zero
            // and a free one must really move. That works because the velocity set above is
            // non-zero on every axis.
            EXPECT_EQ(positionFrozen, moved[axis] == 0.0f) << "axis " << axis;
            EXPECT_EQ(positionFrozen, linear[axis] == 0.0f) << "axis " << axis;
            EXPECT_EQ(rotationFrozen, angular[axis] == 0.0f) << "axis " << axis;
        }
        if ((c.constraints & Engine::Constraints::FreezeRotation) == Engine::Constraints::FreezeRotation) {
            // glm::quat takes w first, so this is the identity rotation, compared without
            // tolerance.
            EXPECT_EQ(body.GetTransform().GetRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
        body.GetGameObject().Destroy();
        // No time passes, but the destroyed box can leave before the next case puts another at the
        // same spot, where the two would collide.
        runtime.Step(0.0f);
    }
}

TEST_F(PhysicsTest, FrozenBodyFallsAsleepAndFreeingItWakesIt) {
    Engine::RigidBody& body = AddBox("card", {0.0f, 5.0f, 0.0f}, CardSize);
    body.SetConstraints(FreezeAll);
    // There is no floor under the card; the freeze alone holds it against gravity for these 3
    // seconds.
    Steps(150);
    EXPECT_EQ(PositionOf(body), glm::vec3(0.0f, 5.0f, 0.0f));
    ASSERT_TRUE(body.IsSleeping());

    body.SetConstraints(Engine::Constraints::None);
    // Awake straight after the constraints change, before any step; still asleep, the card would
    // hang in the air.
    EXPECT_FALSE(body.IsSleeping());
    Steps(10);
    EXPECT_LT(PositionOf(body).y, 4.9f);
}

TEST_F(PhysicsTest, ResetToASnapshotFrozenWithZeroVelocityStaysPut) {
    AddTable();
    // Half the card's thickness of 0.04, so it starts lying exactly on the table.
    Engine::RigidBody& body = AddBox("card", {0.0f, 0.02f, 0.0f}, CardSize);
    body.SetConstraints(FreezeAll);
    Engine::Transform& pose = body.GetTransform();
    const glm::vec3 position = pose.GetLocalPosition();
    const glm::quat rotation = pose.GetLocalRotation();

    // Thrown across the room, tumbling...
    body.SetConstraints(Engine::Constraints::FreezeRotationX);
    body.AddTorque({0.0f, 30.0f, 20.0f}, ForceMode::Impulse);
    body.AddForce({0.0f, 800.0f, 400.0f});
    Steps(20);
    // Proves that the throw really moved and spun the card; without it the checks after the reset
    // could pass with nothing to undo.
    ASSERT_GT(glm::distance(pose.GetLocalPosition(), position), 1.0f);
    ASSERT_GT(glm::length(body.GetAngularVelocity()), 1.0f);

    // ...and put back the way the table does it: pose, freeze, linear velocity zeroed, the
    // angular velocity left as it was.
    pose.SetLocalPosition(position);
    pose.SetLocalRotation(rotation);
    body.SetConstraints(FreezeAll);
    body.SetLinearVelocity(glm::vec3(0.0f));
    Steps(25);
    // Exact equality on purpose: contact with the table must not nudge the frozen card by even a
    // rounding error.
    EXPECT_EQ(pose.GetLocalPosition(), position);
    EXPECT_EQ(pose.GetLocalRotation(), rotation);
    EXPECT_EQ(body.GetLinearVelocity(), glm::vec3(0.0f));
    // The reset zeroed only the linear velocity, so the spin has to be cleared by the freeze.
    EXPECT_EQ(body.GetAngularVelocity(), glm::vec3(0.0f));
}

// ---------------------------------------------------------------------------------------------
// Teleports

TEST_F(PhysicsTest, PoseWrittenFromOutsideMovesTheBody) {
    AddTable();
    Engine::RigidBody& body = AddBox("crate", {0.0f, 0.5f, 0.0f});
    Steps(150);
    // The case depends on this: a body that is asleep has to notice a pose written from outside.
    ASSERT_TRUE(body.IsSleeping());

    // A sleeping body teleported into the air falls from there.
    body.GetTransform().SetPosition({3.0f, 4.0f, 0.0f});
    runtime.Step(Step);
    EXPECT_NEAR(PositionOf(body).x, 3.0f, 1e-4f);
    // One step of falling is allowed for: with gravity near 9.8 it is about 9.8 * 0.02 * 0.02 =
    // 0.004, inside the tolerance.
    EXPECT_NEAR(PositionOf(body).y, 4.0f, 0.01f);
    Steps(100);
    EXPECT_NEAR(PositionOf(body).x, 3.0f, 1e-3f);
    EXPECT_NEAR(PositionOf(body).y, 0.5f, 0.02f);

    // A rotation written from outside is kept too.
    const glm::quat turned = Engine::Transform::EulerToQuat({0.0f, 45.0f, 0.0f});
    body.GetTransform().SetRotation(turned);
    runtime.Step(Step);
    // The dot product of two unit quaternions is 1 when they are the same rotation, which leaves
    // room for tiny rounding differences.
    EXPECT_NEAR(glm::dot(body.GetTransform().GetRotation(), turned), 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, MovingTheParentCarriesTheBody) {
    auto& holder = scene.CreateObject("holder");
    auto& child = holder.CreateChild("crate");
    child.GetTransform().SetLocalPosition({1.0f, 0.0f, 0.0f});
    child.AddComponent<Engine::BoxCollider>();
    auto& body = child.AddComponent<Engine::RigidBody>();
    // Frozen against gravity, yet the freeze must not hold the body back when its parent moves.
    body.SetConstraints(FreezeAll);
    runtime.Step(Step);

    holder.GetTransform().SetLocalPosition({0.0f, 7.0f, 0.0f});
    runtime.Step(Step);
    // The parent's new place (0, 7, 0) plus the child's own offset of 1 along x.
    EXPECT_EQ(PositionOf(body), glm::vec3(1.0f, 7.0f, 0.0f));
    EXPECT_EQ(CastDown(1.0f, 0.0f)->gameObject, &child);
}

TEST_F(PhysicsTest, MovedTableIsHitWhereItNowIs) {
    Engine::GameObject& table = AddTable({10.0f, 1.0f, 10.0f});
    ASSERT_TRUE(CastDown(0.0f, 0.0f));
    table.GetTransform().SetLocalPosition({30.0f, -0.5f, 0.0f});
    // No step in between: the cast itself takes the new pose over.
    EXPECT_FALSE(CastDown(0.0f, 0.0f));
    // The table is 10 wide, so it now spans x from 25 to 35 and x = 0 is clear.
    EXPECT_TRUE(CastDown(30.0f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Forces

TEST_F(PhysicsTest, ExplosionPushesAwayFallingOffWithDistance) {
    struct Case {
        const char* what;
        glm::vec3 body;
        float radius;
        float upwards;
        glm::vec3 expectedVelocity;
    };
    // Centre at the origin, force 100, mass 2, as an impulse so the velocity shows at once.
    const Case cases[] = {
        {"near, full strength", {1.0f, 0.0f, 0.0f}, 4.0f, 0.0f, {37.5f, 0.0f, 0.0f}},
        {"far, weak", {0.0f, 0.0f, -3.0f}, 4.0f, 0.0f, {0.0f, 0.0f, -12.5f}},
        {"diagonal", {0.0f, 3.0f, 4.0f}, 10.0f, 0.0f, {0.0f, 15.0f, 20.0f}},
        {"outside", {5.0f, 0.0f, 0.0f}, 4.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"just outside", {4.0f, 0.0f, 0.0f}, 4.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        // The modifier lowers where the push comes from, not how far the body is.
        {"lifted", {2.0f, 0.0f, 0.0f}, 4.0f, 2.0f, glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f)) * 25.0f},
    };
    // The expected speed is 100 / 2 * (1 - distance / radius), with the distance taken to the
    // body's centre. Near: 50 * (1 - 1/4) = 37.5. Far: 50 * (1 - 3/4) = 12.5. Diagonal: distance 5
    // of 10 gives 25, shared 3 to 4 between y and z. Lifted: the distance stays 2, giving 25, but
    // the push comes from (0, -2, 0) and so points along (1, 1, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::RigidBody& body = AddFloatingBox(c.body);
        body.SetMass(2.0f);
        body.AddExplosionForce(100.0f, glm::vec3(0.0f), c.radius, c.upwards, ForceMode::Impulse);
        const glm::vec3 velocity = body.GetLinearVelocity();
        EXPECT_NEAR(glm::distance(velocity, c.expectedVelocity), 0.0f, 1e-4f)
            << velocity.x << ", " << velocity.y << ", " << velocity.z;
        body.GetGameObject().Destroy();
        runtime.Step(0.0f);
    }
}

TEST_F(PhysicsTest, ContinuousExplosionActsForExactlyOneStep) {
    Engine::RigidBody& body = AddFloatingBox({0.0f, 10.0f, 0.0f});
    // The centre is 1 below the body, so the push is straight up, and the huge radius leaves the
    // force almost whole.
    body.AddExplosionForce(500.0f, {0.0f, 9.0f, 0.0f}, 5000.0f);
    EXPECT_EQ(body.GetLinearVelocity(), glm::vec3(0.0f)) << "a force waits for the step";

    // A frame too short for a fixed step keeps the force pending.
    runtime.Step(Step * 0.5f);
    EXPECT_EQ(body.GetLinearVelocity(), glm::vec3(0.0f));
    runtime.Step(Step * 0.5f);
    // 500 * (1 - 1/5000) = 499.9, and over one step of 1/50 s on 1 kg that gives 9.998.
    const float expected = 500.0f * (1.0f - 1.0f / 5000.0f) * Step;
    EXPECT_NEAR(body.GetLinearVelocity().y, expected, 1e-4f);
    // More steps must not add speed: a force left pending would push again in each of them.
    Steps(5);
    EXPECT_NEAR(body.GetLinearVelocity().y, expected, 1e-4f);
}

TEST_F(PhysicsTest, TorqueImpulseTurnsAtOnceExceptAboutALockedAxis) {
    // A unit cube of 1 kg has an inertia of 1/6 about every axis.
    Engine::RigidBody& body = AddFloatingBox();
    // Dividing by the inertia of 1/6 multiplies by six: 0.1 becomes 0.6 and 0.2 becomes 1.2.
    body.AddTorque({0.1f, 0.2f, 0.0f}, ForceMode::Impulse);
    EXPECT_NEAR(glm::distance(body.GetAngularVelocity(), glm::vec3(0.6f, 1.2f, 0.0f)), 0.0f, 1e-5f);

    body.SetAngularVelocity(glm::vec3(0.0f));
    body.SetConstraints(Engine::Constraints::FreezeRotationX);
    body.AddTorque({0.1f, 0.2f, 0.0f}, ForceMode::Impulse);
    // The same impulse loses its x part to the lock, while y still gets its full 1.2.
    EXPECT_NEAR(glm::distance(body.GetAngularVelocity(), glm::vec3(0.0f, 1.2f, 0.0f)), 0.0f, 1e-5f);

    // A continuous torque only shows after the step.
    body.SetAngularVelocity(glm::vec3(0.0f));
    body.AddTorque({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(body.GetAngularVelocity(), glm::vec3(0.0f));
    runtime.Step(Step);
    EXPECT_NEAR(body.GetAngularVelocity().z, 6.0f * Step, 1e-3f);
}

TEST_F(PhysicsTest, SpinIsCutDownToTheMaximum) {
    // A miss hands out torque impulses of some 60 N m s; the spin stays at 7 rad/s unless asked.
    Engine::RigidBody& body = AddFloatingBox();
    body.AddTorque({0.0f, 30.0f, 40.0f}, ForceMode::Impulse);
    // The impulse has length 50, which would give 300 rad/s. Cutting it to 7 keeps the direction
    // (0, 0.6, 0.8), hence 4.2 and 5.6.
    EXPECT_NEAR(glm::distance(body.GetAngularVelocity(), glm::vec3(0.0f, 4.2f, 5.6f)), 0.0f, 1e-4f);
    Steps(5);
    EXPECT_LE(glm::length(body.GetAngularVelocity()), 7.0f + 1e-4f);

    // The limit has to be raised before the velocity is set, or 50 would be cut down to 7.
    body.SetMaxAngularVelocity(100.0f);
    body.SetAngularVelocity({0.0f, 0.0f, 50.0f});
    EXPECT_EQ(body.GetAngularVelocity(), glm::vec3(0.0f, 0.0f, 50.0f));
}

TEST_F(PhysicsTest, ForceModesScaleByMassAndTime) {
    struct Case {
        ForceMode mode;
        glm::vec3 expectedAfterStep;
    };
    // Force 10 along x on a 2 kg body, one step of 1/50 s.
    const Case cases[] = {
        {ForceMode::Force, {10.0f / 2.0f * Step, 0.0f, 0.0f}},
        {ForceMode::Acceleration, {10.0f * Step, 0.0f, 0.0f}},
        {ForceMode::Impulse, {10.0f / 2.0f, 0.0f, 0.0f}},
        {ForceMode::VelocityChange, {10.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine::RigidBody& body = AddFloatingBox();
        body.SetMass(2.0f);
        body.AddForce({10.0f, 0.0f, 0.0f}, c.mode);
        // Every mode gets one full step so that they can be compared alike. Force and Impulse
        // divide by the mass, Force and Acceleration multiply by the step: 0.1, 0.2, 5 and 10 in
        // the order of the table.
        runtime.Step(Step);
        EXPECT_NEAR(glm::distance(body.GetLinearVelocity(), c.expectedAfterStep), 0.0f, 1e-4f);
        body.GetGameObject().Destroy();
        runtime.Step(0.0f);
    }
}

TEST_F(PhysicsTest, SleepingBodyWakesForAnyPushOrVelocity) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*push)(Engine::RigidBody&);
    };
    const Case cases[] = {
        {"force", [](Engine::RigidBody& b) { b.AddForce({0.0f, 2000.0f, 0.0f}); }},
        {"impulse", [](Engine::RigidBody& b) { b.AddForce({0.0f, 20.0f, 0.0f}, ForceMode::Impulse); }},
        {"velocity", [](Engine::RigidBody& b) { b.SetLinearVelocity({0.0f, 5.0f, 0.0f}); }},
        {"torque", [](Engine::RigidBody& b) { b.AddTorque({0.0f, 20.0f, 0.0f}, ForceMode::Impulse); }},
        {"explosion", [](Engine::RigidBody& b) { b.AddExplosionForce(2000.0f, b.GetTransform().GetPosition() - glm::vec3(0, 1, 0), 10.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of its own for each case, since a shoved crate ends up somewhere else and may
        // still be moving.
        Engine::Runtime fresh({.seed = 1});
        ::AddTable(fresh.GetScene());
        Engine::RigidBody& body = ::AddBox(fresh.GetScene(), "crate", {0.0f, 0.5f, 0.0f});
        Engine::GameObject& crate = body.GetGameObject();
        // Three seconds in fixed steps, long enough for a crate set down on the table to fall
        // asleep.
        fresh.Advance(3.0f, Step);
        ASSERT_TRUE(body.IsSleeping());

        const glm::quat rotation = crate.GetTransform().GetRotation();
        const glm::vec3 position = crate.GetTransform().GetPosition();
        c.push(body);
        // The push itself must wake the body, even a continuous force that has not acted yet.
        EXPECT_FALSE(body.IsSleeping());
        fresh.Advance(0.1f, Step);
        // Either change counts, because a torque about the vertical may turn the crate without
        // moving it.
        EXPECT_TRUE(crate.GetTransform().GetPosition() != position || crate.GetTransform().GetRotation() != rotation);
    }
}

TEST_F(PhysicsTest, NonFiniteInputIsLoggedAndIgnored) {
    Engine::Log::Capture log;
    Engine::RigidBody& body = AddFloatingBox();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A single bad component drops the whole vector. If NaN reached the body, its velocity and
    // then its position would be lost for good.
    body.AddForce({nan, 0.0f, 0.0f}, ForceMode::Impulse);
    body.SetLinearVelocity({0.0f, nan, 0.0f});
    Steps(2);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "non-finite force on box"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "non-finite velocity on box"));
    EXPECT_EQ(body.GetLinearVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(PositionOf(body), glm::vec3(0.0f, 10.0f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Ray casts

TEST_F(PhysicsTest, RayThroughACardHitsItAndPastItHitsTheTableOrNothing) {
    AddTable({10.0f, 1.0f, 10.0f});
    Engine::RigidBody& card = AddBox("7", {0.0f, 0.02f, 0.0f}, CardSize);
    card.SetConstraints(FreezeAll);
    // Takes the new card and table through one step before casting; the freeze keeps the card at
    // its height.
    runtime.Step(Step);

    struct Case {
        float x, z;
        const char* expected; // nullptr: nothing
        float expectedY;
    };
    // The card reaches 1.2 along x and 1.68 along z from its centre, so 1.15, 1.6 is still on it,
    // while x = 1.3 or z = 1.8 misses it. The table ends at 5.
    const Case cases[] = {
        {0.0f, 0.0f, "7", 0.04f},       // card face
        {1.15f, 1.6f, "7", 0.04f},      // near its corner
        {1.3f, 0.0f, "table", 0.0f},    // just past its edge
        {0.0f, 1.8f, "table", 0.0f},
        {6.0f, 0.0f, nullptr, 0.0f},    // past the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        const auto hit = CastDown(c.x, c.z);
        if (!c.expected) {
            EXPECT_FALSE(hit);
            continue;
        }
        // An ASSERT, since the checks below read through the optional.
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject->GetName(), c.expected);
        EXPECT_EQ(hit->collider, hit->gameObject->GetComponent<Engine::BoxCollider>());
        // Exact, not millimetres off.
        EXPECT_NEAR(hit->point.y, c.expectedY, 1e-4f);
        EXPECT_NEAR(hit->distance, 20.0f - c.expectedY, 1e-4f);
        EXPECT_NEAR(glm::distance(hit->normal, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-4f);
    }
    // Slanted rays from where the camera stands, the way a tap is cast: the approximate cast
    // lands measurably off the surface, the exact one on it.
    const glm::vec3 camera{2.9f, 16.7f, -4.94f};
    const struct {
        glm::vec3 target;
        const char* expected;
        float expectedY;
    } slanted[] = {{{0.1f, 0.0f, 0.4f}, "7", 0.04f}, {{-2.0f, 0.0f, 1.0f}, "table", 0.0f}, {{3.5f, 0.0f, 2.5f}, "table", 0.0f}};
    for (const auto& c : slanted) {
        // The direction is not normalised, being about 17.8 long for the first target, yet the
        // reported distance must be in world units, as checked below.
        const auto hit = physics.Raycast({camera, c.target - camera}, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject->GetName(), c.expected);
        EXPECT_NEAR(hit->point.y, c.expectedY, 2e-6f);
        EXPECT_NEAR(hit->distance, glm::distance(camera, hit->point), 1e-4f);
    }

    // The ray ends at y = 0.1, which is 0.06 above the card's face.
    EXPECT_FALSE(CastDown(0.0f, 0.0f, 19.9f)) << "beyond maxDistance";
    // A ray without a direction hits nothing rather than producing a false hit.
    EXPECT_FALSE(physics.Raycast({{0.0f, 20.0f, 0.0f}, glm::vec3(0.0f)}, 100.0f));
}

TEST_F(PhysicsTest, RayNamesTheChildBoxOfACompoundBodyAndHonoursScale) {
    auto& character = scene.CreateObject("character");
    character.GetTransform().SetLocalPosition({0.0f, 5.0f, 0.0f});
    character.GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    // The centre offset is scaled along with the box: 0.5 * 2 = 1 above the object's origin at y =
    // 5, so the middle is at 6 and a doubled unit box reaches 1 either way.
    character.AddComponent<Engine::BoxCollider>().SetCenter({0.0f, 0.5f, 0.0f});
    auto& hat = character.CreateChild("hat");
    hat.GetTransform().SetLocalPosition({3.0f, 0.0f, 0.0f});
    // The hat has no body of its own; its box belongs to the parent's body, yet a hit must name
    // the hat.
    hat.AddComponent<Engine::BoxCollider>();
    // Added after both boxes, so the body has to gather the colliders that are already there.
    auto& body = character.AddComponent<Engine::RigidBody>();
    body.SetConstraints(FreezeAll);
    runtime.Step(Step);

    // Scaled by two: the body's box spans y 5..7, the hat's (at x = 6) y 4..6.
    const auto own = CastDown(0.0f, 0.0f);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->gameObject, &character);
    EXPECT_NEAR(own->point.y, 7.0f, 1e-4f);
    const auto child = CastDown(6.0f, 0.0f);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->gameObject, &hat);
    EXPECT_NEAR(child->point.y, 6.0f, 1e-4f);
    // In the gap between the two boxes, which span x from -1 to 1 and from 5 to 7: the compound
    // must not be hit as one large hull.
    EXPECT_FALSE(CastDown(4.5f, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// Continuous collision

TEST_F(PhysicsTest, ThinCardDroppedFastLandsOnTheTable) {
    // Distance covered in one step of 1/50 s: 0.4, 1.2 and 3. The last two exceed the table's
    // thickness of 0.5, so checking only the end position of each step could miss it altogether.
    const float speeds[] = {20.0f, 60.0f, 150.0f};
    for (const float speed : speeds) {
        SCOPED_TRACE(speed);
        Engine::Runtime fresh({.seed = 1});
        ::AddTable(fresh.GetScene(), {17.5f, 0.5f, 13.0f});
        Engine::RigidBody& body = ::AddBox(fresh.GetScene(), "card", {0.0f, 8.0f, 0.0f}, CardSize);
        // The object is kept by reference so that its pose can be read once the fall is over.
        Engine::GameObject& card = body.GetGameObject();
        body.SetLinearVelocity({0.0f, -speed, 0.0f});
        fresh.Advance(2.0f, Step);
        // At rest the card's centre is half its thickness above the table, at 0.02. A card that
        // went through would be far below after two seconds.
        EXPECT_NEAR(card.GetTransform().GetPosition().y, 0.02f, 0.03f);
    }
}

} // namespace
