/*
 * Generates the triangle lists for the six primitive shapes and keeps them in one table.
 * GetPrimitiveMesh fills that table on its first call by running Build for each shape, which picks
 * a generator. A generator computes corner points and feeds them to a MeshBuilder, whose Triangle
 * step fixes the winding, computes the flat normal and appends three unshared vertices; Take then
 * moves the result out. After that first call the table is read-only, and callers share references
 * into it.
 */
#include "engine/render/Render.h"

#include <glm/gtc/constants.hpp>

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace Engine {

namespace {

// Few sides on purpose: the table and its characters are meant to look faceted.
constexpr int RoundSides = 12;
// Steps from a pole to its equator, 30 degrees each; the count includes the equator ring but not
// the pole.
constexpr int CapsuleCapRings = 3;

// Collects triangles for one shape. Corners are not shared between faces, since each needs its own
// face's normal, so positions and normals grow in step and have equal length.
class MeshBuilder {
public:
    // Every shape but the plane is star-shaped around the origin, so a face whose normal
    // points inwards is simply turned around: the generators need not care about winding.
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, bool orientOutwards = true) {
        // The cross product's length is twice the triangle's area, so a near-zero value means the
        // corners coincide or lie on one line. Such a face has no usable normal, and dividing by
        // the length would give NaN, so it is dropped.
        glm::vec3 normal = glm::cross(b - a, c - a);
        const float length = glm::length(normal);
        if (length < 1e-9f) {
            return;
        }
        normal /= length;
        // The centroid serves as the outward direction, which holds for a shape around the origin.
        // Swapping two corners reverses the winding, so the normal must be negated with it to keep
        // matching cross(b - a, c - a).
        if (orientOutwards && glm::dot(normal, (a + b + c) / 3.0f) < 0.0f) {
            std::swap(b, c);
            normal = -normal;
        }
        for (const glm::vec3& corner : {a, b, c}) {
            mesh.positions.push_back(corner);
            mesh.normals.push_back(normal);
        }
    }

    // Corners must run around the perimeter, as the split follows the a-c diagonal. Each half gets
    // its own normal, so the four points should lie in one plane to shade as one face.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Moves the lists out and leaves the builder empty, so it is the last call on a builder.
    PrimitiveMesh Take() { return std::move(mesh); }

private:
    PrimitiveMesh mesh;
};

glm::vec3 Ring(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// Side 3 of 12 gives a quarter turn. Callers also ask for side + 1, so the last side ends at a
// full turn and closes the ring, up to float rounding.
float SideAngle(int side) {
    return glm::two_pi<float>() * static_cast<float>(side) / static_cast<float>(RoundSides);
}

PrimitiveMesh BuildCube() {
    MeshBuilder builder;
    const float h = 0.5f;
    // Two faces per axis, twelve triangles in all. The other two axes follow cyclically: axis 0
    // gives u = 1, v = 2, so the +X face starts at (0.5, -0.5, -0.5) and winds outwards. The same
    // order winds inwards for sign -1, and Triangle turns it.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<glm::vec3, 4> corners{};
            const std::array<glm::vec2, 4> offsets{{{-h, -h}, {h, -h}, {h, h}, {-h, h}}};
            for (int i = 0; i < 4; ++i) {
                corners[i][axis] = sign * h;
                corners[i][u] = offsets[i].x;
                corners[i][v] = offsets[i].y;
            }
            builder.Quad(corners[0], corners[1], corners[2], corners[3]);
        }
    }
    return builder.Take();
}

