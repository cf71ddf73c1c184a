// The card art: what a player must be able to read from it (suit by shape as well as colour,
// rank at a glance, which card is the hidden one), and the generator that writes it at build time.
#include "cardfaces/CardArt.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace CardArt;

constexpr std::array<Suit, 4> Suits{Suit::Spades, Suit::Hearts, Suit::Clubs, Suit::Diamonds};

const char* SuitName(Suit suit)
{
    constexpr std::array<const char*, 4> names{"spades", "hearts", "clubs", "diamonds"};
    return names[static_cast<std::size_t>(suit)];
}

// [SECTION] Image helpers

// Which pixels a shape mostly covers.
std::vector<bool> Mask(const Image& image)
{
    std::vector<bool> mask(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            mask[static_cast<std::size_t>(y) * image.width + x] = image.Alpha(x, y) >= 128;
        }
    }
    return mask;
}

// Share of the pixels covered by either mask that only one of them covers.
double DifferingShare(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int either = 0;
    int onlyOne = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        either += (a[i] || b[i]) ? 1 : 0;
        onlyOne += (a[i] != b[i]) ? 1 : 0;
    }
    return either == 0 ? 0.0 : static_cast<double>(onlyOne) / either;
}

int ChannelDistance(const std::uint8_t* a, const std::uint8_t* b)
{
    int largest = 0;
    for (int c = 0; c < 4; ++c) {
        largest = std::max(largest, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
    }
    return largest;
}

struct PixelBox {
    int x0, y0, x1, y1;
};

// Pixels of `box` where the two images plainly differ.
int CountDiffering(const Image& a, const Image& b, PixelBox box)
{
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            count += ChannelDistance(a.Pixel(x, y), b.Pixel(x, y)) > 64 ? 1 : 0;
        }
    }
    return count;
}

bool IsNear(const std::uint8_t* pixel, Colour colour)
{
    const auto near = [](std::uint8_t value, float target) { return std::abs(value - target * 255.0f) < 24.0f; };
    return pixel[3] == 255 && near(pixel[0], colour.r) && near(pixel[1], colour.g) && near(pixel[2], colour.b);
}

int CountNear(const Image& image, Colour colour, PixelBox box)
{
    int count = 0;
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            count += IsNear(image.Pixel(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

// Bounds of the pixels that are not the white face, or nullopt-like {0,0,0,0} if none.
PixelBox InkBounds(const Image& image, PixelBox box)
{
    PixelBox ink{box.x1, box.y1, box.x0, box.y0};
    for (int y = box.y0; y < box.y1; ++y) {
        for (int x = box.x0; x < box.x1; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            if (p[3] >= 128 && (p[0] < 128 || p[1] < 128 || p[2] < 128)) {
                ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1), std::max(ink.y1, y + 1)};
            }
        }
    }
    return ink;
}

// WCAG contrast of a colour against the white face.
double ContrastOnWhite(Colour colour)
{
    const auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
    return 1.05 / (luminance + 0.05);
}

Image Load(const fs::path& file)
{
    Image image;
    int channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &image.width, &image.height, &channels, 4);
    if (pixels != nullptr) {
        image.rgba.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 4);
        stbi_image_free(pixels);
    }
    return image;
}

const PixelBox WholeCard{0, 0, CardWidth, CardHeight};
// Where the big rank and the big symbol sit, clear of both corner indices.
const PixelBox BigRankArea{60, 55, 180, 175};
const PixelBox BigSuitArea{60, 185, 180, 300};
const PixelBox UpperCorner{4, 6, 58, 94};
const PixelBox LowerCorner{CardWidth - 58, CardHeight - 94, CardWidth - 4, CardHeight - 6};

// [SECTION] Suit symbols

TEST(SuitSymbols, DifferInShapeAtTheSameColour)
{
    // Colour-blind players tell the suits apart by outline alone.
    const Colour ink = Rgb(0x000000);
    for (std::size_t i = 0; i < Suits.size(); ++i) {
        for (std::size_t j = i + 1; j < Suits.size(); ++j) {
            SCOPED_TRACE(std::string(SuitName(Suits[i])) + " vs " + SuitName(Suits[j]));
            EXPECT_GT(DifferingShare(Mask(DrawSuitSymbol(Suits[i], 96, ink)), Mask(DrawSuitSymbol(Suits[j], 96, ink))),
                      0.15);
        }
    }
}

