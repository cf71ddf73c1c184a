#include "backends/gl/detail/TextureCache.h"

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

#include <stb_image.h>

#include <vector>

namespace Backends::detail {

GlTexture UploadRgba(const unsigned char* rgba, int width, int height) {
    std::vector<unsigned char> premultiplied(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
        const unsigned alpha = premultiplied[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            premultiplied[i + c] = static_cast<unsigned char>((premultiplied[i + c] * alpha + 127) / 255);
        }
    }
    GlTexture texture{0, width, height};
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, premultiplied.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Cards are seen at a slant across the table: trilinear keeps their faces from shimmering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

TextureCache::~TextureCache() {
    for (auto& [key, entry] : entries) {
        if (entry) {
            glDeleteTextures(1, &entry->id);
        }
    }
}

const GlTexture* TextureCache::Get(const Engine::Texture& texture) {
    const std::string& file = texture.file.empty() ? texture.path : texture.file;
    if (auto found = entries.find(file); found != entries.end()) {
        return found->second ? &*found->second : nullptr;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = file.empty() ? nullptr : stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = file.empty() ? "no file" : stbi_failure_reason();
        Engine::Log::Warning("texture could not be loaded, drawn plain: " + (file.empty() ? texture.path : file) +
                             " (" + (reason ? reason : "unknown") + ")");
        entries.emplace(file, std::nullopt);
        return nullptr;
    }
    const GlTexture uploaded = UploadRgba(pixels, width, height);
    stbi_image_free(pixels);
    return &*entries.emplace(file, uploaded).first->second;
}

} // namespace Backends::detail
