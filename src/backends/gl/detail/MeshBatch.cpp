/*
 * Gathers meshes as world-space triangles on the CPU so that neighbours with the same look can
 * share a draw call. Add sends each mesh through AppendInWorld to the end of one vertex list and
 * records its range as a run, or lengthens the last run. Draw streams a range of that list through
 * a fixed-size GL buffer.
 */
#include "backends/gl/detail/MeshBatch.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <utility>

namespace Backends::detail {

void AppendInWorld(const std::vector<LitVertex>& vertices, const glm::mat4& model, glm::vec4 uvRect, glm::vec4 color,
                   std::vector<WorldVertex>& out) {
    const glm::mat3 linear{model};
    // Keeps normals perpendicular to their surface under uneven scale; their length may change.
    const glm::mat3 normalMatrix = glm::inverseTranspose(linear);
    const bool mirrored = glm::determinant(linear) < 0.0f;
    const glm::vec4 premultiplied{glm::vec3(color) * color.a, color.a};
    const glm::vec2 uvLow{uvRect.x, uvRect.y};
    const glm::vec2 uvHigh{uvRect.z, uvRect.w};
    const std::size_t first = out.size();
    for (const LitVertex& vertex : vertices) {
        out.push_back({glm::vec3(model * glm::vec4(vertex.position, 1.0f)), normalMatrix * vertex.normal,
                       glm::mix(uvLow, uvHigh, vertex.uv), premultiplied});
    }
    // A mirror turns the winding over; turning each triangle back keeps culling and facing
    // as they are for unmirrored meshes.
    if (mirrored) {
        // Starts at this mesh's first vertex, so triangles appended earlier keep their winding.
        for (std::size_t i = first; i + 2 < out.size(); i += 3) {
            std::swap(out[i + 1], out[i + 2]);
        }
    }
}

MeshBatch::MeshBatch() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Only reserves room; Draw fills it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(MostVerticesPerCall * sizeof(WorldVertex)), nullptr,
                 GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(WorldVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(WorldVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(WorldVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(WorldVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(WorldVertex, color)));
    glBindVertexArray(0);
}

MeshBatch::~MeshBatch() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

void MeshBatch::Add(const std::vector<LitVertex>& meshVertices, const glm::mat4& model, glm::vec4 uvRect,
                    glm::vec4 color, std::size_t look) {
    const auto first = static_cast<GLsizei>(vertices.size());
    AppendInWorld(meshVertices, model, uvRect, color, vertices);
    const auto count = static_cast<GLsizei>(vertices.size()) - first;
    // Only the last run is compared, so looks 1, 1, 2, 1 make three runs and the order of adding
    // is kept.
    if (!runs.empty() && runs.back().look == look) {
        runs.back().count += count;
    } else {
        runs.push_back({look, first, count});
    }
}

// Binds nothing itself: the caller must have both vao and vbo bound, since a vertex array does not
// carry the GL_ARRAY_BUFFER binding. Each part overwrites the buffer's start; GL's command order
// lets the draw before it still use its own vertices. Triangles stay whole across parts only if
// MostVerticesPerCall is a multiple of three.
void MeshBatch::Draw(GLsizei first, GLsizei count) const {
    for (GLsizei done = 0; done < count; done += MostVerticesPerCall) {
        const GLsizei part = std::min(MostVerticesPerCall, count - done);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(part * sizeof(WorldVertex)),
                        vertices.data() + first + done);
        glDrawArrays(GL_TRIANGLES, 0, part);
    }
}

} // namespace Backends::detail
