#include "cardfaces/CardArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace CardArt {
namespace {

constexpr float Width = static_cast<float>(CardWidth);
constexpr float Height = static_cast<float>(CardHeight);
constexpr float CornerRadius = 18.0f;
constexpr float BorderWidth = 2.5f;

constexpr Colour FaceWhite = Rgb(0xFFFFFF);
constexpr Colour BorderGrey = Rgb(0xA9AFBA);
constexpr Colour BackBlue = Rgb(0x1E3C8C);
constexpr Colour LatticeBlue = Rgb(0x2D55B0);
constexpr Colour FrameGold = Rgb(0xE9C25B);
constexpr Colour DiscCream = Rgb(0xFFF4D6);
constexpr Colour CourtCream = Rgb(0xFBF1D9);

// Corner index: rank over a small suit symbol, upright from either end of the card.
constexpr Point CornerRankBaseline{34.0f, 52.0f};
constexpr float CornerRankHeight = 38.0f;
constexpr float CornerRankMaxWidth = 44.0f;
constexpr Point CornerSuitCentre{34.0f, 74.0f};
constexpr float CornerSuitSize = 28.0f;

// Centre art: one big rank over one big symbol, what the player reads on a small phone.
constexpr Point BigRankBaseline{120.0f, 170.0f};
constexpr float BigRankHeight = 108.0f;
constexpr float BigRankMaxWidth = 116.0f;
constexpr Point BigSuitCentre{120.0f, 242.0f};
constexpr float BigSuitSize = 100.0f;

// Outline fonts are drawn a little heavier than the font's own weight, so thin digits survive
// being scaled down to a card on a phone.
float TextWeight(const Lettering& lettering, float capHeight)
{
    return lettering.IsOutlineFont() ? capHeight * 0.045f : 0.0f;
}

Box SymbolBox(Point centre, float size)
{
    return Box{centre.x - size * 0.5f, centre.y - size * 0.5f, centre.x + size * 0.5f, centre.y + size * 0.5f}.Grown(2.0f);
}

void FillText(Canvas& canvas, const TextField& text, Colour colour)
{
    canvas.Fill(text.distance, colour, text.ink);
}

// White card with a thin border and rounded, transparent corners; every card starts as a copy.
Canvas BlankCard()
{
    static const Canvas blank = [] {
        Canvas canvas(CardWidth, CardHeight);
        const Box card{0.0f, 0.0f, Width, Height};
        canvas.Fill(RoundedRect(card, CornerRadius), BorderGrey);
        canvas.Fill(RoundedRect(card.Grown(-BorderWidth), CornerRadius - BorderWidth), FaceWhite);
        return canvas;
    }();
    return blank;
}

void DrawCornerIndex(Canvas& canvas, const Lettering& lettering, std::string_view label, Suit suit, bool upsideDown)
{
    const Colour colour = SuitColour(suit);
    TextField rank = lettering.Text(label, CornerRankBaseline, CornerRankHeight, CornerRankMaxWidth,
                                    TextWeight(lettering, CornerRankHeight));
    Field symbol = SuitSymbol(suit, CornerSuitCentre, CornerSuitSize);
    Box symbolBox = SymbolBox(CornerSuitCentre, CornerSuitSize);
    if (upsideDown) {
        rank.distance = Rotated180(std::move(rank.distance), Width, Height);
        rank.ink = Rotated180(rank.ink, Width, Height);
        symbol = Rotated180(std::move(symbol), Width, Height);
        symbolBox = Rotated180(symbolBox, Width, Height);
    }
    FillText(canvas, rank, colour);
    canvas.Fill(symbol, colour, symbolBox);
}

// Court cards get a cream panel framed in the suit colour, so J, Q and K stand apart from the
// number cards; it keeps clear of both corner indices.
void DrawCourtPanel(Canvas& canvas, Suit suit)
{
    const Box panel{60.0f, 46.0f, Width - 60.0f, Height - 40.0f};
    canvas.Fill(RoundedRect(panel, 14.0f), CourtCream, panel.Grown(1.0f));
    Colour frame = SuitColour(suit);
    frame.a = 0.6f;
    canvas.Fill(Outline(RoundedRect(panel, 14.0f), 2.0f), frame, panel.Grown(2.0f));
}

// Navy panel with a fine diagonal lattice and a gold frame, inside the white card.
Canvas BackDesign()
{
    Canvas canvas = BlankCard();
    const Box panelBox = Box{0.0f, 0.0f, Width, Height}.Grown(-10.0f);
    const Field panel = RoundedRect(panelBox, CornerRadius - 8.0f);
    canvas.Fill(panel, BackBlue, panelBox);

    constexpr float period = 22.0f;
    const Field lattice = [](Point p) {
        // Distance to the nearest line of each diagonal family; lines one pixel wide.
        const auto toLine = [](float along) {
            const float phase = along / period - std::floor(along / period + 0.5f);
            return std::fabs(phase) * period;
        };
        const float u = (p.x + p.y) * 0.70710678f;
        const float v = (p.x - p.y) * 0.70710678f;
        return std::min(toLine(u), toLine(v)) - 0.75f;
    };
    canvas.Fill(Intersect(lattice, panel), LatticeBlue, panelBox);

    const Box frameBox = panelBox.Grown(-8.0f);
    canvas.Fill(Outline(RoundedRect(frameBox, CornerRadius - 14.0f), 2.5f), FrameGold, frameBox.Grown(2.0f));
    return canvas;
}

}  // namespace

