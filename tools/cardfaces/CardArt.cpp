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

// [SECTION] Court figures
//
// A court card is a framed panel holding the figure's bust twice, the upper half turned half a
// turn for the lower, as on printed cards, so it reads the same from either end of the table.
// The robe is in the suit's colour and a small symbol stands by the head, so the suit reads at a
// glance; the headwear tells the rank: the king's crown and beard, the queen's tiara and long
// hair, the jack's cap and feather.

enum class Court { Jack, Queen, King };

constexpr Box CourtPanel{60.0f, 42.0f, Width - 60.0f, Height - 42.0f};
constexpr float CourtMiddle = Height * 0.5f;
// A warm dark apart from the spades' black, so a red court does not read as half a spade.
constexpr Colour FigureInk = Rgb(0x4A3428);
constexpr Colour Skin = Rgb(0xF6D2AE);
constexpr Colour Gold = Rgb(0xE2B23C);
constexpr Colour Steel = Rgb(0xC3CAD4);
constexpr Colour Linen = Rgb(0xFFFDF6);
constexpr Colour HairBrown = Rgb(0x6B4226);
constexpr Colour HairAuburn = Rgb(0xA8551F);
constexpr Colour HairGrey = Rgb(0xD9D4CB);
constexpr Colour Leaf = Rgb(0x3D8C40);

// Paints the upper half's shapes, each cut at the middle of the panel, and the same turned half
// a turn into the lower half.
class CourtPainter {
public:
    explicit CourtPainter(Canvas& canvas) : canvas(canvas) {}

    void Paint(const Field& shape, Colour colour)
    {
        // Drawn about the middle of the card, then grown to fill the panel.
        constexpr float Grow = 1.1f;
        const Field grown = [shape](Point p) {
            return shape({Width * 0.5f + (p.x - Width * 0.5f) / Grow, CourtMiddle + (p.y - CourtMiddle) / Grow}) * Grow;
        };
        const Field cut = Intersect(grown, Above(CourtMiddle));
        const Box upper{CourtPanel.x0, CourtPanel.y0, CourtPanel.x1, CourtMiddle + 1.0f};
        canvas.Fill(cut, colour, upper);
        canvas.Fill(Rotated180(cut, Width, Height), colour, Rotated180(upper, Width, Height));
    }

    // With the thin dark line printed court figures are drawn with.
    void PaintInked(const Field& shape, Colour colour)
    {
        Paint(shape, colour);
        Paint(Outline(shape, 1.6f), FigureInk);
    }

private:
    Canvas& canvas;
};

void DrawHeld(CourtPainter& painter, Court court)
{
    switch (court) {
    case Court::King:
        // A sword upright at his side: blade, guard and pommel.
        painter.PaintInked(Polygon({{78.0f, 62.0f}, {83.0f, 70.0f}, {83.0f, 150.0f}, {73.0f, 150.0f}, {73.0f, 70.0f}}),
                           Steel);
        painter.PaintInked(Capsule({68.0f, 146.0f}, {88.0f, 146.0f}, 3.5f), Gold);
        painter.PaintInked(Circle({78.0f, 162.0f}, 4.5f), Gold);
        break;
    case Court::Queen:
        // A flower on its stem.
        painter.PaintInked(Capsule({80.0f, 160.0f}, {80.0f, 104.0f}, 2.0f), Leaf);
        painter.PaintInked(Ellipse({87.0f, 128.0f}, {7.0f, 3.5f}), Leaf);
        for (int petal = 0; petal < 5; ++petal) {
            const float angle = static_cast<float>(petal) * 1.2566f;
            painter.PaintInked(Circle({80.0f + 6.0f * std::sin(angle), 96.0f - 6.0f * std::cos(angle)}, 5.0f),
                               Rgb(0xE8505B));
        }
        painter.Paint(Circle({80.0f, 96.0f}, 3.5f), Gold);
        break;
    case Court::Jack:
        // A halberd: shaft and head.
        painter.PaintInked(Capsule({78.0f, 70.0f}, {78.0f, 166.0f}, 2.5f), HairBrown);
        painter.PaintInked(Polygon({{78.0f, 52.0f}, {83.0f, 66.0f}, {78.0f, 72.0f}, {73.0f, 66.0f}}), Steel);
        painter.PaintInked(Polygon({{80.0f, 72.0f}, {92.0f, 68.0f}, {92.0f, 84.0f}, {80.0f, 80.0f}}), Steel);
        break;
    }
}

