// Draws the desktop icon at build time with the card art's shapes: three cards fanned on the
// green of the table, the front one of the odd suit, so the icon says what the game asks.
// The same layers give the PNG at any size and a scalable SVG, whose paths are the shapes'
// edges traced from their distance fields.
//
// Usage: oddcard_icon --out FILE.png [--size PIXELS]
//        oddcard_icon --svg FILE.svg
#include "cardfaces/CardArt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace CardArt;

struct Layer {
    Field shape;
    Colour colour;
};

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

void AddCard(std::vector<Layer>& layers, float size, float centreX, float degrees, Suit suit) {
    const float w = size * 0.34f;
    const float h = w * static_cast<float>(CardHeight) / static_cast<float>(CardWidth);
    const Point pivot{centreX, size * 0.5f};
    const Box box{pivot.x - w / 2, pivot.y - h / 2, pivot.x + w / 2, pivot.y + h / 2};
    const Field card = Turned(RoundedRect(box, w * 0.1f), pivot, degrees);
    layers.push_back({Outline(card, size * 0.016f), Rgb(0x1B3A2A)});
    layers.push_back({card, Rgb(0xFFFDF5)});
    layers.push_back({Turned(SuitSymbol(suit, pivot, w * 0.55f), pivot, degrees), SuitColour(suit)});
}

// The icon on a square of `size` units, back to front.
std::vector<Layer> IconLayers(float size) {
    std::vector<Layer> layers;
    const float margin = size * 0.03f;
    layers.push_back({RoundedRect({margin, margin, size - margin, size - margin}, size * 0.16f), Rgb(0x2E7D4F)});
    AddCard(layers, size, size * 0.25f, -16.0f, Suit::Spades);
    AddCard(layers, size, size * 0.75f, 16.0f, Suit::Spades);
    AddCard(layers, size, size * 0.50f, 0.0f, Suit::Hearts);
    return layers;
}