std::string_view RankLabel(int rank)
{
    static constexpr std::array<std::string_view, RanksPerSuit> labels{"A", "2", "3",  "4", "5", "6", "7",
                                                                       "8", "9", "10", "J", "Q", "K"};
    return rank >= 0 && rank < RanksPerSuit ? labels[static_cast<std::size_t>(rank)] : std::string_view{};
}

Colour SuitColour(Suit suit)
{
    switch (suit) {
    case Suit::Spades:
        return Rgb(0x1B1B24);
    case Suit::Hearts:
        return Rgb(0xD3202E);
    // Green-black and red-orange, so the four rows of a spread differ in colour as well as shape.
    case Suit::Clubs:
        return Rgb(0x0D6138);
    case Suit::Diamonds:
        return Rgb(0xF05A14);
    }
    return Rgb(0x000000);
}

Image DrawSuitSymbol(Suit suit, int size, Colour colour)
{
    Canvas canvas(size, size);
    const float half = static_cast<float>(size) * 0.5f;
    canvas.Fill(SuitSymbol(suit, {half, half}, static_cast<float>(size)), colour);
    return canvas.ToImage();
}

Image DrawFace(int face, const Lettering& lettering)
{
    Canvas canvas = BlankCard();
    if (face < 0 || face >= FaceCount) {
        return canvas.ToImage();
    }
    const Suit suit = static_cast<Suit>(face / RanksPerSuit);
    const int rank = face % RanksPerSuit;
    const std::string_view label = RankLabel(rank);
    const Colour colour = SuitColour(suit);

    if (rank >= 10) {
        DrawCourtPanel(canvas, suit);
    }
    DrawCornerIndex(canvas, lettering, label, suit, false);
    DrawCornerIndex(canvas, lettering, label, suit, true);
    FillText(canvas,
             lettering.Text(label, BigRankBaseline, BigRankHeight, BigRankMaxWidth, TextWeight(lettering, BigRankHeight)),
             colour);
    canvas.Fill(SuitSymbol(suit, BigSuitCentre, BigSuitSize), colour, SymbolBox(BigSuitCentre, BigSuitSize));
    return canvas.ToImage();
}

Image DrawBack()
{
    return BackDesign().ToImage();
}

Image DrawQuestionCard(const Lettering& lettering)
{
    Canvas canvas = BackDesign();
    const Point centre{Width * 0.5f, Height * 0.5f};
    const float radius = 76.0f;
    const Box discBox = Box{centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius}.Grown(4.0f);
    canvas.Fill(Circle(centre, radius), DiscCream, discBox);
    canvas.Fill(Outline(Circle(centre, radius), 5.0f), FrameGold, discBox);
    const float markHeight = 112.0f;
    FillText(canvas,
             lettering.Text("?", {centre.x, centre.y + markHeight * 0.5f}, markHeight, radius * 1.4f,
                            TextWeight(lettering, markHeight)),
             BackBlue);
    return canvas.ToImage();
}

std::vector<CardFile> DrawDeck(const Lettering& lettering)
{
    std::vector<CardFile> files;
    files.reserve(FaceCount + 2);
    for (int face = 0; face < FaceCount; ++face) {
        files.push_back({std::to_string(face) + ".png", DrawFace(face, lettering)});
    }
    files.push_back({"question.png", DrawQuestionCard(lettering)});
    files.push_back({"back.png", DrawBack()});
    return files;
}

}  // namespace CardArt
