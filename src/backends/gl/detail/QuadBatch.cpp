/*
 * Collects quads as world-space triangles in one vertex list, beside a list of runs that share a
 * texture and disc setting. Add extends the last run or starts another; Flush uploads the whole
 * list once, issues one draw per run and empties both lists. The caller binds the quad program
 * before Flush, which sets only the texture and the disc uniform.
 */
#include "backends/gl/detail/QuadBatch.h"

#include <cstddef>

namespace Backends::detail {

QuadBatch::QuadBatch() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array records these offsets together with the buffer bound now; locations 0, 1
    // and 2 are those QuadShader declares.
    const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    glBindVertexArray(0);
}

QuadBatch::~QuadBatch() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

void QuadBatch::Add(const std::array<glm::vec3, 4>& corners, const std::array<glm::vec2, 4>& uv, glm::vec4 color,
                    GLuint texture, bool softDisc) {
    // Straight (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
    const glm::vec4 premultiplied{glm::vec3(color) * color.a, color.a};
    const auto first = static_cast<GLsizei>(vertices.size());
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    for (const int corner : {0, 1, 2, 0, 2, 3}) {
        vertices.push_back({corners[static_cast<std::size_t>(corner)], uv[static_cast<std::size_t>(corner)], premultiplied});
    }
    // Only the last run is compared, which keeps the drawing order: textures A, B, A make three
    // runs.
    if (!runs.empty() && runs.back().texture == texture && runs.back().softDisc == softDisc) {
        runs.back().count += 6;
    } else {
        runs.push_back({texture, softDisc, first, 6});
    }
}

void QuadBatch::Flush(GLint softDiscUniform) {
    if (vertices.empty()) {
        return;
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // A fresh store every frame: the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const Run& run : runs) {
        glBindTexture(GL_TEXTURE_2D, run.texture);
        glUniform1i(softDiscUniform, run.softDisc ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
    }
    glBindVertexArray(0);
    vertices.clear();
    runs.clear();
}

} // namespace Backends::detail
