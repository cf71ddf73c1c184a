// The renderer's texture cache in a real GL context (under X when there is a display, else
// SDL's offscreen driver; skipped when neither gives one): what a frame looked up stays until
// the frame is over, whatever the budget; what has gone unused is freed, longest unused first,
// and decoded again when it is wanted back; a missing file is reported once; an image larger
// than the screen starts at the level that fits it, and is decoded again when the screen grows.
#include "backends/gl/detail/TextureCache.h"
#include "backends/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "support/HiddenWindow.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Backends::detail::GlTexture;
using Backends::detail::TextureCache;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Backends::SdlPlatform::Open(TestSupport::HiddenWindow({64, 64}));
        if (!opened) {
            GTEST_SKIP() << "no GL context here: " << opened.Error();
        }
        platform = std::move(opened.Value());
        folder = fs::temp_directory_path() / ("oddcard-textures-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }

    void TearDown() override {
        cache.reset();
        platform.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A PNG of one colour.
    Engine::Texture Image(const std::string& name, int width, int height, unsigned char shade) {
        const std::string file = (folder / (name + ".png")).string();
        const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, shade);
        EXPECT_NE(stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4), 0);
        return Engine::Texture{name, file, width, height};
    }

    static Backends::detail::MippedImage Decoded(const std::string& file, glm::ivec2 screen) {
        Engine::Result<Backends::detail::MippedImage> image = Backends::detail::DecodeForScreen(file, screen);
        EXPECT_EQ(image.Error(), "");
        return image.IsOk() ? std::move(image).Value() : Backends::detail::MippedImage{};
    }

    Engine::Texture Square(const std::string& name, int side, unsigned char shade) {
        return Image(name, side, side, shade);
    }

    void NextFrame() { runtime.Step(1.0f / 30.0f); }

    Engine::Runtime runtime{{.seed = 1}};
    std::unique_ptr<Backends::SdlPlatform> platform;
    std::unique_ptr<TextureCache> cache = std::make_unique<TextureCache>();
    fs::path folder;
};

// The size of a texture's largest level as GL holds it.
glm::ivec2 StoredSize(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    return {width, height};
}

// Bytes of a square texture with its mipmaps, as the cache counts them.
std::size_t BytesOfSquare(int side) {
    return static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4 * 4 / 3;
}

// On a screen the canvas's size and in a window half that size (whose budget is smaller, and
// whose textures are kept a level down): three large squares and a small one fit in the budget;
// four large ones do not.
TEST_F(TextureCacheTest, OverTheBudgetWhatWentUnusedLongestGoesAndWhatIsDrawnStays) {
    struct Case {
        glm::ivec2 screen;
        int side;
        int stored;
    };
    const Case cases[] = {
        {{1080, 1920}, 680, 680},
        {{540, 960}, 960, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        cache = std::make_unique<TextureCache>();
        runtime.GetDevice().SetScreenSize(c.screen);
        const std::size_t budget = TextureCache::BudgetFor(c.screen);
        ASSERT_LT(3 * BytesOfSquare(c.stored) + BytesOfSquare(16), budget);
        ASSERT_GT(4 * BytesOfSquare(c.stored), budget);
        const std::string prefix = "large" + std::to_string(c.screen.x) + "-";
        std::vector<Engine::Texture> squares;
        for (int i = 0; i < 4; ++i) {
            squares.push_back(Square(prefix + std::to_string(i), c.side, static_cast<unsigned char>(40 * i)));
        }
        // A screen that needs more than the budget keeps all of it, frame after frame, and is
        // decoded once.
        std::vector<GLuint> names;
        for (int frame = 0; frame < 5; ++frame) {
            names.clear();
            for (const Engine::Texture& square : squares) {
                const GlTexture* texture = cache->Get(square);
                ASSERT_NE(texture, nullptr);
                EXPECT_EQ(texture->width, c.side);
                names.push_back(texture->id);
            }
            NextFrame();
        }
        EXPECT_EQ(StoredSize(names[0]), glm::ivec2(c.stored));
        EXPECT_EQ(cache->GetDecodedCount(), 4u);
        EXPECT_EQ(cache->GetTextureCount(), 4u);

        // The next screen draws the last square and a small newcomer. What the last frame drew
        // is kept a frame longer; then the squares unused since are freed, first decoded first,
        // until the rest fits.
        const Engine::Texture small = Square(prefix + "small", 16, 200);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(cache->GetTextureCount(), frame == 0 ? 4u : 5u);
            ASSERT_NE(cache->Get(squares[3]), nullptr);
            ASSERT_NE(cache->Get(small), nullptr);
            NextFrame();
        }
        ASSERT_NE(cache->Get(squares[3]), nullptr);
        EXPECT_LE(cache->GetBytes(), budget);
        EXPECT_FALSE(glIsTexture(names[0]));
        EXPECT_TRUE(glIsTexture(names[1]));
        EXPECT_TRUE(glIsTexture(names[2]));
        EXPECT_TRUE(glIsTexture(names[3]));

        // Wanted back, the freed one is decoded again; the next longest unused makes room for it.
        const GlTexture* back = cache->Get(squares[0]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->width, c.side);
        EXPECT_EQ(cache->GetDecodedCount(), 6u);
        EXPECT_LE(cache->GetBytes(), budget);
        EXPECT_FALSE(glIsTexture(names[1]));
        EXPECT_TRUE(glIsTexture(names[2]));
    }
}