void DrawCourtFigure(Canvas& canvas, Suit suit, Court court)
{
    const Colour robe = SuitColour(suit);
    canvas.Fill(RoundedRect(CourtPanel, 12.0f), CourtCream, CourtPanel.Grown(1.0f));
    CourtPainter painter(canvas);

    // Behind the figure: what the hand holds, and the queen's long hair.
    DrawHeld(painter, court);
    if (court == Court::Queen) {
        painter.PaintInked(RoundedRect({99.0f, 86.0f, 141.0f, 150.0f}, 16.0f), HairAuburn);
    }

    // Shoulders and robe, a gold placket down its front, a white collar.
    const Field shoulders = RoundedRect({84.0f, 136.0f, 156.0f, 206.0f}, 26.0f);
    painter.PaintInked(shoulders, robe);
    painter.Paint(Intersect(RoundedRect({114.0f, 140.0f, 126.0f, 220.0f}, 3.0f), shoulders), Gold);
    painter.PaintInked(Ellipse({120.0f, 137.0f}, {19.0f, 7.0f}), Linen);

    // Neck and head.
    painter.PaintInked(RoundedRect({113.0f, 118.0f, 127.0f, 136.0f}, 4.0f), Skin);
    painter.PaintInked(Ellipse({120.0f, 106.0f}, {15.0f, 18.0f}), Skin);

    // Hair, beard, face.
    switch (court) {
    case Court::King:
        painter.PaintInked(Intersect(Ellipse({120.0f, 114.0f}, {16.0f, 18.0f}), [](Point p) { return 111.0f - p.y; }),
                           HairGrey);
        painter.Paint(Capsule({114.0f, 111.0f}, {126.0f, 111.0f}, 2.2f), HairGrey);
        break;
    case Court::Queen:
        painter.Paint(Intersect(Ellipse({120.0f, 100.0f}, {16.0f, 14.0f}), Above(95.0f)), HairAuburn);
        painter.Paint(Capsule({116.0f, 114.0f}, {124.0f, 114.0f}, 1.4f), Rgb(0xC0392B));
        break;
    case Court::Jack:
        painter.Paint(Intersect(Ellipse({120.0f, 100.0f}, {16.0f, 14.0f}), Above(96.0f)), HairBrown);
        painter.Paint(Capsule({117.0f, 114.0f}, {123.0f, 114.0f}, 1.3f), Rgb(0xC0392B));
        break;
    }
    painter.Paint(Circle({114.0f, 104.0f}, 1.9f), FigureInk);
    painter.Paint(Circle({126.0f, 104.0f}, 1.9f), FigureInk);

    // Headwear.
    switch (court) {
    case Court::King:
        painter.PaintInked(Polygon({{102.0f, 92.0f}, {102.0f, 66.0f}, {111.0f, 78.0f}, {120.0f, 60.0f}, {129.0f, 78.0f},
                                    {138.0f, 66.0f}, {138.0f, 92.0f}}),
                           Gold);
        painter.Paint(Circle({120.0f, 85.0f}, 3.2f), robe);
        painter.Paint(Circle({109.0f, 86.0f}, 2.4f), Rgb(0x2D55B0));
        painter.Paint(Circle({131.0f, 86.0f}, 2.4f), Rgb(0x2D55B0));
        break;
    case Court::Queen:
        painter.PaintInked(Union({RoundedRect({105.0f, 82.0f, 135.0f, 91.0f}, 3.0f), Circle({110.0f, 80.0f}, 4.0f),
                                  Circle({120.0f, 76.0f}, 5.0f), Circle({130.0f, 80.0f}, 4.0f)}),
                           Gold);
        painter.Paint(Circle({120.0f, 86.0f}, 2.6f), robe);
        break;
    case Court::Jack:
        // A feather in a cap of the suit's colour with a gold brim.
        painter.PaintInked(Polygon({{128.0f, 82.0f}, {141.0f, 56.0f}, {135.0f, 82.0f}}), Linen);
        painter.PaintInked(Intersect(Ellipse({120.0f, 84.0f}, {18.0f, 13.0f}), Above(86.0f)), robe);
        painter.PaintInked(Ellipse({120.0f, 87.0f}, {22.0f, 4.5f}), Gold);
        break;
    }

    // The suit by the head, the line between the halves, and the frame.
    painter.Paint(SuitSymbol(suit, {160.0f, 66.0f}, 24.0f), robe);
    canvas.Fill(Capsule({CourtPanel.x0 + 4.0f, CourtMiddle}, {CourtPanel.x1 - 4.0f, CourtMiddle}, 0.9f), robe,
                {CourtPanel.x0, CourtMiddle - 3.0f, CourtPanel.x1, CourtMiddle + 3.0f});
    Colour frame = robe;
    frame.a = 0.75f;
    canvas.Fill(Outline(RoundedRect(CourtPanel, 12.0f), 2.0f), frame, CourtPanel.Grown(2.0f));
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

    DrawCornerIndex(canvas, lettering, label, suit, false);
    DrawCornerIndex(canvas, lettering, label, suit, true);
    if (rank >= 10) {
        DrawCourtFigure(canvas, suit, static_cast<Court>(rank - 10));
        return canvas.ToImage();
    }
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
