/*
 * Turns a line of text into one distance function plus the box its ink fills. Text picks a scale,
 * fetches a Glyph for each character, lays the glyphs side by side and returns a closure that
 * takes the nearest one. Glyphs come from two interchangeable makers, sampled grids from a loaded
 * font or polylines built in code, and both give an ink box and a distance relative to the pen.
 * Impl holds the font data and a glyph cache that Text fills as it goes. The returned field owns
 * copies, so it needs neither the cache nor the Lettering.
 */
#include "cardfaces/Lettering.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include <stb_truetype.h>

namespace CardArt {
namespace {

// One glyph in pixels: pen at the origin on the baseline, y down.
struct Glyph {
    Box ink;
    Field distance;
};

// Far larger than the distances met on a canvas, so min() drops it as soon as a real shape is
// near. It also seeds the inside-out box that collects stroke points.
constexpr float Nowhere = 1.0e6f;
// Space between the ink of neighbouring glyphs, as a share of the cap height ("10" stays one word).
constexpr float GlyphGap = 0.07f;

// [SECTION] Outline font: stb_truetype's distance field, sampled bilinearly.

// Distance range kept around each edge, in pixels; enough for the thickest weight we draw.
constexpr int SdfPadding = 10;
// Sample value on the outline itself; larger values lie inside. With 12.7 steps per pixel, 10
// pixels inside gives 255 and 10 pixels outside gives 1, so the padding uses the full range of a
// byte.
constexpr unsigned char SdfOnEdge = 128;
constexpr float SdfPerPixel = 127.0f / SdfPadding;

// A glyph's distances, row by row, already in pixels and negative inside. Sample needs a width and
// height of at least 1.
struct DistanceGrid {
    int width = 0;
    int height = 0;
    // Pixel position of the first sample's corner, relative to the pen.
    int left = 0;
    int top = 0;
    std::vector<float> distance;

    // Blends the four samples around the point. Points off the grid use the nearest border
    // position and add the distance to it.
    float Sample(Point local) const
    {
        // Samples sit at pixel centres.
        const float gx = local.x - static_cast<float>(left) - 0.5f;
        const float gy = local.y - static_cast<float>(top) - 0.5f;
        const float cx = std::clamp(gx, 0.0f, static_cast<float>(width - 1));
        const float cy = std::clamp(gy, 0.0f, static_cast<float>(height - 1));
        // Stops one short of the last column so that x1 is a true neighbour. With width 5 and cx
        // 4, x0 is 3, x1 is 4 and fx is 1, which reads the last column exactly. With width 1 both
        // indices are 0.
        const int x0 = std::min(static_cast<int>(cx), std::max(width - 2, 0));
        const int y0 = std::min(static_cast<int>(cy), std::max(height - 2, 0));
        const int x1 = std::min(x0 + 1, width - 1);
        const int y1 = std::min(y0 + 1, height - 1);
        const float fx = cx - static_cast<float>(x0);
        const float fy = cy - static_cast<float>(y0);
        const auto at = [this](int x, int y) { return distance[static_cast<std::size_t>(y) * width + x]; };
        const float upper = at(x0, y0) * (1.0f - fx) + at(x1, y0) * fx;
        const float lower = at(x0, y1) * (1.0f - fx) + at(x1, y1) * fx;
        // Beyond the grid the shape is at least as far as the grid's edge, plus the way there.
        return upper * (1.0f - fy) + lower * fy + std::hypot(gx - cx, gy - cy);
    }
};

Glyph OutlineGlyph(const stbtt_fontinfo& font, int codepoint, float scale)
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    unsigned char* sdf = stbtt_GetCodepointSDF(&font, scale, codepoint, SdfPadding, SdfOnEdge, SdfPerPixel, &width,
                                               &height, &left, &top);
    // A character without an outline, such as a space, ends here. Its box has no width and its
    // field is never inside, so it paints nothing and adds only a gap to the line.
    if (sdf == nullptr || !stbtt_GetCodepointBox(&font, codepoint, &x0, &y0, &x1, &y1)) {
        stbtt_FreeSDF(sdf, nullptr);
        return {{0.0f, 0.0f, 0.0f, 0.0f}, [](Point) { return Nowhere; }};
    }
    // Shared because Field is a std::function and must be copyable: each copy of the glyph then
    // points at one grid instead of duplicating the samples.
    auto grid = std::make_shared<DistanceGrid>();
    grid->width = width;
    grid->height = height;
    grid->left = left;
    grid->top = top;
    grid->distance.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < grid->distance.size(); ++i) {
        // Flips the sign, since stb grows inwards and a Field is negative inside: 128 becomes 0,
        // 255 becomes -10 and 1 becomes 10.
        grid->distance[i] = -(static_cast<float>(sdf[i]) - SdfOnEdge) / SdfPerPixel;
    }
    stbtt_FreeSDF(sdf, nullptr);
    // Font units are y up from the baseline.
    const Box ink{static_cast<float>(x0) * scale, -static_cast<float>(y1) * scale, static_cast<float>(x1) * scale,
                  -static_cast<float>(y0) * scale};
    return {ink, [grid](Point local) { return grid->Sample(local); }};
}

