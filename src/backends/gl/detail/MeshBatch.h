// World draws gathered into world space on the CPU and drawn in as few calls as their looks
// allow. A software rasteriser spends tens of microseconds of state and set-up on every draw
// call, more than moving a few hundred vertices costs here, and the table's characters are
// many small meshes of one look.
//
// Does not: choose or set programs, textures or culling (the caller draws each run with its
// own state), or reorder anything: runs keep the order draws were added in.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

namespace Backends::detail {

// A mesh's own vertex, as uploaded once.
struct LitVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

// Attribute locations 0 to 3, as the lit and shadow programs read them.
struct WorldVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    // Premultiplied.
    glm::vec4 color;
};

// Vertices of one draw moved into world space: uv mapped into `uvRect` (low corner, high
// corner), normals turned as the surface is, and each triangle wound as an unmirrored mesh is,
// whatever the handedness of `model`.
void AppendInWorld(const std::vector<LitVertex>& vertices, const glm::mat4& model, glm::vec4 uvRect, glm::vec4 color,
                   std::vector<WorldVertex>& out);

class MeshBatch {
public:
    MeshBatch();
    ~MeshBatch();
    MeshBatch(const MeshBatch&) = delete;
    MeshBatch& operator=(const MeshBatch&) = delete;

    // `look` tells runs apart: a draw whose look equals the last one's joins its run.
    void Add(const std::vector<LitVertex>& vertices, const glm::mat4& model, glm::vec4 uvRect, glm::vec4 color,
             std::size_t look);
    bool IsEmpty() const { return vertices.empty(); }

    // `drawRun` has each run added drawn, in order, and the batch empties. `drawRun(look,
    // first, count)` sets the run's state and calls Draw.
    template <typename DrawRun>
    void Flush(DrawRun&& drawRun) {
        if (vertices.empty()) {
            return;
        }
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (const Run& run : runs) {
            drawRun(run.look, run.first, run.count);
        }
        glBindVertexArray(0);
        vertices.clear();
        runs.clear();
    }
    // In calls of at most MostVerticesPerCall, each uploaded into the one small store just
    // before it is drawn: a software rasteriser's vertex stage takes memory for each call in
    // proportion to its vertices (beyond a hundred kilobytes or so a mapping of its own,
    // faulted in afresh every call), and it reads a call's vertices while the call is made, so
    // the next one may write over them.
    void Draw(GLsizei first, GLsizei count) const;
    static constexpr GLsizei MostVerticesPerCall = 768;

private:
    struct Run {
        std::size_t look;
        GLsizei first;
        GLsizei count;
    };

    GLuint vao = 0;
    // MostVerticesPerCall vertices.
    GLuint vbo = 0;
    std::vector<WorldVertex> vertices;
    std::vector<Run> runs;
};

} // namespace Backends::detail
