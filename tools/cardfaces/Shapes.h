// The vector shapes of the card art as signed distance fields: the four suit symbols and the
// few plain shapes the card layout is made of.
//
// Implements: exact or gradient-normalised distances, good for a one-pixel anti-aliased edge.
// Does not: promise exact distances far from an edge (unions and cuts are bounds there).
#pragma once

#include "cardfaces/Raster.h"

#include <vector>

namespace CardArt {

// Face index order: face = suit * 13 + rank.
enum class Suit { Spades = 0, Hearts = 1, Clubs = 2, Diamonds = 3 };

// Distance to a suit symbol in its own unit square: centred on the origin, y up, the symbol
// fits [-0.5, 0.5] on both axes.
float SuitDistance(Suit suit, Point unitPoint);

// The symbol `size` pixels tall centred on `centre` (canvas pixels, y down).
Field SuitSymbol(Suit suit, Point centre, float size);

Field RoundedRect(Box box, float radius);
Field Circle(Point centre, float radius);

Field Ellipse(Point centre, Point radii);
// A stroke of round ends from `a` to `b`, `radius` thick on each side.
Field Capsule(Point a, Point b, float radius);
// A closed polygon through `corners`, in either winding.
Field Polygon(std::vector<Point> corners);
// Above the line y = `y` (canvas y grows downwards).
Field Above(float y);

// A line of `width` pixels along the edge of `shape`, centred on it.
Field Outline(Field shape, float width);
// Where both shapes are.
Field Intersect(Field a, Field b);
// Where any of the shapes is.
Field Union(std::vector<Field> shapes);
// The shape turned half a turn about the centre of a canvas of that size (the lower corner index).
Field Rotated180(Field shape, float canvasWidth, float canvasHeight);
Box Rotated180(Box box, float canvasWidth, float canvasHeight);

}  // namespace CardArt
