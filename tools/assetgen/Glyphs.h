// Glyphs: the symbols on emblems, icons and trophies, as signed distance shapes.
//
// Each maker takes the glyph's centre and half-size in pixels and returns a
// shape; the caller fills it (usually twice: a shadow, then the colour).
#pragma once

#include <functional>

#include "Image.h"

using Shape = std::function<float(float, float)>;

Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape ring(Shape s, float halfWidth);  // the outline of a shape
Shape moved(Shape s, float dx, float dy);
float ellipse(float x, float y, float cx, float cy, float a, float b, float rot);  // approximate

// Fills s with a soft shadow offset by (d, d), then with colour.
void stamp(Image& img, const Shape& s, Rgba colour, float d = 2.0f, float shadowAlpha = 0.45f);

namespace glyph {
Shape flag(float cx, float cy, float s);
Shape cup(float cx, float cy, float s);
Shape gem(float cx, float cy, float s);
Shape marbles(float cx, float cy, float s);
Shape podium(float cx, float cy, float s);
Shape bolt(float cx, float cy, float s);
Shape fallingMarble(float cx, float cy, float s);
Shape throwArrow(float cx, float cy, float s);
Shape badge(float cx, float cy, float s);
Shape asteroid(float cx, float cy, float s);
Shape crown(float cx, float cy, float s);
Shape shard(float cx, float cy, float s);
Shape clock(float cx, float cy, float s);
Shape stopwatch(float cx, float cy, float s);
Shape ringedPlanet(float cx, float cy, float s);
Shape crescent(float cx, float cy, float s);
Shape shootingStar(float cx, float cy, float s);
Shape comet(float cx, float cy, float s);
Shape galaxy(float cx, float cy, float s);
Shape rocket(float cx, float cy, float s);
Shape satellite(float cx, float cy, float s);
Shape constellation(float cx, float cy, float s);
Shape sun(float cx, float cy, float s);
Shape eclipse(float cx, float cy, float s);
Shape atom(float cx, float cy, float s);
Shape crystal(float cx, float cy, float s);
Shape star(float cx, float cy, float s);
Shape gauge(float cx, float cy, float s);
Shape protractor(float cx, float cy, float s);
Shape pathArc(float cx, float cy, float s);
Shape chevrons(float cx, float cy, float s, int count);
Shape heartArrow(float cx, float cy, float s);
Shape stopHand(float cx, float cy, float s);
Shape snowflake(float cx, float cy, float s);
// Motif k (0..59) of the bought emblems 60 + k, as their names say.
Shape shopMotif(int k, float cx, float cy, float s);
}  // namespace glyph
