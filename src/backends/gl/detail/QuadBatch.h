// Quads gathered on the CPU and drawn in as few calls as their textures allow: the particles
// and the UI, whose quads change every frame anyway.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace Backends::detail {

struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    // Premultiplied.
    glm::vec4 color;
};

class QuadBatch {
public:
    QuadBatch();
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Corners in order around the quad; uv likewise; colour straight (premultiplied here).
    void Add(const std::array<glm::vec3, 4>& corners, const std::array<glm::vec2, 4>& uv, glm::vec4 color,
             GLuint texture, bool softDisc);
    bool IsEmpty() const { return vertices.empty(); }

    // Draws everything added, in order, with the bound quad program, then empties the batch.
    void Flush(GLint softDiscUniform);

private:
    struct Run {
        GLuint texture;
        bool softDisc;
        GLsizei first;
        GLsizei count;
    };

    GLuint vao = 0;
    GLuint vbo = 0;
    std::vector<QuadVertex> vertices;
    std::vector<Run> runs;
};

} // namespace Backends::detail