TEST_F(TextureCacheTest, TexturesUnusedForKeepFramesAreFreedAndComeBack) {
    const Engine::Texture kept = Square("kept", 32, 10);
    const Engine::Texture left = Square("left", 32, 90);
    ASSERT_NE(cache->Get(kept), nullptr);
    const GLuint leftName = cache->Get(left)->id;
    for (std::uint64_t frame = 1; frame < TextureCache::KeepFrames; ++frame) {
        NextFrame();
        ASSERT_NE(cache->Get(kept), nullptr);
    }
    // Unused for one frame fewer than KeepFrames: still there.
    EXPECT_EQ(cache->GetTextureCount(), 2u);
    EXPECT_TRUE(glIsTexture(leftName));
    NextFrame();
    ASSERT_NE(cache->Get(kept), nullptr);
    EXPECT_EQ(cache->GetTextureCount(), 1u);
    EXPECT_EQ(cache->GetBytes(), BytesOfSquare(32));
    EXPECT_FALSE(glIsTexture(leftName));

    ASSERT_NE(cache->Get(left), nullptr);
    EXPECT_EQ(cache->GetTextureCount(), 2u);
    EXPECT_EQ(cache->GetDecodedCount(), 3u);
}

TEST_F(TextureCacheTest, AMissingFileIsReportedOnceAcrossSweeps) {
    Engine::Log::Capture log;
    const Engine::Texture missing{"gone", (folder / "gone.png").string(), 0, 0};
    EXPECT_EQ(cache->Get(missing), nullptr);
    for (std::uint64_t frame = 0; frame <= TextureCache::KeepFrames; ++frame) {
        NextFrame();
        EXPECT_EQ(cache->Get(missing), nullptr);
    }
    int reports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        reports += entry.text.find("gone.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(cache->GetTextureCount(), 0u);
}


TEST_F(TextureCacheTest, ImagesStartAtTheLevelTheScreenShows) {
    runtime.GetDevice().SetScreenSize({540, 960});
    struct Case {
        const char* name;
        glm::ivec2 image;
        glm::ivec2 stored;
    };
    // The window is half the canvas: every image loses at least its full-size level.
    const Case cases[] = {
        {"tall panel", {920, 1324}, {460, 662}},  // too wide and too high: one level down
        {"bar", {880, 44}, {440, 22}},            // only too wide
        {"huge", {2200, 100}, {275, 12}},         // three levels down: 1100 and 550 are still wider
        {"card", {240, 336}, {120, 168}},         // fits, but the canvas is shown at half size
        {"dot", {1, 1}, {1, 1}},                  // nothing below a single texel
    };
    std::size_t bytes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlTexture* texture = cache->Get(Image(c.name, c.image.x, c.image.y, 128));
        ASSERT_NE(texture, nullptr);
        // Texture coordinates are worked out from the image's own size.
        EXPECT_EQ(glm::ivec2(texture->width, texture->height), c.image);
        EXPECT_EQ(StoredSize(texture->id), c.stored);
        bytes += static_cast<std::size_t>(c.stored.x) * static_cast<std::size_t>(c.stored.y) * 4 * 4 / 3;
    }
    EXPECT_EQ(cache->GetBytes(), bytes);

    // Full screen: the panel and the card are decoded again whole; what was whole stays.
    runtime.GetDevice().SetScreenSize({1080, 1920});
    NextFrame();
    const std::uint64_t decoded = cache->GetDecodedCount();
    const GlTexture* panel = cache->Get(Image("tall panel", 920, 1324, 128));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(StoredSize(panel->id), glm::ivec2(920, 1324));
    const GlTexture* card = cache->Get(Image("card", 240, 336, 128));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(StoredSize(card->id), glm::ivec2(240, 336));
    ASSERT_NE(cache->Get(Image("dot", 1, 1, 128)), nullptr);
    EXPECT_EQ(cache->GetDecodedCount(), decoded + 2);
}