// [SECTION] Stroke font: polylines in a box one unit tall (y down, baseline at 1), drawn as
// round-capped strokes. Only what the cards show.

using Path = std::vector<Point>;

// Each path is a separate pen stroke. Its points are joined by straight segments, and a path of
// one point is a dot.
struct StrokeGlyph {
    std::vector<Path> paths;
};

// Half the stroke width, in glyph units.
constexpr float StrokeHalfWidth = 0.1f;

// Elliptic arc, angles in degrees counter-clockwise as seen on the card.
Path Arc(float cx, float cy, float rx, float ry, float fromDegrees, float toDegrees)
{
    // About one segment for every 6 degrees: a full circle gets 60, while a short arc still gets
    // 8. Both ends are included, so the path has steps + 1 points.
    const int steps = std::max(8, static_cast<int>(std::fabs(toDegrees - fromDegrees) / 6.0f));
    Path path;
    for (int i = 0; i <= steps; ++i) {
        const float degrees = fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) / static_cast<float>(steps);
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        path.push_back({cx + rx * std::cos(radians), cy - ry * std::sin(radians)});
    }
    return path;
}

// Joins two paths into one stroke. The end of the first and the start of the second are connected
// by a straight segment, even where they do not coincide.
Path Then(Path path, const Path& more)
{
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

// Half a turn within a box `width` wide and one unit tall, so (0, 0.68) with width 0.62 becomes
// (0.62, 0.32).
StrokeGlyph TurnedOver(StrokeGlyph glyph, float width)
{
    for (Path& path : glyph.paths) {
        for (Point& point : path) {
            point = {width - point.x, 1.0f - point.y};
        }
    }
    return glyph;
}

std::optional<StrokeGlyph> StrokeGlyphFor(char c)
{
    // Defined ahead of the switch because '9' is this shape turned over. The 0.62 passed there is
    // the width of the bowl, twice its radius of 0.31, so the turned bowl also starts at x 0.
    const StrokeGlyph six{{Arc(0.31f, 0.68f, 0.31f, 0.32f, 0.0f, 360.0f), Arc(0.33f, 0.68f, 0.33f, 0.7f, 70.0f, 180.0f)}};
    switch (c) {
    case '0':
        return StrokeGlyph{{Arc(0.31f, 0.5f, 0.31f, 0.5f, 0.0f, 360.0f)}};
    case '1':
        return StrokeGlyph{{{{0.06f, 0.2f}, {0.3f, 0.0f}, {0.3f, 1.0f}}}};
    case '2':
        return StrokeGlyph{{Then(Arc(0.3f, 0.29f, 0.29f, 0.29f, 165.0f, -35.0f), {{0.0f, 1.0f}, {0.62f, 1.0f}})}};
    case '3':
        return StrokeGlyph{
            {Then(Arc(0.3f, 0.25f, 0.26f, 0.25f, 150.0f, -90.0f), Arc(0.3f, 0.75f, 0.31f, 0.25f, 90.0f, -155.0f))}};
    case '4':
        return StrokeGlyph{{{{0.46f, 1.0f}, {0.46f, 0.0f}, {0.0f, 0.68f}, {0.64f, 0.68f}}}};
    case '5':
        return StrokeGlyph{
            {Then({{0.56f, 0.0f}, {0.1f, 0.0f}, {0.06f, 0.46f}}, Arc(0.3f, 0.67f, 0.31f, 0.33f, 140.0f, -150.0f))}};
    case '6':
        return six;
    case '7':
        return StrokeGlyph{{{{0.0f, 0.0f}, {0.62f, 0.0f}, {0.2f, 1.0f}}}};
    case '8':
        return StrokeGlyph{{Arc(0.31f, 0.25f, 0.25f, 0.25f, 0.0f, 360.0f), Arc(0.31f, 0.74f, 0.31f, 0.26f, 0.0f, 360.0f)}};
    case '9':
        return TurnedOver(six, 0.62f);
    case 'A':
        return StrokeGlyph{{{{0.0f, 1.0f}, {0.33f, 0.0f}, {0.66f, 1.0f}}, {{0.12f, 0.64f}, {0.54f, 0.64f}}}};
    case 'J':
        return StrokeGlyph{{Then({{0.56f, 0.0f}, {0.56f, 0.7f}}, Arc(0.29f, 0.7f, 0.27f, 0.3f, 0.0f, -160.0f))}};
    case 'Q':
        return StrokeGlyph{{Arc(0.33f, 0.5f, 0.33f, 0.5f, 0.0f, 360.0f), {{0.4f, 0.7f}, {0.68f, 1.04f}}}};
    case 'K':
        return StrokeGlyph{{{{0.0f, 0.0f}, {0.0f, 1.0f}}, {{0.6f, 0.0f}, {0.0f, 0.62f}}, {{0.2f, 0.44f}, {0.62f, 1.0f}}}};
    case '?':
        // The second path has a single point, which comes out as a round dot as wide as the
        // stroke.
        return StrokeGlyph{
            {Then(Arc(0.3f, 0.27f, 0.28f, 0.27f, 160.0f, -90.0f), {{0.3f, 0.72f}}), {{0.3f, 0.98f}}}};
    default:
        return std::nullopt;
    }
}

// Projects p onto the line through a and b and clamps to the ends, which is what makes caps and
// joins round. When a equals b, t stays 0 and the result is the distance to that point, without a
// division by zero.
float DistanceToSegment(Point p, Point a, Point b)
{
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float lengthSquared = abx * abx + aby * aby;
    const float t =
        lengthSquared > 0.0f ? std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + abx * t), p.y - (a.y + aby * t));
}

