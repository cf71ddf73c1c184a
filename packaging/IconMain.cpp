// Draws the desktop icon at build time with the card art's raster: three cards fanned on the
// green of the table, the front one of the odd suit, so the icon says what the game asks.
//
// Usage: oddcard_icon --out FILE [--size PIXELS]
#include "cardfaces/CardArt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace CardArt;

// The shape turned by `degrees` (clockwise on screen) about `pivot`.
Field Turned(Field shape, Point pivot, float degrees) {
    const float radians = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return [shape = std::move(shape), pivot, c, s](Point p) {
        const float dx = p.x - pivot.x;
        const float dy = p.y - pivot.y;
        return shape({pivot.x + c * dx + s * dy, pivot.y - s * dx + c * dy});
    };
}

void DrawCard(Canvas& canvas, float size, float centreX, float degrees, Suit suit) {
    const float w = size * 0.34f;
    const float h = w * static_cast<float>(CardHeight) / static_cast<float>(CardWidth);
    const Point pivot{centreX, size * 0.5f};
    const Box box{pivot.x - w / 2, pivot.y - h / 2, pivot.x + w / 2, pivot.y + h / 2};
    const Field card = Turned(RoundedRect(box, w * 0.1f), pivot, degrees);
    canvas.Fill(Outline(card, size * 0.016f), Rgb(0x1B3A2A));
    canvas.Fill(card, Rgb(0xFFFDF5));
    canvas.Fill(Turned(SuitSymbol(suit, pivot, w * 0.55f), pivot, degrees), SuitColour(suit));
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    int size = 256;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") {
            out = argv[i + 1];
        } else if (flag == "--size") {
            size = std::atoi(argv[i + 1]);
        }
    }
    if (out.empty() || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: oddcard_icon --out FILE [--size 16..1024]\n");
        return 2;
    }
    const float s = static_cast<float>(size);
    Canvas canvas(size, size);
    const float margin = s * 0.03f;
    canvas.Fill(RoundedRect({margin, margin, s - margin, s - margin}, s * 0.16f), Rgb(0x2E7D4F));
    DrawCard(canvas, s, s * 0.25f, -16.0f, Suit::Spades);
    DrawCard(canvas, s, s * 0.75f, 16.0f, Suit::Spades);
    DrawCard(canvas, s, s * 0.50f, 0.0f, Suit::Hearts);
    if (const auto error = WritePng(canvas.ToImage(), out)) {
        std::fprintf(stderr, "oddcard_icon: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
