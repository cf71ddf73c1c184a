// Draws moved into world space for batching: what culling and lighting then rely on.
#include "backends/gl/detail/MeshBatch.h"
#include "engine/render/Render.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

namespace {

using Backends::detail::AppendInWorld;
using Backends::detail::LitVertex;
using Backends::detail::WorldVertex;

// Flattens the engine's cube into the vertex list AppendInWorld takes, read below as three
// consecutive vertices to a triangle. Positions and normals are paired by index, so both arrays
// must be equally long; uv stays zero because the facing test never reads it.
std::vector<LitVertex> CubeVertices() {
    const Engine::PrimitiveMesh& mesh = Engine::GetPrimitiveMesh(Engine::PrimitiveShape::Cube);
    std::vector<LitVertex> vertices;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        vertices.push_back({mesh.positions[i], mesh.normals[i], glm::vec2(0.0f)});
    }
    return vertices;
}

// A model matrix with a negative determinant reverses the winding of what it transforms: scaling
// by (-1, 1, 1) gives -1 and (0.8, -1.7, 1.2) gives -1.632, while (-1, -1, 1) gives +1 and is only
// a turn. The vertex order has to be swapped in the first two and left alone in the third.
TEST(MeshBatchTest, EveryTriangleStillFacesWhereItsNormalPointsMirroredOrNot) {
    struct Case {
        const char* name;
        glm::mat4 model;
    };
    const glm::mat4 one{1.0f};
    const Case cases[] = {
        {"as made", one},
        {"moved, turned and stretched", glm::scale(glm::rotate(glm::translate(one, {3.0f, -1.0f, 2.0f}), 0.7f,
                                                               glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f))),
                                                   {2.0f, 0.5f, 1.5f})},
        {"mirrored in x", glm::scale(one, {-1.0f, 1.0f, 1.0f})},
        {"mirrored in two axes (a turn)", glm::scale(one, {-1.0f, -1.0f, 1.0f})},
        {"mirrored, turned and stretched",
         glm::scale(glm::rotate(one, 1.1f, glm::vec3(0.0f, 1.0f, 0.0f)), {0.8f, -1.7f, 1.2f})},
    };
    const std::vector<LitVertex> cube = CubeVertices();
    for (const Case& c : cases) {
        std::vector<WorldVertex> out;
        AppendInWorld(cube, c.model, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), glm::vec4(1.0f), out);
        ASSERT_EQ(out.size(), cube.size()) << c.name;
        // The matrix's last column is where the model's origin lands, which is the solid's middle
        // only because the cube is modelled around its origin.
        const glm::vec3 centre{c.model[3]};
        for (std::size_t i = 0; i + 2 < out.size(); i += 3) {
            // The cross product points to the side from which the corners run counterclockwise;
            // its length is twice the triangle's area, so only the sign of the dot product below
            // counts.
            const glm::vec3 wound = glm::cross(out[i + 1].position - out[i].position, out[i + 2].position - out[i].position);
            const glm::vec3 middle = (out[i].position + out[i + 1].position + out[i + 2].position) / 3.0f;
            // Culling keeps the faces wound this way; lighting uses the normal: they must agree,
            // and on a closed solid both point away from its middle.
            EXPECT_GT(glm::dot(wound, out[i].normal), 0.0f) << c.name << ", triangle " << i / 3;
            EXPECT_GT(glm::dot(out[i].normal, middle - centre), 0.0f) << c.name << ", triangle " << i / 3;
        }
    }
}

TEST(MeshBatchTest, PositionsUvAndColourAreTheDrawsOwn) {
    const std::vector<LitVertex> quad{{{0, 0, 0}, {0, 0, -1}, {0, 0}},
                                      {{0, 1, 0}, {0, 0, -1}, {0, 1}},
                                      {{1, 1, 0}, {0, 0, -1}, {1, 1}}};
    // With one element already there, quad[i] is expected at out[i + 1].
    std::vector<WorldVertex> out(1);  // What came before stays.
    // Scale acts first, then translation: (1, 1, 0) becomes (2, 4, 0), then (12, 24, 30). The
    // determinant is positive, so the corners keep their order.
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), {10.0f, 20.0f, 30.0f}), {2.0f, 4.0f, 1.0f});
    AppendInWorld(quad, model, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f), glm::vec4(1.0f, 0.5f, 0.0f, 0.5f), out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[2].position, glm::vec3(10.0f, 24.0f, 30.0f));
    EXPECT_EQ(out[3].position, glm::vec3(12.0f, 24.0f, 30.0f));
    // Uv into the rect's low and high corners.
    EXPECT_EQ(out[1].uv, glm::vec2(0.25f, 0.5f));
    // The rect holds its low corner in xy and its high corner in zw, so uv (1, 1) lands on (0.75,
    // 1).
    EXPECT_EQ(out[3].uv, glm::vec2(0.75f, 1.0f));
    // Premultiplied, as blending wants it.
    EXPECT_EQ(out[1].color, glm::vec4(0.5f, 0.25f, 0.0f, 0.5f));
}

} // namespace