Glyph StrokeGlyphInPixels(char c, float capHeight)
{
    const std::optional<StrokeGlyph> glyph = StrokeGlyphFor(c);
    if (!glyph) {
        // Characters the stroke font lacks become a blank 0.3 cap heights wide, so they keep their
        // place in the line.
        return {{0.0f, 0.0f, 0.3f * capHeight, 0.0f}, [](Point) { return Nowhere; }};
    }
    // The stroke's half-width sits inside the cap height, above and below the skeleton.
    const float unit = capHeight / (1.0f + 2.0f * StrokeHalfWidth);
    const float halfWidth = StrokeHalfWidth * unit;
    std::vector<Path> paths = glyph->paths;
    // Starts inside out, so the first point sets all four sides.
    Box ink{Nowhere, Nowhere, -Nowhere, -Nowhere};
    for (Path& path : paths) {
        for (Point& point : path) {
            // Moves the baseline from y 1 to y 0 and leaves room for the stroke. With capHeight
            // 12, unit is 10 and halfWidth 1: y 0 lands at -11 and y 1 at -1, so the ink spans -12
            // to 0.
            point = {halfWidth + point.x * unit, (point.y - 1.0f) * unit - halfWidth};
            ink = {std::min(ink.x0, point.x), std::min(ink.y0, point.y), std::max(ink.x1, point.x),
                   std::max(ink.y1, point.y)};
        }
    }
    // The box so far holds only the skeleton; growing it by halfWidth takes in the stroke. The
    // field does the same by subtracting halfWidth from the distance to the nearest segment.
    return {ink.Grown(halfWidth), [paths = std::move(paths), halfWidth](Point local) {
                float nearest = Nowhere;
                for (const Path& path : paths) {
                    // The loop below starts at the second point and would skip a dot, so it is
                    // measured as a segment of no length.
                    if (path.size() == 1) {
                        nearest = std::min(nearest, DistanceToSegment(local, path[0], path[0]));
                    }
                    for (std::size_t i = 1; i < path.size(); ++i) {
                        nearest = std::min(nearest, DistanceToSegment(local, path[i - 1], path[i]));
                    }
                }
                return nearest - halfWidth;
            }};
}

}  // namespace