TEST(SuitSymbols, StandUprightSymmetricAndFillTheirSquare)
{
    constexpr int size = 96;
    for (Suit suit : Suits) {
        SCOPED_TRACE(SuitName(suit));
        const Image symbol = DrawSuitSymbol(suit, size, Rgb(0x000000));
        int covered = 0;
        int upper = 0;
        int asymmetric = 0;
        int top = size;
        int bottom = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool inside = symbol.Alpha(x, y) >= 128;
                covered += inside ? 1 : 0;
                upper += inside && y < size / 2 ? 1 : 0;
                asymmetric += inside != (symbol.Alpha(size - 1 - x, y) >= 128) ? 1 : 0;
                if (inside) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        const double share = static_cast<double>(covered) / (size * size);
        EXPECT_GT(share, 0.3);
        EXPECT_LT(share, 0.85);
        EXPECT_LE(asymmetric, covered / 100);
        EXPECT_GE(bottom - top, size * 9 / 10);
        const double upperShare = static_cast<double>(upper) / covered;
        // The heart's lobes are up and its point down; the spade is the other way up.
        if (suit == Suit::Hearts) {
            EXPECT_GT(upperShare, 0.55);
        } else if (suit == Suit::Spades) {
            EXPECT_LT(upperShare, 0.5);
        } else if (suit == Suit::Diamonds) {
            EXPECT_NEAR(upperShare, 0.5, 0.03);
        }
    }
}

TEST(SuitColours, AreDistinctAndReadableOnTheWhiteFace)
{
    for (std::size_t i = 0; i < Suits.size(); ++i) {
        const Colour a = SuitColour(Suits[i]);
        SCOPED_TRACE(SuitName(Suits[i]));
        EXPECT_GE(ContrastOnWhite(a), 3.0);
        for (std::size_t j = i + 1; j < Suits.size(); ++j) {
            const Colour b = SuitColour(Suits[j]);
            SCOPED_TRACE(std::string("vs ") + SuitName(Suits[j]));
            EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 0.2f);
        }
    }
}

// [SECTION] Faces, drawn with each kind of lettering

enum class LetteringKind { OutlineFont, StrokeFont };

class CardFaces : public ::testing::TestWithParam<LetteringKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == LetteringKind::OutlineFont) {
            std::string problem;
            std::optional<Lettering> font = Lettering::FromFontFile(ODDCARD_CARD_FONT, problem);
            if (!font) {
                GTEST_SKIP() << problem;
            }
            lettering = std::move(*font);
        }
        for (int face = 0; face < FaceCount; ++face) {
            faces.push_back(DrawFace(face, lettering));
        }
    }

    Lettering lettering;
    std::vector<Image> faces;
};

TEST_P(CardFaces, EveryFaceIsAWhiteCardWithRoundedTransparentCorners)
{
    for (int face = 0; face < FaceCount; ++face) {
        SCOPED_TRACE(face);
        const Image& image = faces[static_cast<std::size_t>(face)];
        ASSERT_EQ(image.width, CardWidth);
        ASSERT_EQ(image.height, CardHeight);
        for (auto [x, y] : std::array<std::pair<int, int>, 4>{
                 {{0, 0}, {CardWidth - 1, 0}, {0, CardHeight - 1}, {CardWidth - 1, CardHeight - 1}}}) {
            EXPECT_EQ(image.Alpha(x, y), 0) << x << "," << y;
        }
        EXPECT_TRUE(IsNear(image.Pixel(CardWidth / 2, 20), Rgb(0xFFFFFF)));
        // The thin border: darker than the face, still part of the card.
        const std::uint8_t* edge = image.Pixel(CardWidth / 2, 0);
        EXPECT_EQ(edge[3], 255);
        EXPECT_LT(edge[0], 230);
    }
}

