// The characters as built: their bodies, parts, faces, size and what the table relies on.
#include "game/Scene/CharacterTestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "game/Scene/CharacterParts.h"
#include "game/Scene/Characters.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using CharacterTests::CountDescendants;
using CharacterTests::FindDescendant;

// Lists the character's bodies in child order, worn or not. A character without a "Geometry" child
// gives an empty list.
std::vector<std::string> BodyNames(const Engine::GameObject& character) {
    std::vector<std::string> names;
    if (const Engine::GameObject* geometry = character.FindChild("Geometry")) {
        for (const auto& body : geometry->GetChildren()) {
            names.push_back(body->GetName());
        }
    }
    return names;
}

// Starts inside out, min at the largest float and max at the lowest, so the first shape grown into
// it sets both corners. With no mesh below the root it stays that way, min above max.
struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
};

// World bounds of every shape below `root`.
void GrowBounds(const Engine::GameObject& root, Bounds& bounds) {
    // Objects without a mesh add nothing themselves, but their children are still visited below.
    if (const auto* mesh = root.GetComponent<Engine::MeshRenderer>()) {
        const glm::mat4 world = root.GetTransform().GetLocalToWorldMatrix();
        const glm::mat3 axes(world);
        const glm::vec3 centre(world[3]);
        glm::vec3 half(0.0f);
        for (int i = 0; i < 3; ++i) {
            // The columns of the matrix are the images of the local axes, so row i holds how far
            // each local axis reaches along world axis i.
            const glm::vec3 row{axes[0][i], axes[1][i], axes[2][i]};
            if (mesh->shape == Engine::PrimitiveShape::Sphere) {
                // The exact half extent of a stretched and turned sphere of diameter 1. Scaled by
                // 2 along x and turned 45 degrees about z, its x row is (1.41, -0.71, 0) and gives
                // 0.79, where the box rule would give 1.06 and report a shape wider than it is.
                half[i] = 0.5f * glm::length(row);
            } else {
                // Boxes (a capsule is half as wide as it is tall) bound the others.
                const glm::vec3 box = mesh->shape == Engine::PrimitiveShape::Capsule ? glm::vec3(0.25f, 0.5f, 0.25f)
                                                                                     : glm::vec3(0.5f);
                // Some corner of the box has every term pointing the same way, so the absolute
                // values add up to the furthest reach on this axis.
                half[i] = glm::dot(glm::abs(row), box);
            }
        }
        bounds.min = glm::min(bounds.min, centre - half);
        bounds.max = glm::max(bounds.max, centre + half);
    }
    for (const auto& child : root.GetChildren()) {
        // Nothing is passed down but the bounds, as each child's world matrix already holds the
        // transforms of its parents.
        GrowBounds(*child, bounds);
    }
}

class CharacterBodyTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so each has its own runtime, started from
    // the same seed.
    Engine::Runtime runtime{{.seed = 42, .assetRoots = {}}};
};

TEST_F(CharacterBodyTest, EveryBodyHasTheAnimatedPartsOnceAndAFace) {
    Engine::GameObject& character = Scene::CreateCharacter(nullptr, "Character0", glm::vec3(0.0f), 0.0f);
    Engine::GameObject* geometry = character.FindChild("Geometry");
    ASSERT_NE(geometry, nullptr);
    // Without a lower limit, a character with no bodies would pass the loop below unchecked.
    ASSERT_GE(geometry->GetChildren().size(), 4u);

    std::set<std::string> looks;
    for (const auto& body : geometry->GetChildren()) {
        SCOPED_TRACE(body->GetName());
        looks.insert(body->GetName());
        // Exactly once: a second "ArmL" deeper down would be posed instead of the arm.
        for (std::size_t part = 1; part < Scene::RequiredPartEnd; ++part) {
            EXPECT_EQ(CountDescendants(*body, Scene::PartNames[part]), 1) << Scene::PartNames[part];
        }
        for (std::size_t part = Scene::RequiredPartEnd; part < Scene::PartCount; ++part) {
            EXPECT_LE(CountDescendants(*body, Scene::PartNames[part]), 1) << Scene::PartNames[part];
        }
        // The eyes are looked for below the head and not below the body, so an eye hung on another
        // part, which would not follow the head's pose, fails here.
        Engine::GameObject* head = FindDescendant(*body, "Head");
        ASSERT_NE(head, nullptr);
        for (const char* eye : {"EyeL", "EyeR"}) {
            Engine::GameObject* found = FindDescendant(*head, eye);
            ASSERT_NE(found, nullptr) << eye;
            EXPECT_NE(found->GetComponent<Engine::MeshRenderer>(), nullptr) << eye;
        }
    }
    EXPECT_EQ(looks.size(), geometry->GetChildren().size()) << "two bodies share a name";
}

TEST_F(CharacterBodyTest, OneBodyIsWornAtATime) {
    Engine::GameObject& character = Scene::CreateCharacter(nullptr, "Character0", glm::vec3(0.0f), 0.0f);
    const auto& bodies = character.FindChild("Geometry")->GetChildren();
    int worn = 0;
    for (const auto& body : bodies) {
        worn += body->IsActiveSelf() ? 1 : 0;
    }
    EXPECT_EQ(worn, 1);
    // A new character wears the first body in child order.
    EXPECT_TRUE(bodies.front()->IsActiveSelf());
}

