/*
 * Draws the button, panel, countdown and backdrop images in memory and returns them with their
 * file names. A shape is a Field, a function of a point that is negative inside and positive
 * outside, in pixels; small wrappers shift, grow or soften one field to make another. DrawUiArt
 * calls a Draw function for each picture, which makes its own canvas, paints it from back to front
 * and converts it with ToImage. Later fills cover earlier ones, so the order of the Fill calls is
 * part of a drawing. Round icons start from IconPlate and add their symbol; the wide button plates
 * share its shading through PaintPlate.
 */
#include "uiart/UiArt.h"

#include "cardfaces/Shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace UiArt {
namespace {

using CardArt::Box;
using CardArt::Capsule;
using CardArt::Canvas;
using CardArt::Colour;
using CardArt::Field;
using CardArt::Image;
using CardArt::Point;
using CardArt::Polygon;
using CardArt::Rgb;
using CardArt::Union;

constexpr Colour White = Rgb(0xFFFFFF);
constexpr Colour Ink = Rgb(0x1A2033);

// PaintPlate lightens `body` towards white for the top of its gradient, and the icons reuse `rim`
// as the drop under their glyph, so changing a rim also changes that drop.
struct PlateColours {
    Colour body;
    // The darker edge under the body that makes the plate read as something to press.
    Colour rim;
};

constexpr PlateColours Green{Rgb(0x3CC46A), Rgb(0x22984A)};
constexpr PlateColours Blue{Rgb(0x3A9BEA), Rgb(0x2170B8)};
constexpr PlateColours Orange{Rgb(0xFF9A2E), Rgb(0xCC6C12)};
constexpr PlateColours Red{Rgb(0xF0555A), Rgb(0xB83338)};
constexpr PlateColours Grey{Rgb(0x9AA3AD), Rgb(0x6B737D)};
constexpr PlateColours Yellow{Rgb(0xF7C23A), Rgb(0xC7901A)};
constexpr PlateColours Purple{Rgb(0x8C6BE0), Rgb(0x6246B0)};

// Blends alpha along with the colour, which lets the gloss fade from 0.30 to 0.06 down its height.
// `t` is not clamped here; callers keep it in 0..1.
Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Replaces the alpha, it does not scale the one already there.
Colour WithAlpha(Colour colour, float alpha) {
    colour.a = alpha;
    return colour;
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// [SECTION] Fields beyond the card art's

Field Offset(Field shape, float dx, float dy) {
    // Moving the shape by +d means asking it about the point moved by -d: with dy = 6, the point y
    // = 150 is judged as y = 144. Positive dy is down. The closure holds its own copy of the
    // field, so the result does not depend on the argument staying alive.
    return [shape = std::move(shape), dx, dy](Point p) { return shape({p.x - dx, p.y - dy}); };
}

// Grows (negative) or shrinks (positive) a shape by `pixels` all round.
Field Inset(Field shape, float pixels) {
    // Adding to the distance moves the zero line inwards: inset by 6, a point 4 pixels inside (-4)
    // becomes +2, outside.
    return [shape = std::move(shape), pixels](Point p) { return shape(p) + pixels; };
}

// An edge `pixels` wide instead of one pixel: a cheap soft shadow.
Field Soft(Field shape, float pixels) {
    // Dividing flattens the slope but leaves the zero line in place, so the edge widens to both
    // sides of the outline. `pixels` must not be 0.
    return [shape = std::move(shape), pixels](Point p) { return shape(p) / pixels; };
}

// Negative at every point, so the box passed to Fill alone decides what is painted.
Field Everywhere() {
    return [](Point) { return -1.0f; };
}

// A round-ended arc about `centre`, opening towards +x, `halfAngle` radians either side.
Field Arc(Point centre, float radius, float halfAngle, float halfWidth) {
    const float sine = std::sin(halfAngle);
    const float cosine = std::cos(halfAngle);
    return [=](Point p) {
        // Folded about the x axis and turned, so the arc's end lies at (sine, cosine) * radius.
        const float across = std::fabs(p.y - centre.y);
        const float along = p.x - centre.x;
        // Past the arc's end angle the nearest point is the centre of the round end; before it,
        // the nearest point is on the circle. At 45 degrees and radius 20, the point straight
        // below the centre (across 20, along 0) is past the end and lies about 15.3 from it, so a
        // half width of 5 leaves it outside.
        const float distance = cosine * across > sine * along
                                   ? Length(across - sine * radius, along - cosine * radius)
                                   : std::fabs(Length(across, along) - radius);
        return distance - halfWidth;
    };
}

// [SECTION] Painting

// A vertical gradient over `area`, one row at a time (the canvas paints in one colour).
void FillVertical(Canvas& canvas, const Field& shape, Box area, Colour top, Colour bottom) {
    // Rows outside the canvas are skipped, and an area wholly above or below it paints nothing.
    const int first = std::max(0, static_cast<int>(std::floor(area.y0)));
    const int last = std::min(canvas.Height(), static_cast<int>(std::ceil(area.y1)));
    // At least 1, so a flat area cannot divide by zero below.
    const float span = std::max(1.0f, area.y1 - area.y0);
    for (int y = first; y < last; ++y) {
        // Taken at the row's middle: in an area from 0 to 44, row 0 gives 0.011 and row 43 gives
        // 0.989. The clamp covers the outer rows of an area with fractional edges.
        const float t = std::clamp((static_cast<float>(y) + 0.5f - area.y0) / span, 0.0f, 1.0f);
        canvas.Fill(shape, Mix(top, bottom, t), {area.x0, static_cast<float>(y), area.x1, static_cast<float>(y + 1)});
    }
}

// Shadow, rim, shaded body and a gloss across the top: the look of every pressable plate.
void PaintPlate(Canvas& canvas, const Field& body, Box bounds, PlateColours colours, float rimDepth) {
    // Shadow and rim lie below `bounds`, so they are filled over the whole canvas; `bounds` only
    // places the gradient and the gloss and must match the extent of `body`.
    const Box everything{0.0f, 0.0f, static_cast<float>(canvas.Width()), static_cast<float>(canvas.Height())};
    canvas.Fill(Soft(Offset(body, 0.0f, rimDepth + 4.0f), 5.0f), WithAlpha(Ink, 0.22f), everything);
    canvas.Fill(Offset(body, 0.0f, rimDepth), colours.rim, everything);
    FillVertical(canvas, body, bounds, Mix(colours.body, White, 0.28f), colours.body);
    // For an icon, bounds of 8 to 148 put the gloss bottom at 72.4. The corner radius is half the
    // gloss height, which rounds its ends fully, and the 6 pixel inset keeps a strip of plain body
    // around it.
    const float glossBottom = bounds.y0 + (bounds.y1 - bounds.y0) * 0.46f;
    const Field gloss = CardArt::Intersect(
        Inset(body, 6.0f), CardArt::RoundedRect({bounds.x0, bounds.y0, bounds.x1, glossBottom}, (glossBottom - bounds.y0) * 0.5f));
    FillVertical(canvas, gloss, {bounds.x0, bounds.y0, bounds.x1, glossBottom}, WithAlpha(White, 0.30f),
                 WithAlpha(White, 0.06f));
}

// White glyph with a soft drop in the plate's rim colour, so it stands off the body.
void PaintGlyph(Canvas& canvas, const Field& glyph, Colour drop) {
    canvas.Fill(Offset(glyph, 0.0f, 3.0f), WithAlpha(drop, 0.6f));
    canvas.Fill(glyph, White);
}

// [SECTION] Round icon buttons

constexpr int IconWidth = 160;
// Taller than wide to leave room under the disc: it ends at 78 + 70 = 148, the rim at 154 and the
// shadow's outline at 158, with 10 rows left for the soft edge.
constexpr int IconHeight = 168;
constexpr Point IconCentre{80.0f, 78.0f};
constexpr float IconRadius = 70.0f;

// Returns the canvas still open for painting, so the caller can add its symbol before ToImage.
Canvas IconPlate(PlateColours colours) {
    Canvas canvas(IconWidth, IconHeight);
    const Field body = CardArt::Circle(IconCentre, IconRadius);
    PaintPlate(canvas, body,
               {IconCentre.x - IconRadius, IconCentre.y - IconRadius, IconCentre.x + IconRadius, IconCentre.y + IconRadius},
               colours, 6.0f);
    return canvas;
}

// A speaker facing right with its magnet centred on `origin`.
Field Speaker(Point origin) {
    const float x = origin.x;
    const float y = origin.y;
    // The magnet reaches 4 pixels into the cone, so the union has no gap between them.
    return Union({CardArt::RoundedRect({x - 26.0f, y - 13.0f, x - 6.0f, y + 13.0f}, 4.0f),
                  Inset(Polygon({{x - 10.0f, y - 12.0f}, {x + 10.0f, y - 31.0f}, {x + 10.0f, y + 31.0f}, {x - 10.0f, y + 12.0f}}),
                        -2.0f)});
}

Image DrawSoundOn() {
    Canvas canvas = IconPlate(Green);
    // Shifted left to make room for the waves: speaker and waves together run from x = 36 to 118,
    // roughly centred on the disc.
    const Point origin{IconCentre.x - 18.0f, IconCentre.y};
    const Point mouth{origin.x + 14.0f, origin.y};
    const float spread = std::numbers::pi_v<float> / 4.0f;
    PaintGlyph(canvas,
               Union({Speaker(origin), Arc(mouth, 20.0f, spread, 5.0f), Arc(mouth, 37.0f, spread, 5.0f)}),
               Green.rim);
    return canvas.ToImage();
}

Image DrawSoundOff() {
    Canvas canvas = IconPlate(Grey);
    const Point origin{IconCentre.x - 14.0f, IconCentre.y};
    PaintGlyph(canvas, Speaker(origin), Grey.rim);
    // The cross: red, ringed in white so it stays clear on the grey plate.
    const Point c{origin.x + 38.0f, origin.y};
    // With the white half width of 9 the cross starts at 104 - 12 - 9 = 83, clear of the speaker,
    // which ends at 78.
    const float arm = 12.0f;
    const auto cross = [&](float halfWidth) {
        return Union({Capsule({c.x - arm, c.y - arm}, {c.x + arm, c.y + arm}, halfWidth),
                      Capsule({c.x - arm, c.y + arm}, {c.x + arm, c.y - arm}, halfWidth)});
    };
    // White must come first: the narrower red on top leaves 3.5 pixels of it showing all round.
    canvas.Fill(cross(9.0f), White);
    canvas.Fill(cross(5.5f), Rgb(0xF0444C));
    return canvas.ToImage();
}

Image DrawReview() {
    Canvas canvas = IconPlate(Orange);
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        // Starts at the top, since y grows downwards, and turns 36 degrees a step; even steps are
        // tips, odd ones notches. The star reaches 40 above its centre but only about 32 below,
        // which the 3 pixel shift down in the next lines evens out.
        const float angle = -std::numbers::pi_v<float> / 2.0f + static_cast<float>(i) * std::numbers::pi_v<float> / 5.0f;
        const float radius = i % 2 == 0 ? 40.0f : 17.0f;
        star.push_back({IconCentre.x + radius * std::cos(angle), IconCentre.y + 3.0f + radius * std::sin(angle)});
    }
    // Shrunk, then grown back: the same star with softly rounded points.
    PaintGlyph(canvas, Inset(Inset(Polygon(std::move(star)), 3.0f), -3.0f), Orange.rim);
    return canvas.ToImage();
}

Image DrawInfo() {
    Canvas canvas = IconPlate(Blue);
    const float x = IconCentre.x;
    PaintGlyph(canvas,
               Union({CardArt::Circle({x, 47.0f}, 9.5f), CardArt::RoundedRect({x - 9.0f, 64.0f, x + 9.0f, 110.0f}, 6.0f),
                      CardArt::RoundedRect({x - 16.0f, 64.0f, x + 2.0f, 73.0f}, 4.0f),
                      CardArt::RoundedRect({x - 16.0f, 102.0f, x + 16.0f, 111.0f}, 4.0f)}),
               Blue.rim);
    return canvas.ToImage();
}

Image DrawPoints() {
    Canvas canvas = IconPlate(Red);
    // The coin has colours of its own, so it is built here in steps (drop, gradient disc, ring,
    // letter) instead of through PaintGlyph, which fills in white.
    const Point c{IconCentre.x, IconCentre.y + 1.0f};
    canvas.Fill(CardArt::Circle({c.x, c.y + 3.0f}, 38.0f), WithAlpha(Red.rim, 0.7f));
    FillVertical(canvas, CardArt::Circle(c, 38.0f), {c.x - 38.0f, c.y - 38.0f, c.x + 38.0f, c.y + 38.0f}, Rgb(0xFFE27A),
                 Rgb(0xF5B82E));
    const Colour engraving = Rgb(0xB97A0A);
    canvas.Fill(CardArt::Outline(CardArt::Circle(c, 30.0f), 3.0f), WithAlpha(engraving, 0.7f));
    // "P": a stem and a bowl.
    const Field letter = Union({CardArt::RoundedRect({c.x - 13.0f, c.y - 20.0f, c.x - 4.0f, c.y + 21.0f}, 3.0f),
                                CardArt::Outline(CardArt::RoundedRect({c.x - 9.0f, c.y - 16.0f, c.x + 12.0f, c.y + 5.0f}, 10.0f), 8.0f)});
    canvas.Fill(letter, engraving);
    return canvas.ToImage();
}

Image DrawRanking() {
    Canvas canvas = IconPlate(Purple);
    // Heights follow IconCentre, but the x values are written out around 80 and would have to be
    // moved by hand. Each ball sits 3 pixels above its crown tip with radius 6, so it overlaps the
    // tip.
    const float y = IconCentre.y;
    PaintGlyph(canvas,
               Union({Polygon({{50.0f, y + 18.0f}, {45.0f, y - 20.0f}, {64.0f, y - 3.0f}, {80.0f, y - 28.0f},
                               {96.0f, y - 3.0f}, {115.0f, y - 20.0f}, {110.0f, y + 18.0f}}),
                      CardArt::RoundedRect({50.0f, y + 22.0f, 110.0f, y + 32.0f}, 3.0f), CardArt::Circle({45.0f, y - 23.0f}, 6.0f),
                      CardArt::Circle({80.0f, y - 31.0f}, 6.0f), CardArt::Circle({115.0f, y - 23.0f}, 6.0f)}),
               Purple.rim);
    return canvas.ToImage();
}

// The history: bars that come down from left to right on a base line, as the brain age should.
Image DrawHistory() {
    Canvas canvas = IconPlate(Yellow);
    // The bars share this bottom edge and drop by 16 pixels each, from 58 to 42 to 26; the base
    // line starts 4 pixels lower.
    const float base = IconCentre.y + 30.0f;
    PaintGlyph(canvas,
               Union({CardArt::RoundedRect({44.0f, base - 58.0f, 62.0f, base}, 4.0f),
                      CardArt::RoundedRect({71.0f, base - 42.0f, 89.0f, base}, 4.0f),
                      CardArt::RoundedRect({98.0f, base - 26.0f, 116.0f, base}, 4.0f),
                      CardArt::RoundedRect({38.0f, base + 4.0f, 122.0f, base + 12.0f}, 3.0f)}),
               Yellow.rim);
    return canvas.ToImage();
}

// A keyboard: three rows of keys, the space bar below.
Image DrawKeys() {
    Canvas canvas = IconPlate(Purple);
    const float top = IconCentre.y - 28.0f;
    PaintGlyph(canvas, CardArt::RoundedRect({30.0f, top, 130.0f, top + 58.0f}, 9.0f), Purple.rim);
    // Two rows of five keys in the rim colour, painted over the white case and so after it. The
    // columns run from x = 39 to 121, leaving 9 pixels at either side of the case.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            const float x = 39.0f + static_cast<float>(column) * 17.5f;
            const float y = top + 9.0f + static_cast<float>(row) * 15.0f;
            canvas.Fill(CardArt::RoundedRect({x, y, x + 12.0f, y + 10.0f}, 2.5f), Purple.rim);
        }
    }
    canvas.Fill(CardArt::RoundedRect({54.0f, top + 40.0f, 106.0f, top + 49.0f}, 2.5f), Purple.rim);
    return canvas.ToImage();
}