TEST_P(CardFaces, BothCornersShowTheIndexInTheSuitColour)
{
    for (int face = 0; face < FaceCount; ++face) {
        SCOPED_TRACE(face);
        const Image& image = faces[static_cast<std::size_t>(face)];
        const Colour colour = SuitColour(static_cast<Suit>(face / RanksPerSuit));
        EXPECT_GT(CountNear(image, colour, UpperCorner), 150);
        // The lower index is the upper one turned half a turn, pixel for pixel.
        int mismatched = 0;
        for (int y = UpperCorner.y0; y < UpperCorner.y1; ++y) {
            for (int x = UpperCorner.x0; x < UpperCorner.x1; ++x) {
                mismatched +=
                    ChannelDistance(image.Pixel(x, y), image.Pixel(CardWidth - 1 - x, CardHeight - 1 - y)) > 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatched, 0);
        // A number card's big rank over its big symbol; a court card has its figure there.
        if (face % RanksPerSuit < 10) {
            EXPECT_GT(CountNear(image, colour, BigRankArea), 1500);
            EXPECT_GT(CountNear(image, colour, BigSuitArea), 3000);
        }
    }
}

// Pixels of `box` that `is` says yes to, together with their eight neighbours: areas of a
// colour, not the soft edges where another colour meets the white.
int CountWhere(const Image& image, PixelBox box, const std::function<bool(const std::uint8_t*)>& is)
{
    int count = 0;
    for (int y = std::max(box.y0, 1); y < std::min(box.y1, image.height - 1); ++y) {
        for (int x = std::max(box.x0, 1); x < std::min(box.x1, image.width - 1); ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy) {
                for (int dx = -1; dx <= 1 && all; ++dx) {
                    all = is(image.Pixel(x + dx, y + dy));
                }
            }
            count += all ? 1 : 0;
        }
    }
    return count;
}

// A face's skin: warm, lighter than the suits' colours, darker than the cream and white.
bool IsSkin(const std::uint8_t* p)
{
    return p[3] == 255 && p[0] > 220 && p[1] > 180 && p[1] < 225 && p[2] > 140 && p[2] < 200 && p[0] - p[2] > 50;
}

bool IsGold(const std::uint8_t* p)
{
    return p[3] == 255 && p[0] > 200 && p[1] > 150 && p[1] < 200 && p[2] < 100;
}

// J, Q and K are figures, not letters: a face and gold headwear, the whole figure the same seen
// from either end (the lower half is the upper turned half a turn, as on printed court cards),
// robed in the suit's colour so that the odd suit still stands out at a glance; number cards
// have no figure.
TEST_P(CardFaces, CourtCardsShowAFigureTheSameFromEitherEnd)
{
    const PixelBox panel{60, 42, CardWidth - 60, CardHeight - 42};
    const PixelBox upperHead{90, 50, 150, 130};
    for (int face = 0; face < FaceCount; ++face) {
        SCOPED_TRACE(face);
        const Image& image = faces[static_cast<std::size_t>(face)];
        const Suit suit = static_cast<Suit>(face / RanksPerSuit);
        if (face % RanksPerSuit < 10) {
            EXPECT_EQ(CountWhere(image, WholeCard, IsSkin), 0);
            continue;
        }
        int mismatched = 0;
        for (int y = 0; y < CardHeight; ++y) {
            for (int x = 0; x < CardWidth; ++x) {
                mismatched +=
                    ChannelDistance(image.Pixel(x, y), image.Pixel(CardWidth - 1 - x, CardHeight - 1 - y)) > 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatched, 0);
        EXPECT_GT(CountWhere(image, upperHead, IsSkin), 300);
        EXPECT_GT(CountWhere(image, upperHead, IsGold), 100);
        EXPECT_GT(CountNear(image, SuitColour(suit), panel), 2500);
        for (const Suit other : Suits) {
            if (other != suit) {
                SCOPED_TRACE(std::string("against ") + SuitName(other));
                EXPECT_LT(CountNear(image, SuitColour(other), panel), 250);
            }
        }
    }
}

TEST_P(CardFaces, RanksOfOneSuitDifferWhereTheRankIsDrawn)
{
    for (int suit = 0; suit < 4; ++suit) {
        for (int a = 0; a < RanksPerSuit; ++a) {
            for (int b = a + 1; b < RanksPerSuit; ++b) {
                SCOPED_TRACE(std::string(SuitName(Suits[suit])) + " " + std::string(RankLabel(a)) + " vs " +
                             std::string(RankLabel(b)));
                const Image& first = faces[static_cast<std::size_t>(suit * RanksPerSuit + a)];
                const Image& second = faces[static_cast<std::size_t>(suit * RanksPerSuit + b)];
                EXPECT_GT(CountDiffering(first, second, BigRankArea), 400);
                EXPECT_GT(CountDiffering(first, second, UpperCorner), 60);
            }
        }
    }
}

TEST_P(CardFaces, SuitsOfOneRankDifferInTheBigSymbol)
{
    // Court cards tell their suit by the robe's colour and the symbol by the head (above).
    for (int rank = 0; rank < 10; ++rank) {
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                SCOPED_TRACE(std::string(RankLabel(rank)) + " " + SuitName(Suits[a]) + " vs " + SuitName(Suits[b]));
                const Image& first = faces[static_cast<std::size_t>(a * RanksPerSuit + rank)];
                const Image& second = faces[static_cast<std::size_t>(b * RanksPerSuit + rank)];
                // Shape alone, ignoring colour: the ink of one against the ink of the other.
                std::vector<bool> inkA;
                std::vector<bool> inkB;
                for (int y = BigSuitArea.y0; y < BigSuitArea.y1; ++y) {
                    for (int x = BigSuitArea.x0; x < BigSuitArea.x1; ++x) {
                        inkA.push_back(first.Pixel(x, y)[1] < 160);
                        inkB.push_back(second.Pixel(x, y)[1] < 160);
                    }
                }
                EXPECT_GT(DifferingShare(inkA, inkB), 0.15);
            }
        }
    }
}

