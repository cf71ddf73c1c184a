#include "backends/gl/detail/TextureCache.h"

#include "backends/gl/detail/PngRows.h"

#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UI.h"

#include <stb_image.h>

#include "engine/core/Runtime.h"
#include "engine/device/Device.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Backends::detail {

namespace {

// The next mipmap level made one row at a time: each texel the mean of the source texels it
// covers (two by two, or three along an odd side's last texel), channel by channel. Rows of a
// level go in in order; each row of the next level comes out as soon as the rows it covers are
// in. Premultiplied colours average without fringes.
class RowHalver {
public:
    RowHalver(int width, int height, int channels = 4)
        : width(width), height(height), channels(static_cast<std::size_t>(channels)), outWidth(std::max(width / 2, 1)),
          outHeight(std::max(height / 2, 1)), sums(static_cast<std::size_t>(outWidth) * this->channels),
          out(static_cast<std::size_t>(outWidth) * this->channels) {}

    int GetOutWidth() const { return outWidth; }
    int GetOutHeight() const { return outHeight; }

    // The finished row of the next level, or null while it waits for more rows.
    const unsigned char* Add(const unsigned char* row) {
        const int y0 = outRow * height / outHeight;
        const int y1 = std::max((outRow + 1) * height / outHeight, y0 + 1);
        for (int x = 0; x < outWidth; ++x) {
            const auto [x0, x1] = Columns(x);
            const unsigned char* texel = row + static_cast<std::size_t>(x0) * channels;
            unsigned* sum = sums.data() + static_cast<std::size_t>(x) * channels;
            for (int sx = x0; sx < x1; ++sx, texel += channels) {
                for (std::size_t c = 0; c < channels; ++c) {
                    sum[c] += texel[c];
                }
            }
        }
        if (++rowsIn < y1) {
            return nullptr;
        }
        for (int x = 0; x < outWidth; ++x) {
            const auto [x0, x1] = Columns(x);
            const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t at = static_cast<std::size_t>(x) * channels + c;
                out[at] = static_cast<unsigned char>((sums[at] + count / 2) / count);
                sums[at] = 0;
            }
        }
        ++outRow;
        return out.data();
    }

private:
    std::pair<int, int> Columns(int x) const {
        const int x0 = x * width / outWidth;
        return {x0, std::max((x + 1) * width / outWidth, x0 + 1)};
    }

    int width;
    int height;
    std::size_t channels;
    int outWidth;
    int outHeight;
    int rowsIn = 0;
    int outRow = 0;
    std::vector<unsigned> sums;
    std::vector<unsigned char> out;
};

void Premultiply(unsigned char* rgba, std::size_t texels) {
    for (std::size_t i = 0; i < texels * 4; i += 4) {
        const unsigned alpha = rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * alpha + 127) / 255);
        }
    }
}

// The runtime's frame; 0 without one (a texture then stays until the budget needs its room).
std::uint64_t CurrentFrame() {
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    return runtime ? runtime->GetTime().GetFrameCount() : 0;
}

// A full mipmap chain adds a third to its largest level.
std::size_t BytesOf(int width, int height, int skippedLevels) {
    const std::size_t largest = static_cast<std::size_t>(std::max(width >> skippedLevels, 1)) *
                                static_cast<std::size_t>(std::max(height >> skippedLevels, 1));
    return largest * 4 * 4 / 3;
}

glm::ivec2 CurrentScreen() {
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    return runtime ? runtime->GetDevice().GetScreenSize() : glm::ivec2(0);
}

// Levels of an image's chain that this screen never samples where the image is drawn at its own
// size (none for a screen of unknown size): those larger than the screen on either side, and
// those finer than the canvas's scale shows. The art is drawn for the 1080 x 1920 canvas, and
// cards on the table are seen at about their canvas size too, so in a window half that size a
// level of half the size carries every texel the screen shows.
float CanvasScale(glm::ivec2 screen) {
    return std::min(static_cast<float>(screen.x) / Engine::UI::Canvas::ReferenceSize.x,
                    static_cast<float>(screen.y) / Engine::UI::Canvas::ReferenceSize.y);
}

int LevelsBeyond(int width, int height, glm::ivec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) {
        return 0;
    }
    const float scale = CanvasScale(screen);
    int levels = 0;
    const auto canGoDown = [&] { return (width >> levels) > 1 || (height >> levels) > 1; };
    while (canGoDown() && ((width >> levels) > screen.x || (height >> levels) > screen.y)) {
        ++levels;
    }
    while (canGoDown() && static_cast<float>(2 << levels) * scale <= 1.0f) {
        ++levels;
    }
    return levels;
}

