// Textures decoded from their files on first use and kept on the GPU while they are drawn. A
// file that is missing or will not decode is logged once and reads as nothing; the caller then
// draws a plain quad in the tint colour.
//
// Frames are the runtime's. A texture looked up in this frame or the last is kept (its name
// stays good for the frame's draws, and a screen that needs more than the budget is not
// decoded afresh every frame). Older ones go once they have been unused for KeepFrames frames,
// or sooner, longest unused first, while the textures kept add up to more than the screen's
// budget (BudgetFor). A texture wanted again is decoded again. A software rasteriser keeps every texture in the
// process's memory: each stage's cards and each screen's panels would otherwise stay there for
// the rest of the session.
//
// An image is kept from the first mipmap level the screen (the runtime's screen size) can show:
// one that fits the screen, and no finer than the canvas's scale. The art is drawn for the
// 1080 x 1920 canvas, so in a window half that size its full-size level is never sampled where
// it is drawn at its own size, and a stage's cards take a quarter of the memory. When the screen
// grows, such a texture is decoded again with the levels the new size can show.
#pragma once

#include "engine/core/Result.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
struct Texture;
}

namespace Backends::detail {

struct GlTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
};

// An image made ready for the GPU: its colours premultiplied by alpha (so filtering and blending
// leave no dark fringes) and its mipmap chain built, without the first `skippedLevels` levels
// (the largest; each next level is half as wide and high). Width and height stay the image's,
// which texture coordinates are worked out from.
struct MippedImage {
    int width = 0;
    int height = 0;
    int skippedLevels = 0;
    std::vector<std::vector<unsigned char>> levels;
    // 4 (RGBA), or 1: coverage, uploaded as one channel and read as premultiplied white.
    int channels = 4;
};

// Needs no GL: the start-up screen's images are made ready on the set-up thread while the
// window opens.
MippedImage MipRgba(const unsigned char* rgba, int width, int height, int skipLevels = 0);
// The chain of a coverage mask (a label's text), kept as one channel: a quarter of the memory of
// white with the coverage as alpha, which it reads as.
MippedImage MipCoverage(const unsigned char* coverage, int width, int height);
// Decodes `file` for a screen of `screen` pixels (see the cache's note on levels); fails when it
// cannot be read. A PNG is read a row at a time, so a large one kept from a smaller level never
// passes through memory whole.
Engine::Result<MippedImage> DecodeForScreen(const std::string& file, glm::ivec2 screen);

// Uploads the chain, with trilinear filtering, clamped at the edges.
GlTexture Upload(const MippedImage& image);
// Decodes `file` for a screen of `screen` pixels as DecodeForScreen does, straight into a
// texture as Upload makes it: a PNG's rows go to the driver as they are made, so no level of it is
// ever held here. Sets `skippedLevels`; fails when it cannot be read.
Engine::Result<GlTexture> DecodeToTexture(const std::string& file, glm::ivec2 screen, int& skippedLevels);
GlTexture UploadRgba(const unsigned char* rgba, int width, int height, int skipLevels = 0);

class TextureCache {
public:
    // Five seconds at 30 frames a second: a screen left and come back to soon keeps its art.
    static constexpr std::uint64_t KeepFrames = 150;
    // About what a stage's screen draws on a screen the canvas's size (sixteen cards, the art
    // over them): past it, little more than what is on the screen stays. Kept levels shrink
    // with the screen, and the budget with them, but not below what a stage's dialogs take, so
    // that a panel that comes and goes within a stage is not read again each time.
    static constexpr std::size_t CanvasBudgetBytes = std::size_t{8} << 20;
    static constexpr std::size_t LeastBudgetBytes = std::size_t{4} << 20;
    static std::size_t BudgetFor(glm::ivec2 screen);

    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Null when the file is missing or unreadable.
    const GlTexture* Get(const Engine::Texture& texture);
    // An image of `file` made ready elsewhere, taken by its first Get when it was made for the
    // screen it is drawn on (else decoded again then).
    void Adopt(const std::string& file, MippedImage image);

    // Textures kept now, and their bytes with their mipmaps (as the driver holds them).
    std::size_t GetTextureCount() const;
    std::size_t GetBytes() const { return bytes; }
    // Decodes since the cache was made, first ones and those of freed textures alike.
    std::uint64_t GetDecodedCount() const { return decoded; }

private:
    struct Entry {
        // Empty for a file that could not be read: looked up again, it stays empty.
        std::optional<GlTexture> texture;
        // Largest levels left out for the screen it was decoded for.
        int skippedLevels = 0;
        std::size_t bytes = 0;
        std::uint64_t lastUsedFrame = 0;
        // Order of decoding, which breaks ties between the longest unused.
        std::uint64_t decodedAs = 0;
    };

    // Keeps `uploaded` as the texture of `file` (its levels from `entry.skippedLevels` on).
    const GlTexture* Keep(const std::string& file, Entry entry, GlTexture uploaded, std::uint64_t frame);
    // Frees what has gone unused too long, then what the budget has no room for.
    void Sweep(std::uint64_t frame);
    void Free(std::unordered_map<std::string, Entry>::iterator entry);

    std::unordered_map<std::string, Entry> entries;
    std::unordered_map<std::string, MippedImage> adopted;
    std::size_t bytes = 0;
    std::uint64_t decoded = 0;
    // The frame the last sweep ran in.
    std::optional<std::uint64_t> sweptFrame;
};

} // namespace Backends::detail