TEST_P(CardFaces, TenIsNarrowedToTheHeightOfTheOtherRanks)
{
    // A two-digit rank must neither run into the corner index nor come out smaller than "7".
    const float maxWidth = 100.0f;
    for (const char* text : {"7", "10"}) {
        const TextField field = lettering.Text(text, {120.0f, 200.0f}, 96.0f, maxWidth, 2.0f);
        Canvas one(CardWidth, CardHeight);
        one.Fill(field.distance, Rgb(0x000000), field.ink);
        const Image image = one.ToImage();
        const PixelBox ink = InkBounds(image, WholeCard);
        SCOPED_TRACE(text);
        EXPECT_NEAR(ink.y1 - ink.y0, 100, 3);
        EXPECT_LE(ink.x1 - ink.x0, static_cast<int>(maxWidth) + 1);
        EXPECT_NEAR((ink.x0 + ink.x1) / 2, 120, 2);
    }
}

TEST_P(CardFaces, DrawingIsDeterministic)
{
    Lettering again;
    if (GetParam() == LetteringKind::OutlineFont) {
        std::string problem;
        again = std::move(*Lettering::FromFontFile(ODDCARD_CARD_FONT, problem));
    }
    for (int face : {0, 9, 25, 51}) {
        EXPECT_EQ(DrawFace(face, again).rgba, faces[static_cast<std::size_t>(face)].rgba) << face;
    }
    EXPECT_EQ(DrawQuestionCard(again).rgba, DrawQuestionCard(lettering).rgba);
}

INSTANTIATE_TEST_SUITE_P(Lettering, CardFaces,
                         ::testing::Values(LetteringKind::OutlineFont, LetteringKind::StrokeFont),
                         [](const ::testing::TestParamInfo<LetteringKind>& kind) {
                             return kind.param == LetteringKind::OutlineFont ? "OutlineFont" : "StrokeFont";
                         });

// [SECTION] Backs

TEST(CardBacks, QuestionCardIsTheBackWithABigMark)
{
    const Lettering strokes;
    const Image back = DrawBack();
    const Image question = DrawQuestionCard(strokes);
    ASSERT_EQ(back.width, CardWidth);
    ASSERT_EQ(question.height, CardHeight);
    EXPECT_EQ(back.Alpha(0, 0), 0);
    EXPECT_EQ(question.Alpha(0, 0), 0);
    // Same back outside the mark, so it reads as a card lying face down.
    EXPECT_EQ(CountDiffering(back, question, {0, 0, CardWidth, 70}), 0);
    EXPECT_EQ(CountDiffering(back, question, {0, CardHeight - 70, CardWidth, CardHeight}), 0);
    EXPECT_GT(CountDiffering(back, question, {60, 100, 180, 240}), 6000);
    // A back is not a face: its middle is not white.
    EXPECT_FALSE(IsNear(back.Pixel(CardWidth / 2, CardHeight / 2), Rgb(0xFFFFFF)));
}

