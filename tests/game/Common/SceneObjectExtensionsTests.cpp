/*
 * Checks the helpers that set a single position coordinate, switch an object on or off and find
 * its parent, all reached through a component on the object. The fixture places a child under a
 * transformed parent, and the tests write through the child's Probe and read back from the
 * Transform or GameObject. World and local setters are tested apart because the same numbers mean
 * different places in the two spaces.
 */
#include "engine/core/Runtime.h"
#include "game/Common/Velmo/SceneObjectExtensions.h"

#include <gtest/gtest.h>

namespace {

namespace Ext = Common::Velmo::SceneObjectExtensions;

// An empty component, needed only because the helpers take a component as their way to the object.
struct Probe final : Engine::Component {};

// A tolerance rather than equality: a world position passes through the parent's rotation and
// scale and picks up rounding on the way.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A child under a moved, turned and scaled parent, so that world and local writes differ.
class SceneObjectExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // World y of the child starts at 20 + 2 x 2 = 24. The quarter turn about y makes world x
        // depend on local z, so a setter that confused the spaces would disturb the other axes.
        parent.GetTransform().SetLocalPosition({10.0f, 20.0f, 30.0f});
        parent.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
        parent.GetTransform().SetLocalScale(glm::vec3(2.0f));
        child.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    }

    // Declaration order matters: parent, child and probe are references initialised from the
    // members above them.
    Engine::Runtime runtime{{.seed = 1, .assetRoots = {}}};
    Engine::GameObject& parent = runtime.GetScene().CreateObject("parent");
    Engine::GameObject& child = parent.CreateChild("child");
    Probe& probe = child.AddComponent<Probe>();
};

TEST_F(SceneObjectExtensionsTest, AWorldCoordinateIsReplacedAndTheOtherTwoKept) {
    // Each later step expects the values written by the steps before it, so a setter that restored
    // an old coordinate would be caught.
    const glm::vec3 start = child.GetTransform().GetPosition();
    Ext::SetPositionX(probe, -5.0f);
    ExpectNear(child.GetTransform().GetPosition(), {-5.0f, start.y, start.z});
    Ext::SetPositionY(probe, 0.5f);
    ExpectNear(child.GetTransform().GetPosition(), {-5.0f, 0.5f, start.z});
    Ext::SetPositionZ(probe, 7.0f);
    ExpectNear(child.GetTransform().GetPosition(), {-5.0f, 0.5f, 7.0f});
}

TEST_F(SceneObjectExtensionsTest, ALocalCoordinateIsReplacedAndTheOtherTwoKept) {
    Ext::SetLocalPositionX(probe, 9.0f);
    ExpectNear(child.GetTransform().GetLocalPosition(), {9.0f, 2.0f, 3.0f});
    Ext::SetLocalPositionY(probe, -1.0f);
    ExpectNear(child.GetTransform().GetLocalPosition(), {9.0f, -1.0f, 3.0f});
    Ext::SetLocalPositionZ(probe, 0.0f);
    ExpectNear(child.GetTransform().GetLocalPosition(), {9.0f, -1.0f, 0.0f});
}

TEST_F(SceneObjectExtensionsTest, ActiveFlagAndParentAreTheComponentsObjects) {
    EXPECT_EQ(Ext::GetParent(probe), &parent.GetTransform());
    Probe& rootProbe = parent.AddComponent<Probe>();
    // An object at the top of the scene has no parent, and the helper reports that as null.
    EXPECT_EQ(Ext::GetParent(rootProbe), nullptr);

    Ext::SetActive(rootProbe, false);
    EXPECT_FALSE(parent.IsActiveSelf());
    // The own flag, not the hierarchy's.
    EXPECT_TRUE(Ext::GetActiveSelf(probe));
    EXPECT_FALSE(child.IsActiveInHierarchy());
    // The parent is already off, so only the child's own flag can show this change.
    Ext::SetActive(probe, false);
    EXPECT_FALSE(Ext::GetActiveSelf(probe));
}

} // namespace