Image DrawBadge() {
    Canvas canvas(56, 56);
    const Point c{28.0f, 28.0f};
    canvas.Fill(Soft(CardArt::Circle({c.x, c.y + 2.0f}, 25.0f), 3.0f), WithAlpha(Ink, 0.25f));
    canvas.Fill(CardArt::Circle(c, 25.0f), White);
    // Radius 20 on the white 25 leaves a ring of 5 pixels; the box is the red disc's own extent,
    // so the gradient spans exactly its height.
    FillVertical(canvas, CardArt::Circle(c, 20.0f), {8.0f, 8.0f, 48.0f, 48.0f}, Rgb(0xFF6A72), Rgb(0xE62E3A));
    // The overlap of the two circles is a lens from y = 12 to 28, a highlight on the upper half of
    // the dot.
    canvas.Fill(CardArt::Intersect(CardArt::Circle(c, 16.0f), CardArt::Circle({c.x, c.y - 14.0f}, 14.0f)),
                WithAlpha(White, 0.35f));
    return canvas.ToImage();
}

// [SECTION] Button plates, panels, the countdown and the backdrop

constexpr int PlateWidth = 480;
constexpr int PlateHeight = 168;

Image DrawButtonPlate(PlateColours colours) {
    Canvas canvas(PlateWidth, PlateHeight);
    // The 20 rows under the body hold the rim (8) and the shadow (4 more), with 8 left for its
    // soft edge.
    const Box bounds{10.0f, 8.0f, static_cast<float>(PlateWidth) - 10.0f, 148.0f};
    PaintPlate(canvas, CardArt::RoundedRect(bounds, 52.0f), bounds, colours, 8.0f);
    return canvas.ToImage();
}

