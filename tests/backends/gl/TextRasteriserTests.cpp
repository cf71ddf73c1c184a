// Text laid out and rasterised on the CPU with the game's font: no GL needed.
#include "backends/gl/GlRenderer.h"
#include "backends/gl/detail/TextRasteriser.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Backends::detail::TextAlign;
using Backends::detail::TextBitmap;
using Backends::detail::TextRasteriser;
using Backends::detail::TextRequest;
using Engine::UI::TextRun;

const std::string FontFile = Backends::RendererOptions{}.fontFile;

// Rows and columns of a bitmap that hold ink, as [first, last] ranges.
struct Ink {
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    bool IsEmpty() const { return left < 0; }
    int Height() const { return bottom - top + 1; }
};

Ink InkOf(const TextBitmap& bitmap, int fromColumn = 0, int toColumn = -1) {
    Ink ink;
    const int end = toColumn < 0 ? bitmap.width : toColumn;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = fromColumn; x < end; ++x) {
            if (bitmap.coverage[static_cast<std::size_t>(y * bitmap.width + x)] > 96) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
            }
        }
    }
    return ink;
}

TextRequest RequestOf(std::vector<TextRun> runs, float wrapWidth = 0.0f, TextAlign align = TextAlign::Center) {
    TextRequest request;
    request.runs = std::move(runs);
    request.wrapWidth = wrapWidth;
    request.align = align;
    return request;
}

class TextRasteriserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(FontFile)) {
            GTEST_SKIP() << "no font at " << FontFile << " (package fonts-ipafont-gothic)";
        }
    }

    TextBitmap Rasterise(const TextRequest& request) { return rasteriser.Rasterise(request, 4096); }

    TextRasteriser rasteriser{FontFile};
};

TEST_F(TextRasteriserTest, JapaneseGlyphsHaveInk) {
    for (const std::string text : {"あなたの脳年齢は...", "才", "----", "38%"}) {
        const TextBitmap bitmap = Rasterise(RequestOf({{text, 40.0f}}));
        EXPECT_FALSE(InkOf(bitmap).IsEmpty()) << text;
    }
    EXPECT_TRUE(Rasterise(RequestOf({{"   ", 40.0f}})).IsEmpty()) << "spaces alone give nothing to draw";
    EXPECT_TRUE(Rasterise(RequestOf({})).IsEmpty());
}

// Columns of ink, as runs of [first, last] inked columns, with each run's inked rows.
std::vector<Ink> InkRuns(const TextBitmap& bitmap) {
    std::vector<Ink> runs;
    for (int x = 0; x < bitmap.width; ++x) {
        const Ink column = InkOf(bitmap, x, x + 1);
        if (column.IsEmpty()) {
            continue;
        }
        if (runs.empty() || runs.back().right != x - 1) {
            runs.push_back(column);
        } else {
            Ink& run = runs.back();
            run.right = x;
            run.top = std::min(run.top, column.top);
            run.bottom = std::max(run.bottom, column.bottom);
        }
    }
    return runs;
}

// Marks made of dots stay dots in bold text: the font's bold is made by widening each glyph
// sideways, which once drew "ざんねん…" as "ざんねん---".
TEST_F(TextRasteriserTest, DotsStayDotsInBoldText) {
    struct Case {
        const char* text;
        std::size_t dots;
    };
    for (const Case& mark : {Case{"\u2026", 3}, Case{"\u30FB", 1}, Case{"\u2025", 2}}) {
        for (const bool bold : {false, true}) {
            TextRequest request = RequestOf({{std::string("ざんねん") + mark.text, 64.0f}}, 0.0f, TextAlign::Left);
            request.bold = bold;
            const TextBitmap bitmap = Rasterise(request);
            // The mark is the last thing drawn: the runs of ink after the four kana.
            const std::vector<Ink> runs = InkRuns(bitmap);
            ASSERT_GE(runs.size(), mark.dots) << mark.text;
            for (std::size_t i = runs.size() - mark.dots; i < runs.size(); ++i) {
                const int width = runs[i].right - runs[i].left + 1;
                EXPECT_LE(width, runs[i].Height() * 3 / 2)
                    << mark.text << (bold ? " bold" : "") << ": dot " << i << " is " << width << " wide, "
                    << runs[i].Height() << " high";
            }
        }
    }
}

// "38<size=100>才</size>": the small and the large run stand on one line.
TEST_F(TextRasteriserTest, RunsOfDifferentSizesShareOneBaseline) {
    const TextBitmap small = Rasterise(RequestOf({{"H", 40.0f}}));
    const TextBitmap both = Rasterise(RequestOf({{"H", 40.0f}, {"H", 80.0f}}));
    ASSERT_FALSE(small.IsEmpty());
    const Ink left = InkOf(both, 0, small.width);
    const Ink right = InkOf(both, small.width);
    ASSERT_FALSE(left.IsEmpty());
    ASSERT_FALSE(right.IsEmpty());
    // This font's capitals stand 5% of their size above the line: 2 and 4 pixels here. Aligned
    // by their tops or centres they would be 17 to 34 pixels apart.
    EXPECT_NEAR(left.bottom, right.bottom, 3) << "the letters stand on the same line";
    EXPECT_NEAR(static_cast<float>(right.Height()) / static_cast<float>(left.Height()), 2.0f, 0.2f);
    EXPECT_LE(both.height, Rasterise(RequestOf({{"H", 80.0f}})).height) << "one line as tall as its largest run";
}