// A window a little smaller than the canvas still shows the full-size level's detail; one a
// quarter of its size shows two levels down. The narrower side of the canvas's scale counts.
TEST_F(TextureCacheTest, TheCanvasScaleDecidesHowManyLevelsAreShown) {
    struct Case {
        glm::ivec2 screen;
        glm::ivec2 stored;
    };
    const Case cases[] = {
        {{800, 1280}, {240, 336}},  // two thirds of the canvas: whole
        {{1080, 960}, {120, 168}},  // wide but half as high: half
        {{270, 480}, {60, 84}},     // a quarter: two levels down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        runtime.GetDevice().SetScreenSize(c.screen);
        const std::string name = "card at " + std::to_string(c.screen.x);
        const GlTexture* texture = cache->Get(Image(name.c_str(), 240, 336, 128));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(StoredSize(texture->id), c.stored);
    }
}

} // namespace

namespace {

// An image made ready off the GL thread is what the first look-up draws, without reading its
// file again; one made for another screen size is read afresh, and one nobody asks for is let go.
TEST_F(TextureCacheTest, AdoptedImagesServeTheirFirstLookUpWhenMadeForThisScreen) {
    runtime.GetDevice().SetScreenSize({540, 960});
    const Engine::Texture card = Image("card", 240, 336, 200);
    const Engine::Texture panel = Image("panel", 920, 1324, 90);
    cache->Adopt(card.file, Decoded(card.file, {540, 960}));
    // Made for a full screen: its levels are not the ones this window keeps.
    cache->Adopt(panel.file, Decoded(panel.file, {1080, 1920}));
    fs::remove(card.file);

    const GlTexture* adopted = cache->Get(card);
    ASSERT_NE(adopted, nullptr) << "drawn from what was adopted, though the file is gone";
    EXPECT_EQ(StoredSize(adopted->id), glm::ivec2(120, 168));
    const GlTexture* reread = cache->Get(panel);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(StoredSize(reread->id), glm::ivec2(460, 662)) << "read again for this screen";

    // Adopting what the cache holds already changes nothing.
    cache->Adopt(panel.file, Decoded(panel.file, {1080, 1920}));
    EXPECT_EQ(StoredSize(cache->Get(panel)->id), glm::ivec2(460, 662));
}

} // namespace

namespace {

// A pattern in which every texel differs from its neighbours, alpha included, so a texel summed
// into the wrong texel of the next level, or premultiplied at the wrong time, shows.
std::vector<unsigned char> Pattern(int width, int height, int channels) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<unsigned char>((x * 37 + y * 11 + c * 71) ^ (x * y + c));
            }
        }
    }
    return pixels;
}