Image DrawPanel(int width, int height) {
    Canvas canvas(width, height);
    const Box bounds{10.0f, 8.0f, static_cast<float>(width) - 10.0f, static_cast<float>(height) - 16.0f};
    const Field body = CardArt::RoundedRect(bounds, 44.0f);
    canvas.Fill(Soft(Offset(body, 0.0f, 6.0f), 8.0f), WithAlpha(Ink, 0.28f));
    // This fill becomes the border: the gradient after it is inset by 5 pixels and leaves that
    // much showing.
    canvas.Fill(body, Rgb(0xD5DCE6));
    FillVertical(canvas, Inset(body, 5.0f), bounds, White, Rgb(0xEEF2F8));
    return canvas.ToImage();
}

Image DrawCountdownFrame() {
    Canvas canvas(920, 84);
    const Field outer = CardArt::RoundedRect({2.0f, 2.0f, 918.0f, 82.0f}, 40.0f);
    canvas.Fill(outer, Rgb(0x27324A));
    // The second field is a half plane, negative above y = 30, so the light outline shows only
    // along the top: y = 10 gives -20, y = 40 gives +10.
    canvas.Fill(CardArt::Intersect(CardArt::Outline(Inset(outer, 2.0f), 2.0f), [](Point p) { return p.y - 30.0f; }),
                WithAlpha(White, 0.18f));
    // The trough is 880 x 44 and centred in the 920 x 84 frame, the same size and corner radius as
    // the bar. Change it together with DrawCountdownBar, or the bar no longer fits.
    canvas.Fill(CardArt::RoundedRect({20.0f, 20.0f, 900.0f, 64.0f}, 22.0f), Rgb(0x141B2B));
    return canvas.ToImage();
}