TEST_F(TextRasteriserTest, LinesBreakAtNewlinesAndAtTheWrapWidth) {
    const int oneLine = Rasterise(RequestOf({{"あいう", 40.0f}})).height;
    const int lineWidth = Rasterise(RequestOf({{"あいう", 40.0f}})).width;

    const TextBitmap broken = Rasterise(RequestOf({{"あいう\nえお", 40.0f}}));
    EXPECT_EQ(broken.height, 2 * oneLine);
    EXPECT_EQ(broken.width, lineWidth);

    // Japanese breaks between characters; nothing is wider than the wrap width.
    const TextBitmap wrapped = Rasterise(RequestOf({{"あいうえおかきくけこ", 40.0f}}, 130.0f));
    EXPECT_EQ(wrapped.height, 4 * oneLine) << "three characters a line";
    EXPECT_LE(wrapped.width, 130);

    // Latin text breaks at the space, which goes.
    const int word = Rasterise(RequestOf({{"Retry", 40.0f}})).width;
    const TextBitmap words = Rasterise(RequestOf({{"Retry Retry", 40.0f}}, static_cast<float>(word) + 20.0f));
    EXPECT_EQ(words.height, 2 * Rasterise(RequestOf({{"Retry", 40.0f}})).height);
    EXPECT_EQ(words.width, word);

    // A word too long for any line still shows, broken where it must be.
    EXPECT_FALSE(InkOf(Rasterise(RequestOf({{"Incomprehensibilities", 40.0f}}, 60.0f))).IsEmpty());
    EXPECT_EQ(Rasterise(RequestOf({{"あいう", 40.0f}}, 1.0f)).width, Rasterise(RequestOf({{"あ", 40.0f}})).width)
        << "one character a line when not even one fits";
}

TEST_F(TextRasteriserTest, LinesAlignInTheBlock) {
    struct Case {
        TextAlign align;
        const char* name;
    };
    for (const Case c : {Case{TextAlign::Left, "left"}, Case{TextAlign::Center, "centre"}, Case{TextAlign::Right, "right"}}) {
        const TextBitmap bitmap = Rasterise(RequestOf({{"ああああ\nあ", 40.0f}}, 0.0f, c.align));
        const int top = bitmap.height / 2;
        const Ink second = [&] {
            TextBitmap lower = bitmap;
            lower.coverage.assign(bitmap.coverage.begin() + top * bitmap.width, bitmap.coverage.end());
            lower.height = bitmap.height - top;
            return InkOf(lower);
        }();
        ASSERT_FALSE(second.IsEmpty()) << c.name;
        const float centre = static_cast<float>(second.left + second.right) * 0.5f;
        const float expected = c.align == TextAlign::Left ? 20.0f
                               : c.align == TextAlign::Center ? static_cast<float>(bitmap.width) * 0.5f
                                                              : static_cast<float>(bitmap.width) - 20.0f;
        EXPECT_NEAR(centre, expected, 4.0f) << c.name;
    }
}

TEST_F(TextRasteriserTest, ScaleAndSizeLimitsHold) {
    TextRequest request = RequestOf({{"あいう", 40.0f}});
    request.pixelScale = 0.5f;
    const TextBitmap half = Rasterise(request);
    EXPECT_NEAR(half.height, Rasterise(RequestOf({{"あいう", 20.0f}})).height, 1);
    EXPECT_FLOAT_EQ(half.pixelScale, 0.5f);

    const TextBitmap limited = rasteriser.Rasterise(RequestOf({{"あいうえお", 200.0f}}), 64);
    EXPECT_LE(limited.width, 64);
    EXPECT_LE(limited.height, 64);
    EXPECT_LT(limited.pixelScale, 1.0f) << "made smaller, to be stretched back";
    EXPECT_FALSE(InkOf(limited).IsEmpty());

    const TextBitmap huge = Rasterise(RequestOf({{"才", 100000.0f}}));
    EXPECT_LE(huge.height, 2 * TextRasteriser::MaxPixelSize);
    EXPECT_FALSE(InkOf(huge).IsEmpty());
}