// Where the rows of a chain go as they are made: `level` counts from the first level kept (0),
// and a level's rows come in order.
using RowSink = std::function<void(int level, int levelWidth, int levelHeight, const unsigned char* row)>;

// The chain of an image whose rows `nextRow` gives in order (false: none can be had), from
// level `skipLevels` down to one texel, each row handed to `sink` as soon as it is made. RGBA
// rows are premultiplied as they come; every row passes down through the levels at once, so no
// level is ever held whole. False when a row is missing.
bool ChainRows(int width, int height, int skipLevels, int channels, const std::function<bool(unsigned char*)>& nextRow,
               const RowSink& sink) {
    std::vector<RowHalver> skipped;
    int levelWidth = width;
    int levelHeight = height;
    for (int level = 0; level < skipLevels && (levelWidth > 1 || levelHeight > 1); ++level) {
        skipped.emplace_back(levelWidth, levelHeight, channels);
        levelWidth = skipped.back().GetOutWidth();
        levelHeight = skipped.back().GetOutHeight();
    }
    // Mipmaps made here rather than by glGenerateMipmap: a software rasteriser compiles a
    // drawing program for that on first use, which held up the first frame by a tenth of a second.
    struct Level {
        int width;
        int height;
        std::optional<RowHalver> toNext;
    };
    std::vector<Level> kept;
    for (;;) {
        const bool last = levelWidth == 1 && levelHeight == 1;
        kept.push_back({levelWidth, levelHeight, std::nullopt});
        if (last) {
            break;
        }
        kept.back().toNext.emplace(levelWidth, levelHeight, channels);
        levelWidth = kept.back().toNext->GetOutWidth();
        levelHeight = kept.back().toNext->GetOutHeight();
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    for (int y = 0; y < height; ++y) {
        if (!nextRow(row.data())) {
            return false;
        }
        if (channels == 4) {
            Premultiply(row.data(), static_cast<std::size_t>(width));
        }
        const unsigned char* made = row.data();
        for (RowHalver& halver : skipped) {
            if (!(made = halver.Add(made))) {
                break;
            }
        }
        for (std::size_t level = 0; made && level < kept.size(); ++level) {
            sink(static_cast<int>(level), kept[level].width, kept[level].height, made);
            made = kept[level].toNext ? kept[level].toNext->Add(made) : nullptr;
        }
    }
    return true;
}

// The chain held in memory (see ChainRows); empty when a row is missing.
MippedImage MipRows(int width, int height, int skipLevels, int channels,
                    const std::function<bool(unsigned char*)>& nextRow) {
    MippedImage image{width, height, skipLevels, {}, channels};
    const bool whole = ChainRows(width, height, skipLevels, channels, nextRow,
                                 [&](int level, int levelWidth, int levelHeight, const unsigned char* row) {
                                     if (static_cast<std::size_t>(level) == image.levels.size()) {
                                         image.levels.emplace_back().reserve(static_cast<std::size_t>(levelWidth) *
                                                                             static_cast<std::size_t>(levelHeight) *
                                                                             static_cast<std::size_t>(channels));
                                     }
                                     image.levels[static_cast<std::size_t>(level)].insert(
                                         image.levels[static_cast<std::size_t>(level)].end(), row,
                                         row + static_cast<std::size_t>(levelWidth) * static_cast<std::size_t>(channels));
                                 });
    return whole ? image : MippedImage{};
}

// Rows from memory, `rowBytes` at a time.
std::function<bool(unsigned char*)> RowsOf(const unsigned char* pixels, std::size_t rowBytes) {
    return [next = pixels, rowBytes](unsigned char* row) mutable {
        std::copy(next, next + rowBytes, row);
        next += rowBytes;
        return true;
    };
}

// A texture with every level of its chain allocated (from `skippedLevels` on), its sampling set.
GlTexture AllocateChain(int width, int height, int skippedLevels, int channels) {
    GlTexture texture{0, width, height};
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    const bool coverage = channels == 1;
    int levelWidth = std::max(width >> skippedLevels, 1);
    int levelHeight = std::max(height >> skippedLevels, 1);
    GLint levels = 0;
    for (;; ++levels) {
        glTexImage2D(GL_TEXTURE_2D, levels, coverage ? GL_R8 : GL_RGBA8, levelWidth, levelHeight, 0,
                     coverage ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (levelWidth == 1 && levelHeight == 1) {
            break;
        }
        levelWidth = std::max(levelWidth / 2, 1);
        levelHeight = std::max(levelHeight / 2, 1);
    }
    if (coverage) {
        // Read as premultiplied white: the coverage in every channel.
        for (const GLenum channel : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A}) {
            glTexParameteri(GL_TEXTURE_2D, channel, GL_RED);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
    // Cards are seen at a slant across the table: trilinear keeps their faces from shimmering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Rows of the bound texture's levels written as they come, a band of them at a time (one call
// each would cost the driver's set-up per row).
class BandWriter {
public:
    explicit BandWriter(int channels) : channels(channels) {}

    void Add(int level, int levelWidth, int levelHeight, const unsigned char* row) {
        if (static_cast<std::size_t>(level) == bands.size()) {
            bands.push_back({});
        }
        Band& band = bands[static_cast<std::size_t>(level)];
        const std::size_t rowBytes = static_cast<std::size_t>(levelWidth) * static_cast<std::size_t>(channels);
        band.rows.insert(band.rows.end(), row, row + rowBytes);
        ++band.count;
        if (band.rows.size() >= BandBytes || band.firstRow + band.count == levelHeight) {
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, band.firstRow, levelWidth, band.count, channels == 1 ? GL_RED : GL_RGBA,
                            GL_UNSIGNED_BYTE, band.rows.data());
            band.firstRow += band.count;
            band.count = 0;
            band.rows.clear();
        }
    }

private:
    static constexpr std::size_t BandBytes = std::size_t{32} << 10;
    struct Band {
        int firstRow = 0;
        int count = 0;
        std::vector<unsigned char> rows;
    };
    int channels;
    std::vector<Band> bands;
};

} // namespace

MippedImage MipCoverage(const unsigned char* coverage, int width, int height) {
    return MipRows(width, height, 0, 1, RowsOf(coverage, static_cast<std::size_t>(width)));
}

MippedImage MipRgba(const unsigned char* rgba, int width, int height, int skipLevels) {
    return MipRows(width, height, skipLevels, 4, RowsOf(rgba, static_cast<std::size_t>(width) * 4));
}

Engine::Result<MippedImage> DecodeForScreen(const std::string& file, glm::ivec2 screen) {
    if (file.empty()) {
        return Engine::Result<MippedImage>::Failure("no file");
    }
    if (const Engine::Result<std::unique_ptr<PngRows>> opened = PngRows::Open(file); opened.IsOk()) {
        PngRows* rows = opened.Value().get();
        const int width = rows->GetWidth();
        const int height = rows->GetHeight();
        MippedImage image = MipRows(width, height, LevelsBeyond(width, height, screen), 4,
                                    [&](unsigned char* row) { return rows->Next(row); });
        if (image.levels.empty()) {
            return Engine::Result<MippedImage>::Failure(rows->GetError());
        }
        return image;
    }
    // Other formats, and PNGs that cannot be read in row order, are read whole.
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return Engine::Result<MippedImage>::Failure(reason ? reason : "unknown");
    }
    MippedImage image = MipRgba(pixels, width, height, LevelsBeyond(width, height, screen));
    stbi_image_free(pixels);
    return image;
}

GlTexture Upload(const MippedImage& image) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GlTexture texture = AllocateChain(image.width, image.height, image.skippedLevels, image.channels);
    int levelWidth = std::max(image.width >> image.skippedLevels, 1);
    int levelHeight = std::max(image.height >> image.skippedLevels, 1);
    for (std::size_t index = 0; index < image.levels.size(); ++index) {
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), 0, 0, levelWidth, levelHeight,
                        image.channels == 1 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, image.levels[index].data());
        levelWidth = std::max(levelWidth / 2, 1);
        levelHeight = std::max(levelHeight / 2, 1);
    }
    return texture;
}