// An icosahedron split once: 80 faces, round enough and still visibly low-poly.
PrimitiveMesh BuildSphere() {
    // The golden ratio: with it the twelve points (0, ±1, ±t) and their cyclic shifts are the
    // corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<glm::vec3> vertices{{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0},
                                    {0, -1, t}, {0, 1, t},  {0, -1, -t}, {0, 1, -t},
                                    {t, 0, -1}, {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const std::vector<std::array<int, 3>> faces{
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Scaled before splitting, so that the original corners and the midpoints below both lie at
    // radius 0.5.
    for (glm::vec3& vertex : vertices) {
        vertex = glm::normalize(vertex) * 0.5f;
    }
    MeshBuilder builder;
    for (const auto& face : faces) {
        const glm::vec3 a = vertices[face[0]];
        const glm::vec3 b = vertices[face[1]];
        const glm::vec3 c = vertices[face[2]];
        // An edge's midpoint lies inside the sphere and is pushed out to its surface. The
        // neighbouring face computes the same sum for the shared edge, so no crack opens between
        // them.
        const glm::vec3 ab = glm::normalize(a + b) * 0.5f;
        const glm::vec3 bc = glm::normalize(b + c) * 0.5f;
        const glm::vec3 ca = glm::normalize(c + a) * 0.5f;
        builder.Triangle(a, ab, ca);
        builder.Triangle(b, bc, ab);
        builder.Triangle(c, ca, bc);
        builder.Triangle(ab, bc, ca);
    }
    return builder.Take();
}

// Cylinder and cone share the shape: a ring at the bottom and one at the top, the cone's of
// radius zero.
PrimitiveMesh BuildRoundPrism(float topRadius) {
    MeshBuilder builder;
    const glm::vec3 bottomCentre{0.0f, -0.5f, 0.0f};
    const glm::vec3 topCentre{0.0f, 0.5f, 0.0f};
    for (int side = 0; side < RoundSides; ++side) {
        const float a0 = SideAngle(side);
        const float a1 = SideAngle(side + 1);
        const glm::vec3 b0 = Ring(a0, 0.5f, -0.5f);
        const glm::vec3 b1 = Ring(a1, 0.5f, -0.5f);
        builder.Triangle(bottomCentre, b0, b1);
        // A zero top radius would collapse the top cap and half of each side quad, so the cone
        // uses one side triangle instead: 24 triangles in total against the cylinder's 48.
        if (topRadius > 0.0f) {
            const glm::vec3 t0 = Ring(a0, topRadius, 0.5f);
            const glm::vec3 t1 = Ring(a1, topRadius, 0.5f);
            builder.Quad(b0, b1, t1, t0);
            builder.Triangle(topCentre, t0, t1);
        } else {
            builder.Triangle(b0, b1, topCentre);
        }
    }
    return builder.Take();
}

PrimitiveMesh BuildCapsule() {
    const float radius = 0.25f;
    const float halfStraight = 0.5f - radius;
    // Rings from the bottom pole to the top pole: the lower cap, then the upper cap; the
    // band between the two equators is the straight part.
    std::vector<std::pair<float, float>> rings; // (radius, y)
    // Pole first: i = 0 gives radius 0 at y = -0.5, i = 1 gives 0.125 at about -0.467, and i = 3
    // gives 0.25 at -0.25.
    for (int i = 0; i <= CapsuleCapRings; ++i) {
        const float angle = glm::half_pi<float>() * static_cast<float>(i) / CapsuleCapRings;
        rings.emplace_back(std::sin(angle) * radius, -halfStraight - std::cos(angle) * radius);
    }
    // Counts down so that y keeps rising. Neighbouring entries must be neighbours on the surface,
    // because the loop below joins each ring to the next.
    for (int i = CapsuleCapRings; i >= 0; --i) {
        const float angle = glm::half_pi<float>() * static_cast<float>(i) / CapsuleCapRings;
        rings.emplace_back(std::sin(angle) * radius, halfStraight + std::cos(angle) * radius);
    }
    MeshBuilder builder;
    for (std::size_t ring = 0; ring + 1 < rings.size(); ++ring) {
        const auto [r0, y0] = rings[ring];
        const auto [r1, y1] = rings[ring + 1];
        for (int side = 0; side < RoundSides; ++side) {
            const float a0 = SideAngle(side);
            const float a1 = SideAngle(side + 1);
            // sin(0) is exactly 0, so the poles are recognised without a tolerance; there a side
            // needs one triangle instead of a quad.
            if (r0 <= 0.0f) {
                builder.Triangle({0.0f, y0, 0.0f}, Ring(a0, r1, y1), Ring(a1, r1, y1));
            } else if (r1 <= 0.0f) {
                builder.Triangle(Ring(a0, r0, y0), Ring(a1, r0, y0), {0.0f, y1, 0.0f});
            } else {
                builder.Quad(Ring(a0, r0, y0), Ring(a1, r0, y0), Ring(a1, r1, y1), Ring(a0, r1, y1));
            }
        }
    }
    return builder.Take();
}

PrimitiveMesh BuildPlane() {
    MeshBuilder builder;
    const glm::vec3 a{-0.5f, 0.0f, -0.5f};
    const glm::vec3 b{-0.5f, 0.0f, 0.5f};
    const glm::vec3 c{0.5f, 0.0f, 0.5f};
    const glm::vec3 d{0.5f, 0.0f, -0.5f};
    // cross(b - a, c - a) = +Y: wound to face up.
    builder.Triangle(a, b, c, false);
    // The plane passes through the origin, so the outward test has no direction to compare with;
    // the corner order alone decides which side faces up.
    builder.Triangle(a, c, d, false);
    return builder.Take();
}

PrimitiveMesh Build(PrimitiveShape shape) {
    switch (shape) {
    case PrimitiveShape::Cube:
        return BuildCube();
    case PrimitiveShape::Sphere:
        return BuildSphere();
    case PrimitiveShape::Cylinder:
        return BuildRoundPrism(0.5f);
    case PrimitiveShape::Cone:
        return BuildRoundPrism(0.0f);
    case PrimitiveShape::Capsule:
        return BuildCapsule();
    case PrimitiveShape::Plane:
        return BuildPlane();
    }
    // Reached for a value outside the enumerators; a shape without its own case would become a
    // cube.
    return BuildCube();
}

} // namespace

const PrimitiveMesh& GetPrimitiveMesh(PrimitiveShape shape) {
    // Built on first use and kept: the renderer uploads each once, tests read them.
    static const std::map<PrimitiveShape, PrimitiveMesh> meshes = [] {
        std::map<PrimitiveShape, PrimitiveMesh> built;
        // A new shape has to be listed here as well as in Build, or the lookup below throws
        // std::out_of_range for it.
        for (const PrimitiveShape each : {PrimitiveShape::Cube, PrimitiveShape::Sphere, PrimitiveShape::Cylinder,
                                          PrimitiveShape::Cone, PrimitiveShape::Capsule, PrimitiveShape::Plane}) {
            built.emplace(each, Build(each));
        }
        return built;
    }();
    return meshes.at(shape);
}

} // namespace Engine
