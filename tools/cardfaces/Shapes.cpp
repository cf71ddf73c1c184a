#include "cardfaces/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace CardArt {
namespace {

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Union with a small fillet of radius about k, so lobes and stems meet without a notch.
float SmoothUnion(float a, float b, float k)
{
    const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

// The classic distance-field heart: tip at the origin, lobes up, 1.207 wide and 1.104 tall.
float HeartNative(float x, float y)
{
    x = std::fabs(x);
    if (x + y > 1.0f) {
        return Length(x - 0.25f, y - 0.75f) - std::sqrt(2.0f) / 4.0f;
    }
    const float toCrease = x * x + (y - 1.0f) * (y - 1.0f);
    const float along = 0.5f * std::max(x + y, 0.0f);
    const float toSide = (x - along) * (x - along) + (y - along) * (y - along);
    const float distance = std::sqrt(std::min(toCrease, toSide));
    return x > y ? distance : -distance;
}

constexpr float HeartNativeWidth = 1.2071f;
constexpr float HeartNativeHeight = 1.1036f;

// A stem that flares from a thin neck at `top` to a wide foot at the bottom of the unit square;
// concave sides, like a printed spade or club.
float Stem(Point p, float top, float neckHalfWidth, float flare)
{
    const float bottom = -0.5f;
    const float length = top - bottom;
    const float t = std::clamp((top - p.y) / length, 0.0f, 1.0f);
    const float halfWidth = neckHalfWidth + flare * t * t;
    const float slope = flare * 2.0f * t / length;
    // The sides are an implicit curve; dividing by its gradient keeps the edge one pixel soft.
    const float side = (std::fabs(p.x) - halfWidth) / std::sqrt(1.0f + slope * slope);
    return std::max(side, std::max(bottom - p.y, p.y - top));
}

float Heart(Point p)
{
    const float scale = 0.98f / HeartNativeWidth;
    return HeartNative(p.x / scale, p.y / scale + HeartNativeHeight * 0.5f) * scale;
}

float Spade(Point p)
{
    // A heart turned over, tip at the top edge, standing on a stem.
    const float scale = 0.9f / HeartNativeWidth;
    const float body = HeartNative(p.x / scale, (0.5f - p.y) / scale) * scale;
    return SmoothUnion(body, Stem(p, -0.12f, 0.03f, 0.15f), 0.03f);
}

float Club(Point p)
{
    const float radius = 0.22f;
    const float top = Length(p.x, p.y - (0.5f - radius)) - radius;
    const float sides = Length(std::fabs(p.x) - 0.25f, p.y + 0.03f) - radius;
    // Fills the hollow where the three lobes meet.
    const float middle = Length(p.x, p.y - 0.04f) - 0.1f;
    const float lobes = SmoothUnion(SmoothUnion(top, sides, 0.04f), middle, 0.04f);
    return SmoothUnion(lobes, Stem(p, 0.0f, 0.03f, 0.16f), 0.03f);
}

float Diamond(Point p)
{
    // Rhombus with half-diagonals (0.38, 0.5).
    const float bx = 0.38f;
    const float by = 0.5f;
    const float x = std::fabs(p.x);
    const float y = std::fabs(p.y);
    const float h = std::clamp(((bx - 2.0f * x) * bx - (by - 2.0f * y) * by) / (bx * bx + by * by), -1.0f, 1.0f);
    const float distance = Length(x - 0.5f * bx * (1.0f - h), y - 0.5f * by * (1.0f + h));
    return x * by + y * bx - bx * by > 0.0f ? distance : -distance;
}

}  // namespace

float SuitDistance(Suit suit, Point unitPoint)
{
    switch (suit) {
    case Suit::Spades:
        return Spade(unitPoint);
    case Suit::Hearts:
        return Heart(unitPoint);
    case Suit::Clubs:
        return Club(unitPoint);
    case Suit::Diamonds:
        return Diamond(unitPoint);
    }
    return 1.0f;
}

Field SuitSymbol(Suit suit, Point centre, float size)
{
    return [=](Point p) {
        return SuitDistance(suit, {(p.x - centre.x) / size, (centre.y - p.y) / size}) * size;
    };
}

Field RoundedRect(Box box, float radius)
{
    const float centreX = (box.x0 + box.x1) * 0.5f;
    const float centreY = (box.y0 + box.y1) * 0.5f;
    const float innerHalfWidth = (box.x1 - box.x0) * 0.5f - radius;
    const float innerHalfHeight = (box.y1 - box.y0) * 0.5f - radius;
    return [=](Point p) {
        const float qx = std::fabs(p.x - centreX) - innerHalfWidth;
        const float qy = std::fabs(p.y - centreY) - innerHalfHeight;
        return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Field Circle(Point centre, float radius)
{
    return [=](Point p) { return Length(p.x - centre.x, p.y - centre.y) - radius; };
}

Field Ellipse(Point centre, Point radii)
{
    // Scaled to the unit circle and back by the gradient: close to the true distance near the
    // edge, which is all a one-pixel edge needs.
    return [=](Point p) {
        const float x = (p.x - centre.x) / radii.x;
        const float y = (p.y - centre.y) / radii.y;
        const float k0 = Length(x, y);
        const float k1 = Length(x / radii.x, y / radii.y);
        return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min(radii.x, radii.y);
    };
}

Field Capsule(Point a, Point b, float radius)
{
    return [=](Point p) {
        const float abx = b.x - a.x;
        const float aby = b.y - a.y;
        const float lengthSquared = abx * abx + aby * aby;
        const float t =
            lengthSquared > 0.0f ? std::clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / lengthSquared, 0.0f, 1.0f) : 0.0f;
        return Length(p.x - a.x - abx * t, p.y - a.y - aby * t) - radius;
    };
}

Field Polygon(std::vector<Point> corners)
{
    return [corners = std::move(corners)](Point p) {
        float nearest = std::numeric_limits<float>::max();
        bool inside = false;
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point a = corners[j];
            const Point b = corners[i];
            const float ex = b.x - a.x;
            const float ey = b.y - a.y;
            const float wx = p.x - a.x;
            const float wy = p.y - a.y;
            const float lengthSquared = ex * ex + ey * ey;
            const float t = lengthSquared > 0.0f ? std::clamp((wx * ex + wy * ey) / lengthSquared, 0.0f, 1.0f) : 0.0f;
            nearest = std::min(nearest, Length(wx - ex * t, wy - ey * t));
            // Crossings of a ray to the right: an odd count is inside.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey) {
                inside = !inside;
            }
        }
        return inside ? -nearest : nearest;
    };
}

Field Above(float y)
{
    return [y](Point p) { return p.y - y; };
}

Field Outline(Field shape, float width)
{
    return [shape = std::move(shape), width](Point p) { return std::fabs(shape(p)) - width * 0.5f; };
}

Field Intersect(Field a, Field b)
{
    return [a = std::move(a), b = std::move(b)](Point p) { return std::max(a(p), b(p)); };
}

Field Union(std::vector<Field> shapes)
{
    return [shapes = std::move(shapes)](Point p) {
        float distance = std::numeric_limits<float>::max();
        for (const Field& shape : shapes) {
            distance = std::min(distance, shape(p));
        }
        return distance;
    };
}

Field Rotated180(Field shape, float canvasWidth, float canvasHeight)
{
    return [shape = std::move(shape), canvasWidth, canvasHeight](Point p) {
        return shape({canvasWidth - p.x, canvasHeight - p.y});
    };
}

Box Rotated180(Box box, float canvasWidth, float canvasHeight)
{
    return {canvasWidth - box.x1, canvasHeight - box.y1, canvasWidth - box.x0, canvasHeight - box.y0};
}

}  // namespace CardArt