Image DrawCountdownBar() {
    Canvas canvas(880, 44);
    const Box bounds{0.0f, 0.0f, 880.0f, 44.0f};
    const Field bar = CardArt::RoundedRect(bounds, 22.0f);
    FillVertical(canvas, bar, bounds, White, Rgb(0xD3D9E2));
    // The inset bar trims the strip at the round ends, so the shine stays 4 pixels inside the
    // outline.
    const Field shine = CardArt::Intersect(Inset(bar, 4.0f), CardArt::RoundedRect({10.0f, 5.0f, 870.0f, 17.0f}, 6.0f));
    canvas.Fill(shine, WithAlpha(White, 0.7f));
    return canvas.ToImage();
}

Image DrawBackdrop() {
    constexpr int Size = 64;
    Canvas canvas(Size, Size);
    const Colour veil = Rgb(0x0A0C18);
    // The shade varies in both directions and a fill has one colour, so each pixel gets its own
    // fill.
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / Size * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / Size * 2.0f - 1.0f;
            // 0 up to 0.3 from the centre and 1 from 1.2 on, where the middle of a side is at
            // about 1 and a corner at about 1.4. The next line smooths both ends of the ramp, so
            // no ring shows where it starts or stops.
            const float t = std::clamp((Length(u, v) - 0.3f) / 0.9f, 0.0f, 1.0f);
            const float edge = t * t * (3.0f - 2.0f * t);
            const Box pixel{static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1), static_cast<float>(y + 1)};
            // Alpha runs from 0.55 in the centre to 0.75 in the corners; the middle of a side gets
            // about 0.72.
            canvas.Fill(Everywhere(), WithAlpha(veil, 0.55f + 0.2f * edge), pixel);
        }
    }
    return canvas.ToImage();
}

}  // namespace