// A PNG read a row at a time, through the levels it skips, gives the very chain the image read
// whole gives: every size, odd sides included, and every channel layout the art may come in.
TEST(TextureDecode, APngReadByRowsGivesTheChainOfTheWholeImage) {
    const fs::path folder = fs::temp_directory_path() / ("oddcard-decode-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Case {
        glm::ivec2 size;
        int channels;
        glm::ivec2 screen;
    };
    const Case cases[] = {
        {{240, 336}, 4, {1080, 1920}},  // a card on a full screen: nothing skipped
        {{240, 336}, 4, {540, 960}},    // one level skipped
        {{921, 1325}, 4, {270, 480}},   // odd sides, three levels skipped
        {{7, 1}, 3, {1080, 1920}},      // a single row; no alpha in the file
        {{1, 9}, 2, {100, 100}},        // a single column of grey and alpha
        {{33, 17}, 1, {300, 300}},      // grey only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << ", " << c.channels << " channel(s), screen "
                                        << c.screen.x << "x" << c.screen.y);
        const std::string file = (folder / "pattern.png").string();
        const std::vector<unsigned char> pattern = Pattern(c.size.x, c.size.y, c.channels);
        ASSERT_NE(stbi_write_png(file.c_str(), c.size.x, c.size.y, c.channels, pattern.data(), c.size.x * c.channels), 0);
        const Engine::Result<Backends::detail::MippedImage> decoded = Backends::detail::DecodeForScreen(file, c.screen);
        ASSERT_EQ(decoded.Error(), "");
        const Backends::detail::MippedImage& streamed = decoded.Value();

        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* whole = stbi_load(file.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(whole, nullptr);
        // The whole chain, every level halved from the one above it held whole.
        const Backends::detail::MippedImage expected = Backends::detail::MipRgba(whole, width, height, 0);
        stbi_image_free(whole);
        EXPECT_EQ(glm::ivec2(streamed.width, streamed.height), c.size);
        const auto skipped = static_cast<std::size_t>(streamed.skippedLevels);
        ASSERT_EQ(streamed.levels.size() + skipped, expected.levels.size());
        for (std::size_t level = 0; level < streamed.levels.size(); ++level) {
            EXPECT_EQ(streamed.levels[level], expected.levels[level + skipped]) << "level " << level + skipped;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// Every level of a texture as the driver holds it, read back (desktop GL).
std::vector<std::vector<unsigned char>> StoredLevels(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint last = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &last);
    std::vector<std::vector<unsigned char>> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0; level <= last; ++level) {
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        levels.emplace_back(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
    }
    return levels;
}

// A PNG decoded straight into its texture, a band of rows at a time, holds what the chain made
// in memory and uploaded whole holds, level for level, whether levels are skipped or not; a
// damaged one fails and leaves nothing.
TEST_F(TextureCacheTest, APngDecodedIntoItsTextureHoldsTheChainMadeInMemory) {
    const std::string file = (folder / "pattern.png").string();
    const glm::ivec2 size{301, 183};
    const std::vector<unsigned char> pattern = Pattern(size.x, size.y, 4);
    ASSERT_NE(stbi_write_png(file.c_str(), size.x, size.y, 4, pattern.data(), size.x * 4), 0);
    for (const glm::ivec2 screen : {glm::ivec2(0), glm::ivec2(1080, 1920), glm::ivec2(270, 480)}) {
        SCOPED_TRACE(testing::Message() << "screen " << screen.x << "x" << screen.y);
        int skipped = -1;
        const Engine::Result<GlTexture> streamed = Backends::detail::DecodeToTexture(file, screen, skipped);
        ASSERT_EQ(streamed.Error(), "");
        const Backends::detail::MippedImage image = Decoded(file, screen);
        EXPECT_EQ(skipped, image.skippedLevels);
        EXPECT_EQ(glm::ivec2(streamed.Value().width, streamed.Value().height), size);
        const GlTexture whole = Backends::detail::Upload(image);
        const std::vector<std::vector<unsigned char>> expected = StoredLevels(whole.id);
        EXPECT_EQ(expected.size(), image.levels.size());
        EXPECT_EQ(StoredLevels(streamed.Value().id), expected);
        glDeleteTextures(1, &whole.id);
        glDeleteTextures(1, &streamed.Value().id);
    }
    // Cut short: the rows stop part way through.
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = (folder / "cut.png").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    int skipped = 0;
    EXPECT_FALSE(Backends::detail::DecodeToTexture(cut, glm::ivec2(0), skipped).IsOk());
}

// A label's coverage is kept as one channel and read as white with the coverage as alpha: its
// chain must be that white image's, channel for channel, at every level and odd size.
TEST(TextureDecode, ACoverageChainIsTheChainOfWhiteWithThatAlpha) {
    for (const glm::ivec2 size : {glm::ivec2(1, 1), glm::ivec2(7, 5), glm::ivec2(64, 3), glm::ivec2(33, 40)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        const std::vector<unsigned char> coverage = Pattern(size.x, size.y, 1);
        std::vector<unsigned char> white(coverage.size() * 4, 255);
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            white[i * 4 + 3] = coverage[i];
        }
        const Backends::detail::MippedImage one = Backends::detail::MipCoverage(coverage.data(), size.x, size.y);
        const Backends::detail::MippedImage four = Backends::detail::MipRgba(white.data(), size.x, size.y);
        EXPECT_EQ(one.channels, 1);
        ASSERT_EQ(one.levels.size(), four.levels.size());
        for (std::size_t level = 0; level < one.levels.size(); ++level) {
            ASSERT_EQ(one.levels[level].size() * 4, four.levels[level].size()) << "level " << level;
            for (std::size_t i = 0; i < one.levels[level].size(); ++i) {
                const unsigned char c = one.levels[level][i];
                const unsigned char* texel = &four.levels[level][i * 4];
                ASSERT_TRUE(texel[0] == c && texel[1] == c && texel[2] == c && texel[3] == c)
                    << "level " << level << " texel " << i;
            }
        }
    }
}

// A damaged file is reported and gives no image; an image in another format is read whole.
TEST(TextureDecode, DamagedFilesAreReportedAndOtherFormatsReadWhole) {
    const fs::path folder = fs::temp_directory_path() / ("oddcard-damaged-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<unsigned char> pattern = Pattern(64, 64, 4);
    const std::string good = (folder / "good.png").string();
    ASSERT_NE(stbi_write_png(good.c_str(), 64, 64, 4, pattern.data(), 64 * 4), 0);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto write = [&](const std::string& name, const std::string& content) {
        const std::string file = (folder / name).string();
        std::ofstream(file, std::ios::binary) << content;
        return file;
    };
    struct Case {
        const char* name;
        std::string file;
    };
    const Case damaged[] = {
        {"cut in its pixel data", write("cut.png", bytes.substr(0, bytes.size() / 2))},
        {"cut in its header", write("header.png", bytes.substr(0, 20))},
        {"pixel data overwritten", write("noise.png", bytes.substr(0, 60) + std::string(bytes.size() - 60, 'x'))},
        {"no image at all", write("text.png", "not an image, only words")},
        {"empty", write("empty.png", "")},
        {"missing", (folder / "missing.png").string()},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        const Engine::Result<Backends::detail::MippedImage> image = Backends::detail::DecodeForScreen(c.file, {540, 960});
        EXPECT_FALSE(image.IsOk());
        EXPECT_NE(image.Error(), "");
    }

    const std::string bmp = (folder / "image.bmp").string();
    ASSERT_NE(stbi_write_bmp(bmp.c_str(), 64, 64, 4, pattern.data()), 0);
    const Engine::Result<Backends::detail::MippedImage> decoded = Backends::detail::DecodeForScreen(bmp, {1080, 1920});
    ASSERT_EQ(decoded.Error(), "");
    const Backends::detail::MippedImage& read = decoded.Value();
    ASSERT_FALSE(read.levels.empty());
    EXPECT_EQ(read.levels.front().size(), std::size_t{64} * 64 * 4);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