TEST_F(CharacterBodyTest, EveryCharacterHasTheBodiesOfCharacterZeroInOrder) {
    // Five different places, with headings of 20, 55, 90, 125 and 160 degrees: neither may change
    // which bodies are built or their order.
    const std::array<glm::vec3, 5> spots{{{-15.8f, 0.0f, -65.0f}, {-13.3f, 0.0f, -72.7f}, {-13.3f, 0.0f, -57.1f},
                                          {-7.3f, 0.0f, -73.3f}, {-7.3f, 0.0f, -56.5f}}};
    std::vector<Engine::GameObject*> characters;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        characters.push_back(&Scene::CreateCharacter(nullptr, "Character" + std::to_string(i), spots[i],
                                                     20.0f + 35.0f * static_cast<float>(i)));
    }
    const std::vector<std::string> first = BodyNames(*characters[0]);
    // Vectors are equal only with the same length and order, so a missing, extra or swapped body
    // fails as well as a renamed one.
    EXPECT_EQ(first, std::vector<std::string>(Scene::CharacterBodyNames.begin(), Scene::CharacterBodyNames.end()));
    for (std::size_t i = 1; i < characters.size(); ++i) {
        EXPECT_EQ(BodyNames(*characters[i]), first) << "character " << i;
    }
}

// Cards are 2.4 x 3.36 on the table; the characters should stand about a card tall, feet on
// the table top, inside the box that physics throws about (ears and tails may poke out).
TEST_F(CharacterBodyTest, EveryBodyStandsOnItsFeetAboutACardTall) {
    Engine::GameObject& character = Scene::CreateCharacter(nullptr, "Character0", glm::vec3(0.0f), 0.0f);
    const glm::vec3 half = 0.5f * Scene::CharacterColliderSize;
    const float touching = 0.05f;
    const float earsAndTails = 0.4f;
    // Bodies that are not worn are measured too, since GrowBounds does not look at the active
    // flag.
    for (const auto& body : character.FindChild("Geometry")->GetChildren()) {
        SCOPED_TRACE(body->GetName());
        Bounds bounds;
        GrowBounds(*body, bounds);
        // The character stands unturned at the origin, so world bounds can be compared with the
        // collider directly and y = 0 is the ground. The check is two-sided: feet may neither sink
        // nor float by more than 0.05.
        EXPECT_NEAR(bounds.min.y, 0.0f, touching);
        EXPECT_GE(bounds.max.y, 2.5f);
        EXPECT_LE(bounds.max.y, 3.5f);
        EXPECT_LE(bounds.max.y, Scene::CharacterColliderSize.y + earsAndTails);
        EXPECT_GE(bounds.min.x, -half.x - touching);
        EXPECT_LE(bounds.max.x, half.x + touching);
        // The character looks along +z, so this is its back, and only here and at the top is the
        // wider allowance given. The front and the sides get 0.05.
        EXPECT_GE(bounds.min.z, -half.z - earsAndTails);
        EXPECT_LE(bounds.max.z, half.z + touching);
    }
}

TEST_F(CharacterBodyTest, FacesLookAlongTheCharactersForward) {
    // The turn matters: a face that ignored it would still look along world z, at right angles to
    // the forward direction, and the dot product below would come out near 0.
    Engine::GameObject& character = Scene::CreateCharacter(nullptr, "Character0", {3.0f, 0.0f, -60.0f}, 90.0f);
    const glm::vec3 forward = character.GetTransform().GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 root = character.GetTransform().GetPosition();
    for (const auto& body : character.FindChild("Geometry")->GetChildren()) {
        SCOPED_TRACE(body->GetName());
        Engine::GameObject* head = FindDescendant(*body, "Head");
        Engine::GameObject* eye = FindDescendant(*body, "EyeL");
        ASSERT_TRUE(head && eye);
        const glm::vec3 headToEye = eye->GetTransform().GetPosition() - head->GetTransform().GetPosition();
        // Forward has length 1, so the dot product is how far the eye lies ahead of the head's own
        // origin, in scene units.
        EXPECT_GT(glm::dot(headToEye, forward), 0.3f);
        // Eye height above the character's root, accepted from 1.7 to 2.7.
        EXPECT_NEAR(eye->GetTransform().GetPosition().y - root.y, 2.2f, 0.5f);
    }
}

// The table frees the body on a miss; until then it must stand still even with no table below.
TEST_F(CharacterBodyTest, StandsFrozenWhereItWasPut) {
    Engine::GameObject& character = Scene::CreateCharacter(nullptr, "Character0", {-15.8f, 0.0f, -65.0f}, 90.0f);
    auto* body = character.GetComponent<Engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(character.GetComponent<Engine::BoxCollider>(), nullptr);
    EXPECT_NEAR(body->GetMass(), 1.0f, 0.25f);
    // A whole second with nothing underneath, long enough for a body left free to fall well past
    // the tolerance.
    runtime.Advance(1.0f);
    EXPECT_NEAR(glm::length(character.GetTransform().GetPosition() - glm::vec3(-15.8f, 0.0f, -65.0f)), 0.0f, 1e-4f);

    // Lifting the constraints shows that they were what held the body: if it had stood still for
    // want of gravity, it would not drop now.
    body->SetConstraints(Engine::Constraints::None);
    runtime.Advance(0.5f);
    EXPECT_LT(character.GetTransform().GetPosition().y, -0.5f);
}

} // namespace