Engine::Result<GlTexture> DecodeToTexture(const std::string& file, glm::ivec2 screen, int& skippedLevels) {
    if (const Engine::Result<std::unique_ptr<PngRows>> opened = PngRows::Open(file); !file.empty() && opened.IsOk()) {
        PngRows* rows = opened.Value().get();
        const int width = rows->GetWidth();
        const int height = rows->GetHeight();
        skippedLevels = LevelsBeyond(width, height, screen);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GlTexture texture = AllocateChain(width, height, skippedLevels, 4);
        BandWriter writer(4);
        const bool whole = ChainRows(width, height, skippedLevels, 4, [&](unsigned char* row) { return rows->Next(row); },
                                     [&](int level, int levelWidth, int levelHeight, const unsigned char* row) {
                                         writer.Add(level, levelWidth, levelHeight, row);
                                     });
        if (!whole) {
            glDeleteTextures(1, &texture.id);
            return Engine::Result<GlTexture>::Failure(rows->GetError());
        }
        return texture;
    }
    const Engine::Result<MippedImage> image = DecodeForScreen(file, screen);
    if (!image.IsOk()) {
        return Engine::Result<GlTexture>::Failure(image.Error());
    }
    skippedLevels = image.Value().skippedLevels;
    return Upload(image.Value());
}