TEST(TextRasteriserFont, AMissingFontIsReportedOnceAndDrawsNothing) {
    Engine::Log::Capture log;
    TextRasteriser rasteriser("/nonexistent/fonts/none.ttf");
    EXPECT_FALSE(rasteriser.IsAvailable());
    EXPECT_TRUE(rasteriser.Rasterise(RequestOf({{"才", 40.0f}}), 4096).IsEmpty());
    EXPECT_TRUE(rasteriser.Rasterise(RequestOf({{"才", 40.0f}}), 4096).IsEmpty());
    int reports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        reports += entry.text.find("/nonexistent/fonts/none.ttf") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

// English is set in the Latin face, whose narrow letters take less room than the main face's
// half-width cells; without a Latin face, or with one that cannot be opened, the main face
// draws it (said once), and a request not in Latin never uses it.
TEST(TextRasteriserFont, LatinRequestsUseTheLatinFaceWhenThereIsOne) {
    const std::string latinFile = Backends::RendererOptions{}.latinFontFile;
    if (!std::filesystem::exists(FontFile) || !std::filesystem::exists(latinFile)) {
        GTEST_SKIP() << "no IPA fonts (package fonts-ipafont-gothic)";
    }
    TextRequest latin = RequestOf({{"illicit little lilies", 40.0f}});
    latin.latinFace = true;
    const TextRequest main = RequestOf({{"illicit little lilies", 40.0f}});

    TextRasteriser both(FontFile, latinFile);
    const int mainWidth = both.Rasterise(main, 4096).width;
    EXPECT_LT(both.Rasterise(latin, 4096).width, mainWidth * 3 / 4);
    EXPECT_EQ(both.Rasterise(main, 4096).width, mainWidth) << "the main face once the Latin one was used";

    TextRasteriser mainOnly(FontFile);
    EXPECT_EQ(mainOnly.Rasterise(latin, 4096).width, mainWidth);

    Engine::Log::Capture log;
    TextRasteriser broken(FontFile, "/nonexistent/fonts/latin.ttf");
    EXPECT_EQ(broken.Rasterise(latin, 4096).width, mainWidth);
    EXPECT_EQ(broken.Rasterise(latin, 4096).width, mainWidth);
    int reports = 0;
    for (const Engine::LogEntry& entry : log.Entries()) {
        reports += entry.text.find("/nonexistent/fonts/latin.ttf") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

// The Latin face's capitals in bold stand apart, one run of ink each: the font engine's bold
// widens every glyph without moving the next one on, which once drew "HOME" as one blot.
TEST(TextRasteriserFont, BoldLatinCapitalsDoNotTouch) {
    const std::string latinFile = Backends::RendererOptions{}.latinFontFile;
    if (!std::filesystem::exists(FontFile) || !std::filesystem::exists(latinFile)) {
        GTEST_SKIP() << "no IPA fonts (package fonts-ipafont-gothic)";
    }
    TextRasteriser rasteriser(FontFile, latinFile);
    for (const char* word : {"HOME", "MENU", "ODD"}) {
        for (float size = 20.0f; size <= 100.0f; size += 4.0f) {
            TextRequest request = RequestOf({{word, size}}, 0.0f, TextAlign::Left);
            request.latinFace = true;
            request.bold = true;
            // Apart down to the faintest edge a player sees, not only in the glyphs' cores.
            const TextBitmap bitmap = rasteriser.Rasterise(request, 4096);
            std::size_t runs = 0;
            bool inInk = false;
            for (int x = 0; x < bitmap.width; ++x) {
                bool inked = false;
                for (int y = 0; y < bitmap.height && !inked; ++y) {
                    inked = bitmap.coverage[static_cast<std::size_t>(y * bitmap.width + x)] > 32;
                }
                runs += inked && !inInk ? 1 : 0;
                inInk = inked;
            }
            EXPECT_EQ(runs, std::string(word).size()) << word << " at " << size;
        }
    }
}

// A label's block holds its glyphs' tails: the Latin face's descenders reach past the depth
// the font declares, and a block sized by that depth once cut "p", "g" and brackets short in
// every English label. A "p" goes more than half as far below the "o" as a "d" rises above it.
TEST(TextRasteriserFont, DescendersAreNotCutOff) {
    const std::string latinFile = Backends::RendererOptions{}.latinFontFile;
    if (!std::filesystem::exists(FontFile) || !std::filesystem::exists(latinFile)) {
        GTEST_SKIP() << "no IPA fonts (package fonts-ipafont-gothic)";
    }
    TextRasteriser rasteriser(FontFile, latinFile);
    for (const bool latin : {true, false}) {
        for (const bool bold : {false, true}) {
            for (const float size : {18.0f, 28.0f, 60.0f}) {
                TextRequest request = RequestOf({{"dop", size}}, 0.0f, TextAlign::Left);
                request.latinFace = latin;
                request.bold = bold;
                const std::vector<Ink> letters = InkRuns(rasteriser.Rasterise(request, 4096));
                ASSERT_EQ(letters.size(), 3u) << "latin " << latin << " bold " << bold << " at " << size;
                const int rise = letters[1].top - letters[0].top;
                const int depth = letters[2].bottom - letters[1].bottom;
                EXPECT_GT(depth * 2, rise) << "latin " << latin << " bold " << bold << " at " << size << ": p goes "
                                                << depth << " below o, d rises " << rise;
            }
        }
    }
}

} // namespace
