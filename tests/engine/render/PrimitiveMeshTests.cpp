/*
 * Checks the geometry that drawing starts from: the triangles of the primitive shapes and the
 * local rectangle of a sprite. The shapes come from a free function and are measured vertex by
 * vertex. The sprite test needs a runtime, because the renderer is a component on a scene object,
 * and it feeds one renderer a row of sprites.
 */
#include "engine/core/Runtime.h"
#include "engine/render/Render.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Engine::PrimitiveShape;

// The renderer culls by winding and lights by the stored normal: a face wound the wrong way
// vanishes, a normal pointing inwards goes dark. And scene layouts rely on the sizes.
TEST(PrimitiveMesh, ShapesFitTheUnitCubeWithOutwardFlatNormals) {
    struct Case {
        PrimitiveShape shape;
        const char* name;
        glm::vec3 extent; // the half size reached on each axis
    };
    const std::vector<Case> cases = {
        {PrimitiveShape::Cube, "cube", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Sphere, "sphere", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Cylinder, "cylinder", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Cone, "cone", {0.5f, 0.5f, 0.5f}},
        {PrimitiveShape::Capsule, "capsule", {0.25f, 0.5f, 0.25f}},
        {PrimitiveShape::Plane, "plane", {0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        const Engine::PrimitiveMesh& mesh = Engine::GetPrimitiveMesh(c.shape);
        // The mesh has no indices: three vertices in a row make a triangle, with normals in a
        // parallel list. These asserts keep the reads at i + 1 and i + 2 inside both lists.
        ASSERT_EQ(mesh.positions.size(), mesh.normals.size()) << c.name;
        ASSERT_FALSE(mesh.positions.empty()) << c.name;
        ASSERT_EQ(mesh.positions.size() % 3, 0u) << c.name;

        // Starts inside out, so the first vertex replaces both bounds.
        glm::vec3 low(1e9f);
        glm::vec3 high(-1e9f);
        for (std::size_t i = 0; i < mesh.positions.size(); i += 3) {
            const glm::vec3 a = mesh.positions[i];
            const glm::vec3 b = mesh.positions[i + 1];
            const glm::vec3 c3 = mesh.positions[i + 2];
            // The order of the corners gives the facing: (0,0,0), (0,0,1), (1,0,0) yields (0,1,0),
            // up. A triangle without area yields NaN, which fails the comparison below.
            const glm::vec3 wound = glm::normalize(glm::cross(b - a, c3 - a));
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(glm::dot(mesh.normals[i + k], wound), 1.0f, 1e-4f) << c.name << " triangle " << i / 3;
                low = glm::min(low, mesh.positions[i + k]);
                high = glm::max(high, mesh.positions[i + k]);
            }
            const glm::vec3 centroid = (a + b + c3) / 3.0f;
            // The plane passes through the origin, so its normal is at right angles to every
            // centroid and the test used for the solids would always give 0.
            if (c.shape == PrimitiveShape::Plane) {
                EXPECT_EQ(wound, glm::vec3(0.0f, 1.0f, 0.0f)) << "a plane faces up";
            } else {
                // Works because these solids are convex around the origin: the way from the origin
                // to a face's centre leads outwards.
                EXPECT_GT(glm::dot(wound, centroid), 0.0f) << c.name << " triangle " << i / 3 << " faces inwards";
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            // Round shapes touch their extent at some vertex, flat-sided ones at most on it.
            EXPECT_NEAR(high[axis], c.extent[axis], 0.02f) << c.name << " axis " << axis;
            EXPECT_NEAR(low[axis], -c.extent[axis], 0.02f) << c.name << " axis " << axis;
            // The slack of 0.02 lets a faceted shape fall a little short, but it may not stick
            // out.
            EXPECT_LE(high[axis], c.extent[axis] + 1e-5f) << c.name << " axis " << axis;
        }
    }
}

TEST(SpriteRendererRect, WorldSizeIsPixelsOverPixelsPerUnitAroundThePivot) {
    struct Case {
        glm::vec4 rect;
        glm::vec2 pivot;
        float pixelsPerUnit;
        std::optional<glm::vec4> expected;
    };
    // Expected values are left, bottom, width, height. In the first case 240 / 100 = 2.4 wide, and
    // a centred pivot puts the left edge at -1.2. The second case's offset of 64, 32 only says
    // where the texture is cut and must not move the result. Zero pixels per unit gives no
    // rectangle instead of a division by zero.
    const std::vector<Case> cases = {
        {{0, 0, 240, 336}, {0.5f, 0.5f}, 100.0f, glm::vec4(-1.2f, -1.68f, 2.4f, 3.36f)},
        {{64, 32, 100, 50}, {0.0f, 0.0f}, 50.0f, glm::vec4(0.0f, 0.0f, 2.0f, 1.0f)},
        {{0, 0, 100, 50}, {1.0f, 1.0f}, 50.0f, glm::vec4(-2.0f, -1.0f, 2.0f, 1.0f)},
        {{0, 0, 100, 50}, {0.5f, 0.5f}, 0.0f, std::nullopt},
    };
    Engine::Runtime runtime({.seed = 42});
    auto& renderer = runtime.GetScene().CreateObject("Card").AddComponent<Engine::SpriteRenderer>();
    EXPECT_FALSE(renderer.GetLocalRect()) << "no sprite, nothing to draw";
    for (const Case& c : cases) {
        Engine::Sprite sprite;
        sprite.rect = c.rect;
        sprite.pivot = c.pivot;
        sprite.pixelsPerUnit = c.pixelsPerUnit;
        renderer.SetSprite(sprite);
        const std::optional<glm::vec4> rect = renderer.GetLocalRect();
        // Stops before an empty optional could be read below.
        ASSERT_EQ(rect.has_value(), c.expected.has_value());
        if (rect) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR((*rect)[i], (*c.expected)[i], 1e-5f) << i;
            }
        }
    }
}

} // namespace
