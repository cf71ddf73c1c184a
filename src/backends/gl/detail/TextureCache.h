// Textures decoded from their files on first use and kept on the GPU for the life of the
// renderer. A file that is missing or will not decode is logged once and reads as nothing; the
// caller then draws a plain quad in the tint colour.
#pragma once

#include <epoxy/gl.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace Engine {
struct Texture;
}

namespace Backends::detail {

struct GlTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

// Premultiplies the colours by alpha (so filtering and blending leave no dark fringes), builds
// mipmaps and clamps at the edges.
GlTexture UploadRgba(const unsigned char* rgba, int width, int height);

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null when the file is missing or unreadable.
    const GlTexture* Get(const Engine::Texture& texture);

private:
    std::unordered_map<std::string, std::optional<GlTexture>> entries;
};

} // namespace Backends::detail