std::vector<UiFile> DrawUiArt() {
    std::vector<UiFile> files;
    files.push_back({"bt_soundon.png", DrawSoundOn()});
    files.push_back({"bt_soundoff.png", DrawSoundOff()});
    files.push_back({"bt_review.png", DrawReview()});
    files.push_back({"bt_info.png", DrawInfo()});
    files.push_back({"bt_points.png", DrawPoints()});
    files.push_back({"bt_ranking.png", DrawRanking()});
    files.push_back({"bt_history.png", DrawHistory()});
    files.push_back({"bt_keys.png", DrawKeys()});
    files.push_back({"badge.png", DrawBadge()});
    // Keep the count equal to the entries: a larger one would leave an entry with a null name,
    // from which no std::string can be made.
    const std::array<std::pair<const char*, PlateColours>, 6> plates{{
        {"plate_green.png", Green},
        {"plate_blue.png", Blue},
        {"plate_orange.png", Orange},
        {"plate_red.png", Red},
        {"plate_grey.png", Grey},
        {"plate_yellow.png", Yellow},
    }};
    for (const auto& [name, colours] : plates) {
        files.push_back({name, DrawButtonPlate(colours)});
    }
    // Both panels come from the same drawing, so margins, border and corners match and only the
    // gradient stretches with the height.
    files.push_back({"panel.png", DrawPanel(920, 724)});
    files.push_back({"panel_tall.png", DrawPanel(920, 1324)});
    files.push_back({"countdown_frame.png", DrawCountdownFrame()});
    files.push_back({"countdown_bar.png", DrawCountdownBar()});
    files.push_back({"backdrop.png", DrawBackdrop()});
    return files;
}

}  // namespace UiArt