// [SECTION] Fonts

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("oddcard-cardart-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(FontFiles, UnusableFontIsRefusedWithTheReason)
{
    const fs::path garbage = folder / "garbage.ttf";
    std::ofstream(garbage) << "this is not a font at all, just some words in a file";
    const fs::path empty = folder / "empty.ttf";
    std::ofstream{empty};
    struct Case {
        fs::path file;
        const char* reason;
    };
    for (const Case& each : {Case{folder / "missing.ttf", "cannot open font"}, Case{garbage, "not a TrueType"},
                             Case{empty, "not a TrueType"}}) {
        SCOPED_TRACE(each.file.string());
        std::string problem;
        EXPECT_FALSE(Lettering::FromFontFile(each.file, problem).has_value());
        EXPECT_NE(problem.find(each.reason), std::string::npos) << problem;
        EXPECT_NE(problem.find(each.file.string()), std::string::npos) << problem;
    }
}

// [SECTION] The generator and what the build made

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunGenerator(const std::string& arguments)
{
    RunResult result;
    const std::string command = std::string("'") + ODDCARD_CARDFACES_TOOL + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        result.output += buffer.data();
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> DeckFileNames()
{
    std::vector<std::string> names;
    for (int face = 0; face < FaceCount; ++face) {
        names.push_back(std::to_string(face) + ".png");
    }
    names.push_back("question.png");
    names.push_back("back.png");
    return names;
}

TEST(BuiltCards, EveryFileIsThereAndMatchesTheDrawing)
{
    const fs::path cards = fs::path(ODDCARD_GENERATED_ASSETS) / "Cards";
    std::string problem;
    std::optional<Lettering> font = Lettering::FromFontFile(ODDCARD_CARD_FONT, problem);
    const Lettering lettering = font ? std::move(*font) : Lettering{};
    const std::vector<CardFile> expected = DrawDeck(lettering);
    ASSERT_EQ(expected.size(), DeckFileNames().size());
    for (const CardFile& file : expected) {
        SCOPED_TRACE(file.name);
        const Image built = Load(cards / file.name);
        ASSERT_EQ(built.width, CardWidth);
        ASSERT_EQ(built.height, CardHeight);
        EXPECT_EQ(built.Alpha(0, 0), 0);
        EXPECT_EQ(built.Alpha(CardWidth / 2, CardHeight / 2), 255);
        // Lossless and current: what the build wrote is what the drawing code draws now.
        EXPECT_TRUE(built.rgba == file.image.rgba);
    }
}

TEST_F(FontFiles, GeneratorFallsBackToTheStrokeFontAndSaysSo)
{
    const RunResult run = RunGenerator("--out '" + (folder / "Cards").string() + "' --font '" + (folder / "none.ttf").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("built-in stroke font"), std::string::npos) << run.output;
    const Lettering strokes;
    for (const std::string& name : DeckFileNames()) {
        EXPECT_TRUE(fs::is_regular_file(folder / "Cards" / name)) << name;
    }
    EXPECT_TRUE(Load(folder / "Cards" / "11.png").rgba == DrawFace(11, strokes).rgba);
}

TEST_F(FontFiles, GeneratorRefusesBadArgumentsAndUnwritableFolders)
{
    const fs::path blocker = folder / "file";
    std::ofstream(blocker) << "a file where the folder should be";
    struct Case {
        std::string arguments;
        int exitCode;
        const char* message;
    };
    for (const Case& each : {
             Case{"", 2, "--out DIR is required"},
             Case{"--out", 2, "--out needs a value"},
             Case{"--out x --colour red", 2, "unknown argument '--colour'"},
             Case{"--out '" + (blocker / "Cards").string() + "'", 1, "cannot create folder"},
         }) {
        SCOPED_TRACE(each.arguments);
        const RunResult run = RunGenerator(each.arguments);
        EXPECT_EQ(run.exitCode, each.exitCode) << run.output;
        EXPECT_NE(run.output.find(each.message), std::string::npos) << run.output;
    }
}

}  // namespace