// [SECTION] Lettering

struct Lettering::Impl {
    // stbtt_fontinfo points into these bytes, so they must live as long as `font` and not be
    // changed after stbtt_InitFont.
    std::vector<unsigned char> fontBytes;
    stbtt_fontinfo font{};
    bool isOutline = false;
    // Labels repeat across the deck; a distance field costs far more than a lookup.
    mutable std::map<std::pair<char, float>, Glyph> glyphs;

    // Const, yet it adds to the cache without a lock, so calls on one Lettering must not overlap
    // between threads. The reference stays good while other glyphs are added, since a map does not
    // move its entries.
    const Glyph& GlyphAt(char c, float capHeight, float scale) const
    {
        // For an outline font the cap height alone would not do: the scale also depends on the
        // tallest glyph of the text, so one character can need several sizes at the same cap
        // height.
        const auto key = std::make_pair(c, isOutline ? scale : capHeight);
        auto found = glyphs.find(key);
        if (found == glyphs.end()) {
            // The cast keeps bytes above 127 from turning into negative code points. Each byte
            // counts as one character, so UTF-8 sequences are not decoded.
            Glyph glyph = isOutline ? OutlineGlyph(font, static_cast<unsigned char>(c), scale)
                                    : StrokeGlyphInPixels(c, capHeight);
            found = glyphs.emplace(key, std::move(glyph)).first;
        }
        return found->second;
    }

    // Font scale at which the tallest glyph of `text` stands `capHeight` pixels above the baseline.
    float OutlineScale(std::string_view text, float capHeight) const
    {
        int tallest = 0;
        for (char c : text) {
            int x0 = 0;
            int y0 = 0;
            int x1 = 0;
            int y1 = 0;
            if (stbtt_GetCodepointBox(&font, static_cast<unsigned char>(c), &x0, &y0, &x1, &y1)) {
                tallest = std::max(tallest, y1);
            }
        }
        // With a tallest glyph of 1400 font units and capHeight 70 the scale is 0.05. If nothing
        // rises above the baseline, the font's ascent to descent is fitted to capHeight, which
        // avoids dividing by zero.
        return tallest > 0 ? capHeight / static_cast<float>(tallest) : stbtt_ScaleForPixelHeight(&font, capHeight);
    }
};

Lettering::Lettering() : impl(std::make_unique<Impl>()) {}