GlTexture UploadRgba(const unsigned char* rgba, int width, int height, int skipLevels) {
    return Upload(MipRgba(rgba, width, height, skipLevels));
}

void TextureCache::Adopt(const std::string& file, MippedImage image) {
    if (!image.levels.empty() && !entries.contains(file)) {
        adopted.insert_or_assign(file, std::move(image));
    }
}

TextureCache::~TextureCache() {
    for (auto& [key, entry] : entries) {
        if (entry.texture) {
            glDeleteTextures(1, &entry.texture->id);
        }
    }
}

std::size_t TextureCache::GetTextureCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.second.texture.has_value(); }));
}

std::size_t TextureCache::BudgetFor(glm::ivec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) {
        return CanvasBudgetBytes;
    }
    const float scale = std::min(CanvasScale(screen), 1.0f);
    const auto scaled = static_cast<std::size_t>(static_cast<float>(CanvasBudgetBytes) * scale * scale);
    return std::max(scaled, LeastBudgetBytes);
}

const GlTexture* TextureCache::Get(const Engine::Texture& texture) {
    const std::uint64_t frame = CurrentFrame();
    if (sweptFrame != frame) {
        Sweep(frame);
    }
    const std::string& file = texture.file.empty() ? texture.path : texture.file;
    const glm::ivec2 screen = CurrentScreen();
    if (auto found = entries.find(file); found != entries.end()) {
        Entry& entry = found->second;
        const bool screenGrew = entry.texture && entry.skippedLevels > 0 &&
                                LevelsBeyond(entry.texture->width, entry.texture->height, screen) < entry.skippedLevels;
        if (!screenGrew) {
            entry.lastUsedFrame = frame;
            return entry.texture ? &*entry.texture : nullptr;
        }
        Free(found);
    }
    Entry entry;
    entry.lastUsedFrame = frame;
    if (const auto ready = adopted.find(file); ready != adopted.end()) {
        MippedImage image = std::move(ready->second);
        adopted.erase(ready);
        if (image.skippedLevels == LevelsBeyond(image.width, image.height, screen)) {
            entry.skippedLevels = image.skippedLevels;
            return Keep(file, std::move(entry), Upload(image), frame);
        }
    }
    // Straight into the texture, row by row: the driver's copy is the only one.
    Engine::Result<GlTexture> decoded = DecodeToTexture(file, screen, entry.skippedLevels);
    if (!decoded.IsOk()) {
        Engine::Log::Warning("texture could not be loaded, drawn plain: " + (file.empty() ? texture.path : file) +
                             " (" + decoded.Error() + ")");
        entries.emplace(file, std::move(entry));
        return nullptr;
    }
    return Keep(file, std::move(entry), decoded.Value(), frame);
}

const GlTexture* TextureCache::Keep(const std::string& file, Entry entry, GlTexture uploaded, std::uint64_t frame) {
    entry.texture = uploaded;
    entry.bytes = BytesOf(uploaded.width, uploaded.height, entry.skippedLevels);
    entry.decodedAs = decoded++;
    bytes += entry.bytes;
    const GlTexture* kept = &*entries.emplace(file, std::move(entry)).first->second.texture;
    if (bytes > BudgetFor(CurrentScreen())) {
        Sweep(frame);
    }
    return kept;
}

void TextureCache::Free(std::unordered_map<std::string, Entry>::iterator entry) {
    glDeleteTextures(1, &entry->second.texture->id);
    bytes -= entry->second.bytes;
    entries.erase(entry);
}

void TextureCache::Sweep(std::uint64_t frame) {
    sweptFrame = frame;
    // Adopted images are for the first frames; one not taken by then is not wanted.
    if (frame > 2) {
        adopted.clear();
    }
    std::vector<std::unordered_map<std::string, Entry>::iterator> unused;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->second.texture && entry->second.lastUsedFrame + 1 < frame) {
            unused.push_back(entry);
        }
    }
    std::sort(unused.begin(), unused.end(), [](const auto& a, const auto& b) {
        return a->second.lastUsedFrame != b->second.lastUsedFrame ? a->second.lastUsedFrame < b->second.lastUsedFrame
                                                                  : a->second.decodedAs < b->second.decodedAs;
    });
    const std::size_t budget = BudgetFor(CurrentScreen());
    for (const auto& entry : unused) {
        if (bytes <= budget && frame - entry->second.lastUsedFrame < KeepFrames) {
            break;
        }
        Free(entry);
    }
}

} // namespace Backends::detail
