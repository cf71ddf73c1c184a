// The label rasteriser keeps one font open and sets its size and weight before each use: what
// one request or run leaves set must not show in the next. Each look, rasterised among others,
// comes out as a rasteriser that has drawn nothing else draws it; runs of several sizes each
// carry as much ink as they do alone; bold is bolder.
#include "backends/gl/GlRenderer.h"
#include "backends/gl/detail/TextRasteriser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Backends::detail::TextAlign;
using Backends::detail::TextBitmap;
using Backends::detail::TextRasteriser;
using Backends::detail::TextRequest;

const std::string FontFile = Backends::RendererOptions{}.fontFile;

TextRequest Request(std::vector<Engine::UI::TextRun> runs, bool bold, float wrapWidth = 0.0f) {
    TextRequest request;
    request.runs = std::move(runs);
    request.pixelScale = 0.5f;
    request.bold = bold;
    request.wrapWidth = wrapWidth;
    request.align = TextAlign::Left;
    return request;
}

// All the coverage of a bitmap: how much ink it holds.
long InkOf(const TextBitmap& bitmap) {
    return std::accumulate(bitmap.coverage.begin(), bitmap.coverage.end(), 0L);
}

class FontLook : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(FontFile)) {
            GTEST_SKIP() << "no font " << FontFile;
        }
    }
};

TEST_F(FontLook, RunsOfSeveralSizesEachCarryTheirOwnInkAndBoldIsBolder) {
    TextRasteriser rasteriser(FontFile);
    const std::vector<Engine::UI::TextRun> runs{{"8", 40.0f}, {"8", 80.0f}, {"8", 30.0f}};
    long separately = 0;
    for (const Engine::UI::TextRun& run : runs) {
        separately += InkOf(rasteriser.Rasterise(Request({run}, false), 4096));
    }
    const long together = InkOf(rasteriser.Rasterise(Request(runs, false), 4096));
    EXPECT_NEAR(static_cast<double>(together), static_cast<double>(separately), 0.03 * static_cast<double>(separately));

    const long normal = InkOf(rasteriser.Rasterise(Request({{"スタート", 60.0f}}, false), 4096));
    const long bold = InkOf(rasteriser.Rasterise(Request({{"スタート", 60.0f}}, true), 4096));
    EXPECT_GT(bold, normal * 11 / 10);
}

TEST_F(FontLook, EachLookDrawsAsIfItWereTheOnlyOne) {
    const std::vector<TextRequest> looks{
        Request({{"スタート", 60.0f}}, true),
        Request({{"スタート", 60.0f}}, false),
        // Sizes change inside one request, and the last run's size is not the first's.
        Request({{"Stage ", 40.0f}, {"12", 80.0f}, {" / 200", 30.0f}}, false),
        Request({{"仲間はずれのカードを探せ！折り返し", 44.0f}}, true, 400.0f),
        Request({{"Odd Card", 150.0f}}, false),
    };
    std::vector<TextBitmap> alone;
    for (const TextRequest& look : looks) {
        alone.push_back(TextRasteriser(FontFile).Rasterise(look, 4096));
        ASSERT_FALSE(alone.back().IsEmpty());
    }
    TextRasteriser shared(FontFile);
    // Twice round, forwards then backwards, so every look follows a different one.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t n = 0; n < looks.size(); ++n) {
            const std::size_t i = round == 0 ? n : looks.size() - 1 - n;
            SCOPED_TRACE("look " + std::to_string(i) + ", round " + std::to_string(round));
            const TextBitmap bitmap = shared.Rasterise(looks[i], 4096);
            EXPECT_EQ(bitmap.width, alone[i].width);
            EXPECT_EQ(bitmap.height, alone[i].height);
            EXPECT_TRUE(bitmap.coverage == alone[i].coverage);
        }
    }
}

} // namespace