std::optional<Lettering> Lettering::FromFontFile(const std::filesystem::path& file, std::string& problem)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot open font " + file.string();
        return std::nullopt;
    }
    Lettering lettering;
    Impl& impl = *lettering.impl;
    impl.fontBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file has no first byte for stb to read, so it goes straight to the error below.
    const int offset = impl.fontBytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl.fontBytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl.font, impl.fontBytes.data(), offset)) {
        problem = "not a TrueType or OpenType font: " + file.string();
        return std::nullopt;
    }
    // Glyph index 0 means the font has no such character. One missing character rejects the font,
    // so a card never mixes drawn and missing ranks.
    for (char c : std::string_view("A0123456789JQK?")) {
        if (stbtt_FindGlyphIndex(&impl.font, static_cast<unsigned char>(c)) == 0) {
            problem = std::string("font has no glyph for '") + c + "': " + file.string();
            return std::nullopt;
        }
    }
    // Set last, once the font has passed each check; from here on GlyphAt and Text take the
    // outline path.
    impl.isOutline = true;
    return lettering;
}

// Defaulted here, where Impl is complete, because unique_ptr must be able to delete it. A
// moved-from Lettering has no Impl and may only be assigned to or destroyed.
Lettering::Lettering(Lettering&&) noexcept = default;
Lettering& Lettering::operator=(Lettering&&) noexcept = default;
Lettering::~Lettering() = default;

bool Lettering::IsOutlineFont() const
{
    return impl->isOutline;
}

// Works in two passes: the first adds up the natural width, the second places the glyphs once the
// squeeze is known.
TextField Lettering::Text(std::string_view text, Point baselineCentre, float capHeight, float maxWidth,
                          float weight) const
{
    // One scale for the whole text keeps its characters in proportion. The stroke font sizes
    // itself from capHeight and ignores this.
    const float scale = impl->isOutline ? impl->OutlineScale(text, capHeight) : 0.0f;
    // The weight grows every glyph outwards, so the gap grows with it.
    const float gap = GlyphGap * capHeight + 2.0f * weight;
    std::vector<Glyph> line;
    float inkWidth = 0.0f;
    for (char c : text) {
        const Glyph& glyph = impl->GlyphAt(c, capHeight, scale);
        inkWidth += (line.empty() ? 0.0f : gap) + (glyph.ink.x1 - glyph.ink.x0);
        line.push_back(glyph);
    }
    // The weight widens the line on both sides; it counts against the width too.
    const float room = std::max(maxWidth - 2.0f * weight, 1.0f);
    const float squeeze = inkWidth > room ? room / inkWidth : 1.0f;

    // Copies, so the field stays valid whatever becomes of this lettering.
    struct Placed {
        Glyph glyph;
        float penX;
    };
    std::vector<Placed> placed;
    float cursor = baselineCentre.x - inkWidth * squeeze * 0.5f;
    Box ink{cursor, baselineCentre.y, cursor + inkWidth * squeeze, baselineCentre.y};
    for (Glyph& glyph : line) {
        // A glyph's ink rarely starts at its pen, so the pen is shifted to put the left edge of
        // the ink exactly at the cursor.
        const float penX = cursor - glyph.ink.x0 * squeeze;
        ink.y0 = std::min(ink.y0, baselineCentre.y + glyph.ink.y0);
        ink.y1 = std::max(ink.y1, baselineCentre.y + glyph.ink.y1);
        cursor += (glyph.ink.x1 - glyph.ink.x0 + gap) * squeeze;
        placed.push_back({std::move(glyph), penX});
    }
    const float baseline = baselineCentre.y;
    Field distance = [placed = std::move(placed), squeeze, baseline, weight](Point p) {
        float nearest = Nowhere;
        for (const Placed& each : placed) {
            // Maps the canvas point back into the unsqueezed glyph: with penX 10 and squeeze 0.75,
            // x 16 becomes 8.
            nearest = std::min(nearest, each.glyph.distance({(p.x - each.penX) / squeeze, p.y - baseline}));
        }
        // Moves the edge outwards: with weight 2, a point 1.5 pixels outside reads -0.5 and is
        // painted.
        return nearest - weight;
    };
    // The extra pixel leaves room for the soft edge, which reaches half a pixel past the outline.
    return {std::move(distance), ink.Grown(weight + 1.0f)};
}

}  // namespace CardArt