// The closed edges (field = 0) of a shape, traced by marching squares on a grid of `cells`
// squares over [0, size]: each edge crossing is a point shared by the two cells beside it, so
// the cells' segments chain into loops. Filled even-odd, the loops give the shape's holes too.
std::vector<std::vector<Point>> TraceLoops(const Field& shape, float size, int cells) {
    const int n = cells + 1;
    const float step = size / static_cast<float>(cells);
    std::vector<float> value(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            value[static_cast<std::size_t>(y) * n + x] = shape({x * step, y * step});
        }
    }
    auto at = [&](int x, int y) { return value[static_cast<std::size_t>(y) * n + x]; };
    // An edge crossing by its grid edge: even keys for the edge right of (x, y), odd for below it.
    auto horizontal = [&](int x, int y) { return 2L * (static_cast<long>(y) * n + x); };
    auto vertical = [&](int x, int y) { return 2L * (static_cast<long>(y) * n + x) + 1; };
    std::map<long, Point> points;
    auto crossing = [&](long key, int x0, int y0, int x1, int y1) {
        if (!points.contains(key)) {
            const float a = at(x0, y0);
            const float b = at(x1, y1);
            const float t = a / (a - b);
            points[key] = {(x0 + t * (x1 - x0)) * step, (y0 + t * (y1 - y0)) * step};
        }
        return key;
    };
    std::map<long, std::vector<long>> links;
    auto link = [&](long a, long b) {
        links[a].push_back(b);
        links[b].push_back(a);
    };
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const bool a = at(x, y) < 0;
            const bool b = at(x + 1, y) < 0;
            const bool c = at(x + 1, y + 1) < 0;
            const bool d = at(x, y + 1) < 0;
            const int inside = (a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0) | (d ? 8 : 0);
            if (inside == 0 || inside == 15) {
                continue;
            }
            auto top = [&] { return crossing(horizontal(x, y), x, y, x + 1, y); };
            auto bottom = [&] { return crossing(horizontal(x, y + 1), x, y + 1, x + 1, y + 1); };
            auto left = [&] { return crossing(vertical(x, y), x, y, x, y + 1); };
            auto right = [&] { return crossing(vertical(x + 1, y), x + 1, y, x + 1, y + 1); };
            const bool centreInside = (at(x, y) + at(x + 1, y) + at(x + 1, y + 1) + at(x, y + 1)) < 0;
            switch (inside) {
            case 1: case 14: link(left(), top()); break;
            case 2: case 13: link(top(), right()); break;
            case 3: case 12: link(left(), right()); break;
            case 4: case 11: link(right(), bottom()); break;
            case 6: case 9: link(top(), bottom()); break;
            case 7: case 8: link(left(), bottom()); break;
            case 5:
                if (centreInside) {
                    link(top(), right());
                    link(bottom(), left());
                } else {
                    link(left(), top());
                    link(right(), bottom());
                }
                break;
            case 10:
                if (centreInside) {
                    link(left(), top());
                    link(right(), bottom());
                } else {
                    link(top(), right());
                    link(bottom(), left());
                }
                break;
            default: break;
            }
        }
    }
    std::vector<std::vector<Point>> loops;
    std::map<long, bool> used;
    for (const auto& [start, ignored] : links) {
        if (used[start]) {
            continue;
        }
        std::vector<Point> loop;
        long previous = -1;
        long current = start;
        while (!used[current]) {
            used[current] = true;
            loop.push_back(points[current]);
            const std::vector<long>& next = links[current];
            const long ahead = next[0] != previous ? next[0] : (next.size() > 1 ? next[1] : next[0]);
            previous = current;
            current = ahead;
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Drops the points that lie within `tolerance` of the line through their kept neighbours.
std::vector<Point> Simplified(const std::vector<Point>& loop, float tolerance) {
    if (loop.size() < 4) {
        return loop;
    }
    std::vector<Point> kept{loop[0]};
    for (std::size_t i = 1; i < loop.size(); ++i) {
        const Point a = kept.back();
        const Point b = loop[i];
        const Point c = loop[(i + 1) % loop.size()];
        const float dx = c.x - a.x;
        const float dy = c.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float off = length > 0 ? std::fabs(dx * (b.y - a.y) - dy * (b.x - a.x)) / length : 0.0f;
        if (off > tolerance) {
            kept.push_back(b);
        }
    }
    return kept;
}

std::string Hex(Colour colour) {
    char text[8];
    auto byte = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(colour.r), byte(colour.g), byte(colour.b));
    return text;
}

bool WriteSvg(const std::string& out) {
    constexpr float Size = 256.0f;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    for (const Layer& layer : IconLayers(Size)) {
        std::string path;
        for (const std::vector<Point>& loop : TraceLoops(layer.shape, Size, 1024)) {
            const std::vector<Point> points = Simplified(loop, 0.02f);
            for (std::size_t i = 0; i < points.size(); ++i) {
                char text[40];
                std::snprintf(text, sizeof text, "%s%.2f %.2f", i == 0 ? "M" : "L", points[i].x, points[i].y);
                path += text;
            }
            path += "Z";
        }
        svg += "  <path fill=\"" + Hex(layer.colour) + "\" fill-rule=\"evenodd\" d=\"" + path + "\"/>\n";
    }
    svg += "</svg>\n";
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << svg;
    file.close();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::string svg;
    int size = 256;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") {
            out = argv[i + 1];
        } else if (flag == "--svg") {
            svg = argv[i + 1];
        } else if (flag == "--size") {
            size = std::atoi(argv[i + 1]);
        }
    }
    if ((out.empty() && svg.empty()) || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: oddcard_icon --out FILE.png [--size 16..1024] | --svg FILE.svg\n");
        return 2;
    }
    if (!svg.empty() && !WriteSvg(svg)) {
        std::fprintf(stderr, "oddcard_icon: cannot write %s\n", svg.c_str());
        return 1;
    }
    if (out.empty()) {
        return 0;
    }
    Canvas canvas(size, size);
    for (const Layer& layer : IconLayers(static_cast<float>(size))) {
        canvas.Fill(layer.shape, layer.colour);
    }
    if (const auto error = WritePng(canvas.ToImage(), out)) {
        std::fprintf(stderr, "oddcard_icon: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
