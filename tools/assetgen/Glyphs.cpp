/*
 * Builds icon shapes as signed-distance functions: a Shape takes a point and gives a value below
 * zero inside the figure and above zero outside. Small builders bind coordinates to the sdf
 * primitives, combinators merge or cut the results, and the motif functions place such parts
 * around a centre (cx, cy) in multiples of a size s, with y growing downwards. Building a motif
 * paints nothing; the work happens when stamp hands the Shape to an Image, which samples it. The
 * returned closures hold copies of their inputs, so they outlive the function that built them.
 * shopMotif turns a number into one of the motifs.
 */
#include "Glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// The points are a flat list x0, y0, x1, y1 and so on. Moving the list into the closure builds it
// once, where the lambdas below that call sdf::starPoints build theirs again at every sample.
Shape poly(std::vector<float> pts) {
    return [pts = std::move(pts)](float x, float y) { return sdf::polygon(x, y, pts); };
}
Shape circ(float cx, float cy, float r) {
    return [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); };
}
Shape seg(float ax, float ay, float bx, float by, float w) {
    return [=](float x, float y) { return sdf::segment(x, y, ax, ay, bx, by, w); };
}
// Takes a centre and half extents, not a corner and a size. In flag, for example, a centre of x0 +
// 0.75 s with a half width of 0.75 s puts the cloth's left edge exactly on the pole.
Shape rbox(float cx, float cy, float hw, float hh, float r = 0) {
    return [=](float x, float y) { return sdf::box(x, y, cx, cy, hw, hh, r); };
}
// An arc of a circle from angle a0 to a1 (radians, 0 = right, clockwise on screen).
Shape arc(float cx, float cy, float r, float a0, float a1, float w) {
    return [=](float x, float y) {
        // atan2 answers between -pi and pi, but callers pass spans beyond that, so the angle is
        // compared as an offset from the span's middle and wrapped. For cup's left handle (0.5 pi
        // to 1.5 pi) the middle is pi; a point at -0.9 pi gives -1.9 pi, which wraps to 0.1 pi and
        // counts as on the arc.
        float a = std::atan2(y - cy, x - cx);
        // a0 must not be greater than a1: a negative half would fail the test below for every
        // point and leave just the two end dots.
        const float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
        float rel = a - mid;
        while (rel > kPi) rel -= 2 * kPi;
        while (rel < -kPi) rel += 2 * kPi;
        // Beside the arc the distance is measured along the radius, so w is half the stroke's
        // thickness.
        if (std::fabs(rel) <= half) return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
        // Past either end the nearest point of the arc is one of its two end points, which gives
        // the stroke round caps of radius w.
        const float e0x = cx + std::cos(a0) * r, e0y = cy + std::sin(a0) * r;
        const float e1x = cx + std::cos(a1) * r, e1y = cy + std::sin(a1) * r;
        return std::min(std::hypot(x - e0x, y - e0y), std::hypot(x - e1x, y - e1y)) - w;
    };
}
// The union of a list: the smallest distance wins. An empty list yields 1e9 everywhere, a shape
// with no inside, so chevrons with a count of 0 draws nothing instead of failing.
Shape all(std::vector<Shape> parts) {
    return [parts = std::move(parts)](float x, float y) {
        float d = 1e9f;
        for (const auto& p : parts) d = std::min(d, p(x, y));
        return d;
    };
}
}  // namespace

// A point is inside the union when it is inside either shape, hence the smaller of the two values.
Shape unite(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
// Negating b turns its inside out, and the larger value keeps points that are in a and not in b.
// With a = -5 and b = -2 the result is 2, outside; with b = 3 it is -3, inside, with the cut as
// the nearest edge.
Shape subtract(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
// Turns a filled shape into a band centred on its old edge, w to each side. In clock a circle of
// radius 0.82 s with w = 0.1 s becomes a rim from 0.72 s to 0.92 s.
Shape ring(Shape s, float w) {
    return [=](float x, float y) { return std::fabs(s(x, y)) - w; };
}
// Shifts the sample back rather than the shape forward, so a positive dx moves the picture right
// and a positive dy moves it down.
Shape moved(Shape s, float dx, float dy) {
    return [=](float x, float y) { return s(x - dx, y - dy); };
}

// Signed distance to a turned ellipse, by a first-order estimate rather than an exact solution. It
// is accurate near the edge and drifts further away, so use it for fills and thin outlines, not
// for wide offsets. Both a and b must be non-zero, as they are divisors.
float ellipse(float x, float y, float cx, float cy, float a, float b, float rot) {
    const float c = std::cos(rot), sn = std::sin(rot);
    const float dx = x - cx, dy = y - cy;
    // Turns the point back by rot into the ellipse's own axes. Since y grows downwards, a positive
    // rot turns the ellipse clockwise on screen.
    const float lx = dx * c + dy * sn, ly = -dx * sn + dy * c;
    // k is 1 on the edge, below 1 inside and above 1 outside, whatever the size of the ellipse.
    const float k = std::sqrt((lx * lx) / (a * a) + (ly * ly) / (b * b));
    // Scale the implicit value by the local gradient length: close enough for thin rings.
    const float gx = lx / (a * a), gy = ly / (b * b);
    // The gradient of k * k is twice (gx, gy), which is where the 2 * g in the next line comes
    // from.
    const float g = std::hypot(gx, gy);
    // For a = 2, b = 1 and the point (3, 0), k * k is 2.25 and g is 0.75, so the result is 1.25 /
    // 1.5 = 0.83 against a true distance of 1. At the centre g is 0 and the division has no
    // meaning; the smaller half axis, negated, is the exact depth there.
    return g > 1e-6f ? (k * k - 1) / (2 * g) : -std::min(a, b);
}

// Paints the shadow first, so that the coloured shape lies over it. Holes cut in the shape are
// holes in the shadow too, and shadow from a neighbouring part may show through them.
void stamp(Image& img, const Shape& s, Rgba colour, float d, float shadowAlpha) {
    // The offset is the same to the right and down, in the shape's own units; a d of 0 or less
    // leaves the shadow out.
    if (d > 0) img.fillSdf(moved(s, d, d), rgb(0, 0, 0, shadowAlpha));
    img.fillSdf(s, colour);
}

namespace glyph {

Shape flag(float cx, float cy, float s) {
    // The pole stands at x0 and the cloth hangs from top, 1.5 s wide and s high. The cell grid
    // below is counted from this same corner.
    const float x0 = cx - s * 0.7f, top = cy - s * 0.9f;
    Shape pole = seg(x0, top, x0, cy + s * 0.95f, s * 0.08f);
    // A waving cloth with a checker of holes, so it reads as a finish flag.
    Shape cloth = [=](float x, float y) {
        // u runs from 0 at the pole to 1 at the free edge, so the sine below makes one full wave
        // over the cloth and is zero at the pole, where the cloth stays attached.
        const float u = (x - x0) / (s * 1.5f);
        const float wave = std::sin(u * 2 * kPi) * s * 0.08f;
        // Bending the sample's height instead of the box lets one plain box and one plain grid do:
        // the outline and the holes wave together because both use yy.
        const float yy = y - wave;
        float d = sdf::box(x, yy, x0 + s * 0.75f, top + s * 0.5f, s * 0.75f, s * 0.5f, s * 0.04f);
        // Cells of 0.25 s divide the cloth into 6 columns and 4 rows without a remainder.
        const float cell = s * 0.25f;
        // floor, not a bare cast, because a cast rounds towards zero and would merge the cells on
        // both sides of the pole. With s = 40 a cell is 10 wide, so a sample 25 from the pole lies
        // in column 2.
        const int ix = static_cast<int>(std::floor((x - x0) / cell)),
                  iy = static_cast<int>(std::floor((yy - top) / cell));
        // Cells with an odd column and row sum become holes. In the top row column 1 is open and
        // column 2 is solid.
        if ((ix + iy) & 1) {
            const float ccx = x0 + (ix + 0.5f) * cell, ccy = top + (iy + 0.5f) * cell;
            // Cuts just the cell the sample lies in. That settles inside and outside correctly,
            // but a sample in a solid cell does not see the distance to the holes beside it.
            d = std::max(d, -sdf::box(x, yy, ccx, ccy, cell * 0.5f, cell * 0.5f));
        }
        return d;
    };
    return unite(pole, cloth);
}

Shape cup(float cx, float cy, float s) {
    // The bowl is a circle cut off flat. The second term of the max is positive above cy - 0.85 s,
    // which removes the circle's top.
    Shape bowl = [=](float x, float y) {
        const float d = sdf::circle(x, y, cx, cy - s * 0.55f, s * 0.62f);
        return std::max(d, (cy - s * 0.85f) - y);  // flat rim
    };
    // Covers the heights from cy - 0.91 s to cy - 0.73 s, so the lip hides the line where the bowl
    // is cut.
    Shape lip = rbox(cx, cy - s * 0.82f, s * 0.66f, s * 0.09f, s * 0.05f);
    // The left handle spans the half turn through pi and the right one the half turn through 0, so
    // both bulge outwards and their ends lie against the bowl.
    Shape handles = unite(arc(cx - s * 0.6f, cy - s * 0.5f, s * 0.25f, kPi * 0.5f, kPi * 1.5f, s * 0.07f),
                          arc(cx + s * 0.6f, cy - s * 0.5f, s * 0.25f, -kPi * 0.5f, kPi * 0.5f, s * 0.07f));
    // Starts at cy, inside the bowl, whose lowest point is cy + 0.07 s, and ends at cy + 0.6 s
    // where the base begins. Moving one of these parts alone opens a gap.
    Shape stem = rbox(cx, cy + s * 0.3f, s * 0.1f, s * 0.3f);
    Shape base = rbox(cx, cy + s * 0.72f, s * 0.45f, s * 0.12f, s * 0.05f);
    return all({bowl, lip, handles, stem, base});
}

// The grooves run between the body's corners: the cross line joins the two widest ones, and the
// others meet at the bottom tip and at the middle of the top edge. A change to the outline needs
// the same change in the groove ends.
Shape gem(float cx, float cy, float s) {
    Shape body = poly({cx - s * 0.9f, cy - s * 0.3f, cx - s * 0.5f, cy - s * 0.75f, cx + s * 0.5f,
                       cy - s * 0.75f, cx + s * 0.9f, cy - s * 0.3f, cx, cy + s * 0.9f});
    // Facet lines cut in as thin grooves.
    Shape facets = all({seg(cx - s * 0.9f, cy - s * 0.3f, cx + s * 0.9f, cy - s * 0.3f, s * 0.035f),
                        seg(cx - s * 0.3f, cy - s * 0.3f, cx, cy + s * 0.9f, s * 0.035f),
                        seg(cx + s * 0.3f, cy - s * 0.3f, cx, cy + s * 0.9f, s * 0.035f),
                        seg(cx - s * 0.3f, cy - s * 0.3f, cx, cy - s * 0.75f, s * 0.035f),
                        seg(cx + s * 0.3f, cy - s * 0.3f, cx, cy - s * 0.75f, s * 0.035f)});
    return subtract(body, facets);
}

Shape marbles(float cx, float cy, float s) {
    // One marble with a highlight hole up and to the left. The hole is cut before the marbles are
    // joined, so it touches its own marble alone. Capturing by reference is sound here because m
    // runs before the function returns and the shapes it gives back keep copies.
    auto m = [&](float x, float y, float r) {
        return subtract(circ(x, y, r), circ(x - r * 0.35f, y - r * 0.35f, r * 0.22f));
    };
    return all({m(cx - s * 0.45f, cy + s * 0.35f, s * 0.45f), m(cx + s * 0.5f, cy + s * 0.38f, s * 0.42f),
                m(cx, cy - s * 0.4f, s * 0.48f)});
}

Shape podium(float cx, float cy, float s) {
    return all({rbox(cx, cy + s * 0.2f, s * 0.32f, s * 0.7f, s * 0.04f),
                rbox(cx - s * 0.66f, cy + s * 0.45f, s * 0.32f, s * 0.45f, s * 0.04f),
                rbox(cx + s * 0.66f, cy + s * 0.6f, s * 0.32f, s * 0.3f, s * 0.04f), [=](float x, float y) {
                    return sdf::polygon(x, y, sdf::starPoints(cx, cy - s * 0.8f, 5, s * 0.28f, s * 0.12f));
                }});
}

Shape bolt(float cx, float cy, float s) {
    return poly({cx + s * 0.25f, cy - s, cx - s * 0.55f, cy + s * 0.1f, cx - s * 0.05f, cy + s * 0.1f,
                 cx - s * 0.3f, cy + s, cx + s * 0.6f, cy - s * 0.2f, cx + s * 0.08f, cy - s * 0.2f});
}

Shape fallingMarble(float cx, float cy, float s) {
    Shape ball = subtract(circ(cx, cy - s * 0.45f, s * 0.45f), circ(cx - s * 0.15f, cy - s * 0.6f, s * 0.1f));
    Shape arrow = all({seg(cx, cy + s * 0.15f, cx, cy + s * 0.9f, s * 0.08f),
                       seg(cx - s * 0.3f, cy + s * 0.6f, cx, cy + s * 0.9f, s * 0.08f),
                       seg(cx + s * 0.3f, cy + s * 0.6f, cx, cy + s * 0.9f, s * 0.08f)});
    Shape edge = all({seg(cx - s * 1.0f, cy + s * 0.15f, cx - s * 0.55f, cy + s * 0.15f, s * 0.07f),
                      seg(cx + s * 0.55f, cy + s * 0.15f, cx + s * 1.0f, cy + s * 0.15f, s * 0.07f)});
    return all({ball, arrow, edge});
}

Shape throwArrow(float cx, float cy, float s) {
    // Negative angles lie above the centre, so the curve rises from the left and comes down on the
    // right.
    Shape curve = arc(cx, cy + s * 0.55f, s * 0.9f, -kPi * 0.95f, -kPi * 0.2f, s * 0.09f);
    // The arc's end point, worked out again to place the head. The centre, the radius 0.9 s and
    // the angle -0.2 pi must match the arc above, or the head comes loose from the curve.
    const float hx = cx + std::cos(-kPi * 0.2f) * s * 0.9f,
                hy = cy + s * 0.55f + std::sin(-kPi * 0.2f) * s * 0.9f;
    Shape head = poly(
        {hx + s * 0.32f, hy + s * 0.02f, hx - s * 0.22f, hy - s * 0.12f, hx + s * 0.02f, hy - s * 0.42f});
    // Centred close enough to the arc's start, about 0.15 s away, that its radius of 0.22 s covers
    // the blunt end.
    Shape ball = circ(cx - s * 0.85f, cy + s * 0.55f, s * 0.22f);
    return all({curve, head, ball});
}

Shape badge(float cx, float cy, float s) {
    // Twelve points with nearly equal outer and inner radii, 0.62 s and 0.52 s, read as a
    // scalloped seal rather than a star.
    Shape disc = [=](float x, float y) {
        return sdf::polygon(x, y, sdf::starPoints(cx, cy - s * 0.2f, 12, s * 0.62f, s * 0.52f));
    };
    Shape tails = unite(poly({cx - s * 0.35f, cy + s * 0.1f, cx - s * 0.05f, cy + s * 0.2f, cx - s * 0.3f,
                              cy + s, cx - s * 0.45f, cy + s * 0.8f, cx - s * 0.6f, cy + s * 0.9f}),
                        poly({cx + s * 0.35f, cy + s * 0.1f, cx + s * 0.05f, cy + s * 0.2f, cx + s * 0.3f,
                              cy + s, cx + s * 0.45f, cy + s * 0.8f, cx + s * 0.6f, cy + s * 0.9f}));
    // Cuts a groove from 0.29 s to 0.39 s around the disc's centre after disc and tails are
    // joined, so a tail cannot fill it again.
    return subtract(unite(disc, tails), ring(circ(cx, cy - s * 0.2f, s * 0.34f), s * 0.05f));
}

Shape asteroid(float cx, float cy, float s) {
    std::vector<float> pts;
    // The corners go round at even angles and just their radius varies, so the outline cannot
    // cross itself. The hash is given the corner number and constants, never the position or size,
    // so the rock's form does not depend on where it is drawn.
    for (int i = 0; i < 14; ++i) {
        const float a = 2 * kPi * i / 14;
        const float r = s * (0.55f + 0.18f * hashUnit(i, 3, 77u));
        pts.push_back(cx + s * 0.2f + std::cos(a) * r);
        pts.push_back(cy + s * 0.1f + std::sin(a) * r);
    }
    // Craters as rims, off the centre line, so the rock never looks like a face.
    Shape rock =
        subtract(poly(pts), all({ring(circ(cx + s * 0.45f, cy - s * 0.15f, s * 0.16f), s * 0.035f),
                                 ring(circ(cx + s * 0.1f, cy + s * 0.42f, s * 0.09f), s * 0.03f),
                                 ring(circ(cx + s * 0.52f, cy + s * 0.38f, s * 0.06f), s * 0.025f)}));
    // The rock's centre sits 0.2 s to the right, which leaves the left side free for these three
    // streaks.
    Shape trails = all({seg(cx - s * 1.0f, cy - s * 0.55f, cx - s * 0.45f, cy - s * 0.3f, s * 0.06f),
                        seg(cx - s * 1.05f, cy - s * 0.05f, cx - s * 0.5f, cy + s * 0.05f, s * 0.06f),
                        seg(cx - s * 0.9f, cy + s * 0.5f, cx - s * 0.45f, cy + s * 0.45f, s * 0.06f)});
    return unite(rock, trails);
}

Shape crown(float cx, float cy, float s) {
    Shape body = poly({cx - s * 0.85f, cy + s * 0.55f, cx - s * 0.95f, cy - s * 0.45f, cx - s * 0.45f, cy, cx,
                       cy - s * 0.7f, cx + s * 0.45f, cy, cx + s * 0.95f, cy - s * 0.45f, cx + s * 0.85f,
                       cy + s * 0.55f});
    // Spans cy + 0.6 s to cy + 0.84 s, while the body ends at cy + 0.55 s: a gap of 0.05 s keeps
    // the band apart from the crown.
    Shape band = rbox(cx, cy + s * 0.72f, s * 0.88f, s * 0.12f, s * 0.04f);
    Shape jewels = all({circ(cx - s * 0.95f, cy - s * 0.55f, s * 0.13f), circ(cx, cy - s * 0.82f, s * 0.14f),
                        circ(cx + s * 0.95f, cy - s * 0.55f, s * 0.13f)});
    // The round hole comes out of the joined shape, below the middle point and clear of the band.
    return subtract(all({body, band, jewels}), circ(cx, cy + s * 0.25f, s * 0.14f));
}

Shape shard(float cx, float cy, float s) {
    Shape body = poly({cx, cy - s, cx + s * 0.45f, cy - s * 0.35f, cx + s * 0.3f, cy + s * 0.75f, cx, cy + s,
                       cx - s * 0.3f, cy + s * 0.75f, cx - s * 0.45f, cy - s * 0.35f});
    // One ridge from tip to tip and two lines from the shoulders that meet it at cy - 0.1 s. They
    // start on the body's own corners, so they have to follow any change of the outline.
    Shape cut = all({seg(cx, cy - s, cx, cy + s, s * 0.03f),
                     seg(cx - s * 0.45f, cy - s * 0.35f, cx, cy - s * 0.1f, s * 0.03f),
                     seg(cx + s * 0.45f, cy - s * 0.35f, cx, cy - s * 0.1f, s * 0.03f)});
    return subtract(body, cut);
}

Shape clock(float cx, float cy, float s) {
    std::vector<Shape> parts{ring(circ(cx, cy, s * 0.82f), s * 0.1f),
                             seg(cx, cy, cx, cy - s * 0.55f, s * 0.08f),
                             seg(cx, cy, cx + s * 0.4f, cy + s * 0.12f, s * 0.08f)};
    // Step 0 is the mark on the right, and the steps go on clockwise. The marks sit at 0.6 s,
    // inside the rim's inner edge of 0.72 s.
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * i / 12;
        parts.push_back(circ(cx + std::cos(a) * s * 0.6f, cy + std::sin(a) * s * 0.6f, s * 0.04f));
    }
    return all(parts);
}

Shape stopwatch(float cx, float cy, float s) {
    // The face is lowered to make room for the button. The whole then reaches from cy - 0.9 s to
    // cy + 0.94 s, close to evenly around the centre.
    const float y = cy + s * 0.12f;
    return all({ring(circ(cx, y, s * 0.72f), s * 0.1f), rbox(cx, y - s * 0.93f, s * 0.18f, s * 0.09f),
                seg(cx, y - s * 0.82f, cx, y - s * 0.72f, s * 0.07f),
                seg(cx, y, cx + s * 0.3f, y - s * 0.4f, s * 0.08f), circ(cx, y, s * 0.1f),
                seg(cx + s * 0.55f, y - s * 0.75f, cx + s * 0.7f, y - s * 0.9f, s * 0.07f)});
}

Shape ringedPlanet(float cx, float cy, float s) {
    Shape body = circ(cx, cy, s * 0.52f);
    // A thin band along an ellipse whose right end points up. The tilt of -0.35 is repeated in the
    // lambdas below, and all of them must agree for the halves to meet.
    Shape orbit = [=](float x, float y) {
        return std::fabs(ellipse(x, y, cx, cy, s * 0.98f, s * 0.3f, -0.35f)) - s * 0.07f;
    };
    // The ring passes behind the planet's upper half: cut it there.
    Shape front = [=](float x, float y) {
        // ly below is the sample's height across the ring's tilted long axis: negative on the far,
        // upper side and positive on the near one. Within 0.08 s of the planet the far side
        // answers 1e9, so the ring stops a little short of the planet's edge instead of touching
        // it.
        const float o = orbit(x, y);
        const float c = std::cos(-0.35f), sn = std::sin(-0.35f);
        const float ly = -(x - cx) * sn + (y - cy) * c;
        return (ly < 0 && sdf::circle(x, y, cx, cy, s * 0.52f) < s * 0.08f) ? 1e9f : o;
    };
    // The same ellipse with a half width of 0.14 s against the ring's 0.07 s. Cut from the planet,
    // it leaves a clear line of about 0.07 s on each side of the ring in front.
    Shape gap = [=](float x, float y) {
        return std::fabs(ellipse(x, y, cx, cy, s * 0.98f, s * 0.3f, -0.35f)) - s * 0.14f;
    };
    return unite(subtract(body,
                          [=](float x, float y) {
                              // Cuts the groove in the lower half alone. Elsewhere the cutter
                              // answers 1e9, which subtract negates, so the body's own value
                              // stands.
                              const float c = std::cos(-0.35f), sn = std::sin(-0.35f);
                              const float ly = -(x - cx) * sn + (y - cy) * c;
                              return ly > 0 ? gap(x, y) : 1e9f;
                          }),
                 front);
}

Shape crescent(float cx, float cy, float s) {
    // The cutting circle reaches past the big one at the upper right (0.45 s offset plus 0.68 s
    // radius against 0.8 s), so the crescent is open there. The small star lies wholly within the
    // space it leaves.
    return unite(subtract(circ(cx, cy, s * 0.8f), circ(cx + s * 0.4f, cy - s * 0.2f, s * 0.68f)),
                 [=](float x, float y) {
                     return sdf::polygon(
                         x, y, sdf::starPoints(cx + s * 0.45f, cy + s * 0.1f, 4, s * 0.25f, s * 0.07f));
                 });
}

Shape shootingStar(float cx, float cy, float s) {
    const float sx = cx + s * 0.35f, sy = cy - s * 0.35f;
    Shape st = [=](float x, float y) {
        return sdf::polygon(x, y, sdf::starPoints(sx, sy, 5, s * 0.5f, s * 0.21f, 0.3f));
    };
    // The long streak follows the diagonal through (cx, cy) to the lower left. The two thinner
    // ones are mirror images of each other across it.
    Shape trail = all({seg(sx - s * 0.35f, sy + s * 0.35f, cx - s * 0.95f, cy + s * 0.95f, s * 0.08f),
                       seg(sx - s * 0.45f, sy + s * 0.05f, cx - s * 0.95f, cy + s * 0.45f, s * 0.05f),
                       seg(sx - s * 0.05f, sy + s * 0.45f, cx - s * 0.45f, cy + s * 0.95f, s * 0.05f)});
    return unite(st, trail);
}

Shape comet(float cx, float cy, float s) {
    const float hx = cx + s * 0.4f, hy = cy + s * 0.4f;
    Shape head = circ(hx, hy, s * 0.38f);
    // Three tails fanning away from the head, thinner towards their ends.
    std::vector<Shape> parts{head};
    // Tail ends as multiples of s from the glyph's centre, not from the head, which is why the
    // lines below subtract hx and hy again.
    const float ends[3][2] = {{-0.95f, -0.45f}, {-0.75f, -0.75f}, {-0.45f, -0.95f}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 8; ++i) {
            // A segment has one width, so a taper is made from eight pieces, each beginning where
            // the one before ended.
            const float t0 = i / 8.0f, t1 = (i + 1) / 8.0f;
            const float x0 = hx + (cx + ends[k][0] * s - hx) * t0, y0 = hy + (cy + ends[k][1] * s - hy) * t0;
            const float x1 = hx + (cx + ends[k][0] * s - hx) * t1, y1 = hy + (cy + ends[k][1] * s - hy) * t1;
            // The width falls in steps from full at the head to 0.3 of it in the last piece, where
            // t0 is 0.875. The middle tail goes from 0.2 s down to 0.06 s.
            parts.push_back(seg(x0, y0, x1, y1, s * (k == 1 ? 0.2f : 0.13f) * (1 - 0.8f * t0)));
        }
    return all(parts);
}

Shape galaxy(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx, cy, s * 0.2f)};
    for (int arm = 0; arm < 2; ++arm)
        for (int i = 0; i < 18; ++i) {
            const float t0 = i / 18.0f, t1 = (i + 1) / 18.0f;
            auto pt = [&](float t, float& x, float& y) {
                // The second arm starts half a turn on, opposite the first. Over t from 0 to 1 the
                // angle grows by 2.6 / 2 * 1.3 = 1.69 pi, a little over 300 degrees.
                const float a = arm * kPi + t * 2.6f * kPi / 2 * 1.3f;
                // Starts at 0.15 s, under the core of radius 0.2 s, so the arms grow out of it
                // without a gap, and ends at 0.95 s.
                const float r = s * (0.15f + 0.8f * t);
                x = cx + std::cos(a) * r;
                y = cy + std::sin(a) * r * 0.8f;
            };
            float x0, y0, x1, y1;
            pt(t0, x0, y0);
            pt(t1, x1, y1);
            // Thins the arm from 0.13 s to 0.045 s in its last piece. The factors must keep this
            // above zero up to t0 = 17 / 18.
            parts.push_back(seg(x0, y0, x1, y1, s * (0.13f - 0.09f * t0)));
        }
    return all(parts);
}

Shape rocket(float cx, float cy, float s) {
    Shape body = [=](float x, float y) {
        // Rotated 35 degrees so it flies up and to the right.
        const float a = 0.6f, c = std::cos(a), sn = std::sin(a);
        // Turns the sample back by the angle, which turns the picture clockwise: the nose, drawn
        // at (0, -s) from the centre, lands up and to the right.
        const float lx = (x - cx) * c + (y - cy) * sn, ly = -(x - cx) * sn + (y - cy) * c;
        // Puts the turned offset back around (cx, cy), so the outlines below can be written for an
        // upright rocket.
        const float X = cx + lx, Y = cy + ly;
        float d = sdf::polygon(X, Y,
                               {cx, cy - s, cx + s * 0.28f, cy - s * 0.55f, cx + s * 0.28f, cy + s * 0.45f,
                                cx - s * 0.28f, cy + s * 0.45f, cx - s * 0.28f, cy - s * 0.55f});
        d = std::min(
            d, sdf::polygon(
                   X, Y, {cx - s * 0.28f, cy, cx - s * 0.6f, cy + s * 0.6f, cx - s * 0.28f, cy + s * 0.4f}));
        d = std::min(
            d, sdf::polygon(
                   X, Y, {cx + s * 0.28f, cy, cx + s * 0.6f, cy + s * 0.6f, cx + s * 0.28f, cy + s * 0.4f}));
        // The flame begins at cy + 0.5 s, 0.05 s below the hull's end, and stays a separate piece.
        d = std::min(
            d, sdf::polygon(
                   X, Y, {cx - s * 0.18f, cy + s * 0.5f, cx + s * 0.18f, cy + s * 0.5f, cx, cy + s * 0.95f}));
        // The window is cut after all the unions, so no part joined earlier can cover it.
        d = std::max(d, -sdf::circle(X, Y, cx, cy - s * 0.35f, s * 0.13f));
        return d;
    };
    return body;
}

// Each panel is split by a thin line before the parts are joined. The lines are longer than the
// panels are high, 0.3 s against 0.2 s to each side, so the cut goes right through.
Shape satellite(float cx, float cy, float s) {
    return all({rbox(cx, cy, s * 0.22f, s * 0.3f, s * 0.05f),
                subtract(rbox(cx - s * 0.68f, cy, s * 0.36f, s * 0.2f),
                         seg(cx - s * 0.68f, cy - s * 0.3f, cx - s * 0.68f, cy + s * 0.3f, s * 0.03f)),
                subtract(rbox(cx + s * 0.68f, cy, s * 0.36f, s * 0.2f),
                         seg(cx + s * 0.68f, cy - s * 0.3f, cx + s * 0.68f, cy + s * 0.3f, s * 0.03f)),
                seg(cx, cy - s * 0.3f, cx, cy - s * 0.6f, s * 0.05f),
                arc(cx, cy - s * 0.45f, s * 0.3f, -kPi * 0.85f, -kPi * 0.15f, s * 0.06f),
                circ(cx, cy - s * 0.7f, s * 0.08f)});
}

Shape constellation(float cx, float cy, float s) {
    // Five stars as x, y pairs in multiples of s, in the order in which they are linked.
    const float p[10] = {-0.8f, 0.5f, -0.35f, -0.1f, 0.15f, 0.2f, 0.55f, -0.45f, 0.85f, 0.6f};
    std::vector<Shape> parts;
    // Four links for five stars: link 3 reads p[6] to p[9], the last entry. Both loop bounds have
    // to change with the table.
    for (int i = 0; i < 4; ++i)
        parts.push_back(seg(cx + p[2 * i] * s, cy + p[2 * i + 1] * s, cx + p[2 * i + 2] * s,
                            cy + p[2 * i + 3] * s, s * 0.035f));
    for (int i = 0; i < 5; ++i) {
        const float x = cx + p[2 * i] * s, y = cy + p[2 * i + 1] * s, r = s * (i == 3 ? 0.26f : 0.17f);
        parts.push_back(
            [=](float px, float py) { return sdf::polygon(px, py, sdf::starPoints(x, y, 4, r, r * 0.35f)); });
    }
    return all(parts);
}

Shape sun(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx, cy, s * 0.45f)};
    for (int i = 0; i < 12; ++i) {
        // Each ray is a triangle with its base 0.14 radians to either side of its direction. The
        // base lies at 0.56 s, off the disc's edge at 0.45 s, so the rays float free. Long and
        // short rays alternate all the way round because 12 is even.
        const float a = 2 * kPi * i / 12, b = a + 0.14f, c = a - 0.14f;
        parts.push_back(poly({cx + std::cos(b) * s * 0.56f, cy + std::sin(b) * s * 0.56f,
                              cx + std::cos(a) * s * (i % 2 ? 0.8f : 0.98f),
                              cy + std::sin(a) * s * (i % 2 ? 0.8f : 0.98f), cx + std::cos(c) * s * 0.56f,
                              cy + std::sin(c) * s * 0.56f}));
    }
    return all(parts);
}

Shape eclipse(float cx, float cy, float s) {
    // A dark moon over the sun: only the bright rim and the corona's rays show.
    std::vector<Shape> parts{ring(circ(cx, cy, s * 0.48f), s * 0.07f)};
    for (int i = 0; i < 16; ++i) {
        // The rays start at 0.64 s, beyond the rim's outer edge of 0.55 s, and alternate between
        // 0.98 s and 0.78 s long reach. An even count keeps two long ones from meeting at the
        // join.
        const float a = 2 * kPi * i / 16, r1 = s * (i % 2 ? 0.78f : 0.98f);
        parts.push_back(seg(cx + std::cos(a) * s * 0.64f, cy + std::sin(a) * s * 0.64f, cx + std::cos(a) * r1,
                            cy + std::sin(a) * r1, s * 0.045f));
    }
    return all(parts);
}

Shape atom(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx, cy, s * 0.16f)};
    for (int i = 0; i < 3; ++i) {
        // Steps of 60 degrees are enough for three evenly spread orbits, as an ellipse looks the
        // same after half a turn.
        const float rot = kPi * i / 3;
        parts.push_back([=](float x, float y) {
            return std::fabs(ellipse(x, y, cx, cy, s * 0.92f, s * 0.32f, rot)) - s * 0.055f;
        });
        // Sits on the end of the orbit's long axis. The 0.92 s must stay equal to the ellipse's
        // half axis for the dot to lie on its line.
        parts.push_back(circ(cx + std::cos(rot) * s * 0.92f, cy + std::sin(rot) * s * 0.92f, s * 0.1f));
    }
    return all(parts);
}

Shape crystal(float cx, float cy, float s) {
    auto prism = [&](float x, float y, float w, float h, float tilt) {
        // The inner closure copies x, y, w, h and tilt because it runs long after prism has
        // returned; the outer one may hold references since it is used at once.
        return Shape([=](float px, float py) {
            const float c = std::cos(tilt), sn = std::sin(tilt);
            const float lx = (px - x) * c + (py - y) * sn, ly = -(px - x) * sn + (py - y) * c;
            // Corners in the prism's own axes, around its centre. The tip rises w over a half
            // width of w, which makes 45 degree slopes; h has to stay well above w for there to be
            // sides below them.
            return sdf::polygon(lx, ly, {0, -h, w, -h + w, w, h, -w, h, -w, -h + w});
        });
    };
    // Negative tilt leans the left crystal left and positive tilt leans the right one right, so
    // they fan out from the base.
    return all({prism(cx, cy - s * 0.1f, s * 0.22f, s * 0.8f, 0),
                prism(cx - s * 0.42f, cy + s * 0.2f, s * 0.18f, s * 0.55f, -0.45f),
                prism(cx + s * 0.42f, cy + s * 0.25f, s * 0.17f, s * 0.5f, 0.45f),
                rbox(cx, cy + s * 0.8f, s * 0.75f, s * 0.08f, s * 0.05f)});
}

Shape star(float cx, float cy, float s) {
    return [=](float x, float y) {
        // Taking a constant off the distance pushes the edge outwards by 0.04 s, so the star
        // reaches a little beyond its outer radius s.
        return sdf::polygon(x, y, sdf::starPoints(cx, cy + s * 0.06f, 5, s, s * 0.42f)) - s * 0.04f;
    };
}

Shape gauge(float cx, float cy, float s) {
    std::vector<Shape> parts{rbox(cx, cy + s * 0.75f, s * 0.95f, s * 0.13f, s * 0.06f)};
    for (int i = 0; i < 5; ++i) {
        // Heights grow from 0.25 s to 1.13 s. Half the height goes into both the centre and the
        // extent, which keeps the foot of all five bars at cy + 0.55 s, a small gap above the base
        // plate.
        const float h = s * (0.25f + 0.22f * i);
        parts.push_back(
            rbox(cx - s * 0.72f + i * s * 0.36f, cy + s * 0.55f - h / 2, s * 0.13f, h / 2, s * 0.04f));
    }
    return all(parts);
}

Shape protractor(float cx, float cy, float s) {
    // An angle: the ground, the throw's line rising from it, and the arc between.
    const float vx = cx - s * 0.85f, vy = cy + s * 0.6f, a = -0.75f;
    // The far end of the rising line. With a at -0.75 radians, about 43 degrees up, it lies near
    // cx + 0.39 s, cy - 0.56 s.
    const float ex = vx + std::cos(a) * s * 1.7f, ey = vy + std::sin(a) * s * 1.7f;
    // The arc runs from a to 0, in that order, because a is negative and arc needs the smaller
    // angle first.
    return all({seg(vx, vy, cx + s * 0.95f, vy, s * 0.08f), seg(vx, vy, ex, ey, s * 0.08f),
                arc(vx, vy, s * 0.8f, a, 0, s * 0.06f), circ(ex + s * 0.05f, ey - s * 0.05f, s * 0.17f)});
}

Shape pathArc(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx - s * 0.75f, cy + s * 0.55f, s * 0.2f)};
    // Starts at 1 and stops at 7 since the ball stands for t = 0 and the ring marks the landing
    // near t = 1.
    for (int i = 1; i < 8; ++i) {
        const float t = i / 8.0f;
        // A sine hump over a gentle slope down. At t = 0.5 the dot is at cx + 0.05 s and cy +
        // (0.55 - 1.1 + 0.1) s = cy - 0.45 s, near the top of the path.
        const float x = cx - s * 0.75f + t * s * 1.6f,
                    y = cy + s * 0.55f - std::sin(t * kPi) * s * 1.1f + t * s * 0.2f;
        parts.push_back(circ(x, y, s * (0.1f - 0.04f * t)));
    }
    parts.push_back(ring(circ(cx + s * 0.85f, cy + s * 0.7f, s * 0.2f), s * 0.05f));
    return all(parts);
}

Shape chevrons(float cx, float cy, float s, int count) {
    std::vector<Shape> parts;
    // Centres the row on cx. Multiplying by the float step first keeps the halving exact for even
    // counts: 2 chevrons stand at -0.25 s and 0.25 s, 3 at -0.5 s, 0 and 0.5 s.
    const float step = s * 0.5f, x0 = cx - step * (count - 1) / 2;
    for (int i = 0; i < count; ++i) {
        const float x = x0 + i * step;
        // The arms are 0.3 s wide at their ends and the step is 0.5 s, so neighbouring chevrons
        // keep a gap. The last corner, x + 0.05 s, is the notch at the back.
        parts.push_back(poly({x - s * 0.3f, cy - s * 0.7f, x, cy - s * 0.7f, x + s * 0.35f, cy, x,
                              cy + s * 0.7f, x - s * 0.3f, cy + s * 0.7f, x + s * 0.05f, cy}));
    }
    return all(parts);
}

Shape heartArrow(float cx, float cy, float s) {
    // Two circles for the lobes and a triangle for the point, joined by the smallest distance.
    Shape heart = [=](float x, float y) {
        const float d1 = sdf::circle(x, y, cx - s * 0.25f, cy - s * 0.15f, s * 0.28f);
        const float d2 = sdf::circle(x, y, cx + s * 0.25f, cy - s * 0.15f, s * 0.28f);
        const float d3 = sdf::polygon(
            x, y, {cx - s * 0.5f, cy - s * 0.02f, cx + s * 0.5f, cy - s * 0.02f, cx, cy + s * 0.5f});
        return std::min(std::min(d1, d2), d3);
    };
    // Covers 1.8 pi of the circle and leaves an opening of 36 degrees near the top for the arrow
    // head.
    Shape loop = arc(cx, cy, s * 0.85f, -kPi * 0.35f, kPi * 1.45f, s * 0.08f);
    // The loop's starting point, from the same angle and radius as the arc above; the head is
    // drawn around it and must move with it.
    const float ax = cx + std::cos(-kPi * 0.35f) * s * 0.85f, ay = cy + std::sin(-kPi * 0.35f) * s * 0.85f;
    Shape head =
        poly({ax - s * 0.05f, ay - s * 0.3f, ax + s * 0.3f, ay + s * 0.1f, ax - s * 0.2f, ay + s * 0.15f});
    return all({heart, loop, head});
}

Shape stopHand(float cx, float cy, float s) {
    Shape oct = [=](float x, float y) {
        // The turn of pi / 8 is half the angle between two corners of an octagon. The inner
        // octagon uses the same turn, so the groove runs parallel to the edge.
        return sdf::polygon(x, y, sdf::regularPoints(cx, cy, 8, s * 0.95f, kPi / 8));
    };
    Shape bar = rbox(cx, cy, s * 0.55f, s * 0.14f, s * 0.04f);
    return subtract(subtract(oct, ring(Shape([=](float x, float y) {
                                           return sdf::polygon(
                                               x, y, sdf::regularPoints(cx, cy, 8, s * 0.8f, kPi / 8));
                                       }),
                                       s * 0.03f)),
                    bar);
}

Shape snowflake(float cx, float cy, float s) {
    std::vector<Shape> parts;
    for (int i = 0; i < 6; ++i) {
        const float a = kPi * i / 3, c = std::cos(a), sn = std::sin(a);
        parts.push_back(seg(cx, cy, cx + c * s * 0.95f, cy + sn * s * 0.95f, s * 0.07f));
        for (float t : {0.45f, 0.7f}) {
            // Side branches shrink towards the tip: 0.36 s long at t = 0.45 and 0.135 s at t =
            // 0.7. A t above 0.85 would give a negative length and turn the branches backwards.
            const float bx = cx + c * s * t, by = cy + sn * s * t, l = s * (0.85f - t) * 0.9f;
            for (float side : {-1.0f, 1.0f}) {
                // The two branches leave the arm at 0.8 radians, about 46 degrees, to each side
                // and point outwards.
                const float b = a + side * 0.8f;
                parts.push_back(seg(bx, by, bx + std::cos(b) * l, by + std::sin(b) * l, s * 0.05f));
            }
        }
    }
    return all(parts);
}

}  // namespace glyph

// ---- the bought emblems' motifs --------------------------------------------

namespace {

// inner is a share of r, not a radius of its own, unlike the last argument of the sdf::starPoints
// calls above. That lets a star be resized by r alone.
Shape sstar(float x, float y, float r, int points = 5, float inner = 0.42f, float rot = 0) {
    return [=](float px, float py) {
        return sdf::polygon(px, py, sdf::starPoints(x, y, points, r, r * inner, rot));
    };
}
// Goes through ellipse, so its values are good near the edge and rough further off.
Shape ell(float x, float y, float a, float b, float rot = 0) {
    return [=](float px, float py) { return ellipse(px, py, x, y, a, b, rot); };
}
// w is half the band's thickness, as with ring, and stays the same around the whole ellipse.
Shape ellRing(float x, float y, float a, float b, float rot, float w) {
    return [=](float px, float py) { return std::fabs(ellipse(px, py, x, y, a, b, rot)) - w; };
}

Shape blackHole(float cx, float cy, float s) {
    // The middle is taken out of the tilted band before the round rim is added, so the rim stays
    // whole, and the space within 0.42 s of the centre stays empty.
    return unite(subtract(ellRing(cx, cy, s * 0.95f, s * 0.3f, 0.3f, s * 0.1f), circ(cx, cy, s * 0.42f)),
                 ring(circ(cx, cy, s * 0.5f), s * 0.06f));
}
Shape supernova(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx, cy, s * 0.3f)};
    for (int i = 0; i < 16; ++i) {
        // The shift of at most 0.1 radians, for a hash from 0 to 1, is small against the 0.39
        // radians between rays, so they keep their order.
        const float a = 2 * kPi * i / 16 + 0.1f * hashUnit(i, 1, 5u);
        // Varies the reach from 0.6 s to 0.98 s for a hash in that range. The second argument
        // differs from the one above, so that length and angle are drawn from different hash
        // inputs.
        const float r = s * (0.6f + 0.38f * hashUnit(i, 2, 5u));
        parts.push_back(seg(cx + std::cos(a) * s * 0.3f, cy + std::sin(a) * s * 0.3f, cx + std::cos(a) * r,
                            cy + std::sin(a) * r, s * (i % 2 ? 0.04f : 0.07f)));
    }
    return all(parts);
}
Shape redPlanet(float cx, float cy, float s) {
    // The marks are cut from the planet first and the small moon is joined afterwards; it lies
    // clear of the planet's edge.
    return unite(subtract(circ(cx - s * 0.1f, cy + s * 0.05f, s * 0.7f),
                          all({ring(circ(cx - s * 0.35f, cy - s * 0.15f, s * 0.14f), s * 0.035f),
                               ring(circ(cx + s * 0.15f, cy + s * 0.3f, s * 0.1f), s * 0.03f),
                               seg(cx - s * 0.6f, cy + s * 0.2f, cx - s * 0.1f, cy + s * 0.05f, s * 0.03f)})),
                 circ(cx + s * 0.75f, cy - s * 0.65f, s * 0.15f));
}
Shape meteor(float cx, float cy, float s) {
    std::vector<float> pts;
    for (int i = 0; i < 10; ++i) {
        // An uneven rock with ten corners, made as in asteroid but with other hash numbers. Its
        // centre is 0.35 s right of and below the glyph's centre.
        const float a = 2 * kPi * i / 10, r = s * (0.3f + 0.08f * hashUnit(i, 7, 9u));
        pts.push_back(cx + s * 0.35f + std::cos(a) * r);
        pts.push_back(cy + s * 0.35f + std::sin(a) * r);
    }
    return unite(poly(pts), poly({cx + s * 0.15f, cy + s * 0.05f, cx - s * 0.95f, cy - s * 0.85f,
                                  cx + s * 0.05f, cy + s * 0.35f, cx - s * 0.6f, cy - s * 0.2f}));
}
Shape astronaut(float cx, float cy, float s) {
    // The helmet's lowest point, -0.25 s + 0.55 s, and the top of the body, 0.65 s - 0.35 s, both
    // lie at cy + 0.3 s, so the two just meet.
    Shape helmet = subtract(circ(cx, cy - s * 0.25f, s * 0.55f),
                            rbox(cx, cy - s * 0.25f, s * 0.38f, s * 0.24f, s * 0.2f));
    Shape body = subtract(rbox(cx, cy + s * 0.65f, s * 0.55f, s * 0.35f, s * 0.2f),
                          rbox(cx, cy + s * 0.6f, s * 0.15f, s * 0.1f));
    return unite(helmet, body);
}
Shape nebula(float cx, float cy, float s) {
    Shape cloud = all({circ(cx - s * 0.45f, cy + s * 0.1f, s * 0.38f), circ(cx, cy - s * 0.2f, s * 0.45f),
                       circ(cx + s * 0.45f, cy + s * 0.05f, s * 0.36f),
                       circ(cx + s * 0.05f, cy + s * 0.3f, s * 0.35f)});
    // The stars come out of the finished cloud. Cutting them from a single circle would let an
    // overlapping one fill them in again.
    return subtract(cloud, all({sstar(cx - s * 0.2f, cy - s * 0.1f, s * 0.18f, 4, 0.3f),
                                sstar(cx + s * 0.35f, cy + s * 0.15f, s * 0.12f, 4, 0.3f)}));
}
Shape spaceStation(float cx, float cy, float s) {
    std::vector<Shape> parts{ellRing(cx, cy, s * 0.9f, s * 0.45f, 0, s * 0.09f), circ(cx, cy, s * 0.18f)};
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * i / 2 + kPi / 4;
        // The spokes' ends use 0.8 s across and 0.4 s down, the same two to one flattening as the
        // rim's ellipse, so all four stop equally close to it.
        parts.push_back(seg(cx, cy, cx + std::cos(a) * s * 0.8f, cy + std::sin(a) * s * 0.4f, s * 0.04f));
    }
    parts.push_back(seg(cx, cy - s * 0.2f, cx, cy - s * 0.75f, s * 0.04f));
    return all(parts);
}
Shape telescope(float cx, float cy, float s) {
    const float a = -0.55f, c = std::cos(a), sn = std::sin(a);
    auto tube = [=](float px, float py) {
        // Turns the sample around (cx, cy - 0.2 s), the middle of the tube, so both boxes can be
        // written along a level axis. The negative angle lifts the right end, where the wider
        // front piece sits.
        const float lx = (px - cx) * c + (py - cy + s * 0.2f) * sn,
                    ly = -(px - cx) * sn + (py - cy + s * 0.2f) * c;
        return std::min(sdf::box(lx, ly, 0, 0, s * 0.7f, s * 0.16f, s * 0.04f),
                        sdf::box(lx, ly, s * 0.72f, 0, s * 0.08f, s * 0.22f, s * 0.03f));
    };
    return all({tube, seg(cx, cy, cx - s * 0.5f, cy + s * 0.9f, s * 0.06f),
                seg(cx, cy, cx + s * 0.5f, cy + s * 0.9f, s * 0.06f),
                seg(cx, cy, cx, cy + s * 0.9f, s * 0.06f)});
}
Shape facetedMarble(float cx, float cy, float s) {
    // The straight cuts reach s from the centre, past the marble's radius of 0.8 s, so the grooves
    // run out through the edge.
    return subtract(circ(cx, cy, s * 0.8f),
                    all({seg(cx - s, cy - s * 0.15f, cx + s, cy - s * 0.15f, s * 0.035f),
                         seg(cx - s * 0.35f, cy - s * 0.15f, cx, cy + s, s * 0.035f),
                         seg(cx + s * 0.35f, cy - s * 0.15f, cx, cy + s, s * 0.035f),
                         seg(cx - s * 0.35f, cy - s * 0.15f, cx, cy - s, s * 0.035f),
                         seg(cx + s * 0.35f, cy - s * 0.15f, cx, cy - s, s * 0.035f)}));
}
Shape aurora(float cx, float cy, float s) {
    std::vector<Shape> parts{rbox(cx, cy + s * 0.8f, s * 0.95f, s * 0.08f, s * 0.04f)};
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 10; ++i) {
            // Ten pieces of 0.18 s cover the width from cx - 0.9 s to cx + 0.9 s.
            const float x0 = cx - s * 0.9f + i * s * 0.18f, x1 = x0 + s * 0.18f;
            // Height depends on x alone, so the end of one piece and the start of the next fall
            // together. Adding b to the phase shifts the wave from curtain to curtain, which keeps
            // the three from being exact copies.
            auto y = [&](float x) {
                return cy - s * 0.45f + b * s * 0.35f + std::sin((x - cx) / s * 3.2f + b) * s * 0.15f;
            };
            parts.push_back(seg(x0, y(x0), x1, y(x1), s * 0.07f));
        }
    return all(parts);
}
Shape pulsar(float cx, float cy, float s) {
    // The lower beam is the upper one turned by half a turn about the centre. Both widen outwards
    // from a narrow foot hidden under the core.
    return all({circ(cx, cy, s * 0.22f),
                poly({cx - s * 0.08f, cy, cx + s * 0.08f, cy, cx + s * 0.5f, cy - s, cx + s * 0.2f, cy - s}),
                poly({cx - s * 0.08f, cy, cx + s * 0.08f, cy, cx - s * 0.2f, cy + s, cx - s * 0.5f, cy + s}),
                ring(circ(cx, cy, s * 0.4f), s * 0.03f)});
}
Shape quasar(float cx, float cy, float s) {
    return all({ell(cx, cy, s * 0.85f, s * 0.2f, 0), circ(cx, cy, s * 0.22f),
                poly({cx - s * 0.07f, cy, cx + s * 0.07f, cy, cx, cy - s}),
                poly({cx - s * 0.07f, cy, cx + s * 0.07f, cy, cx, cy + s})});
}
Shape wormhole(float cx, float cy, float s) {
    std::vector<Shape> parts;
    for (int i = 0; i < 5; ++i) {
        // Scales both half axes from 1 down to 0.28 while the centres go down by 0.28 s a step,
        // which gives a funnel. The line's thickness is not scaled.
        const float k = 1.0f - i * 0.18f;
        parts.push_back(
            ellRing(cx, cy - s * 0.5f + i * s * 0.28f, s * 0.95f * k, s * 0.28f * k, 0, s * 0.045f));
    }
    return all(parts);
}
Shape moonBase(float cx, float cy, float s) {
    Shape ground = [=](float x, float y) {
        // A large circle gives a gently curved horizon with its top at cy + 0.4 s. The box clips
        // it to the glyph's square; without it the ground would spread 2 s to each side.
        return std::max(sdf::circle(x, y, cx, cy + s * 2.4f, s * 2.0f), sdf::box(x, y, cx, cy, s, s));
    };
    Shape dome = [=](float x, float y) {
        // The second term is positive below cy + 0.38 s and cuts the circle to its upper half.
        return std::max(sdf::circle(x, y, cx - s * 0.15f, cy + s * 0.38f, s * 0.5f), y - (cy + s * 0.38f));
    };
    return all({ground, dome, seg(cx + s * 0.55f, cy + s * 0.35f, cx + s * 0.55f, cy - s * 0.45f, s * 0.04f),
                circ(cx + s * 0.55f, cy - s * 0.5f, s * 0.1f),
                circ(cx - s * 0.6f, cy - s * 0.6f, s * 0.18f)});
}
Shape saucer(float cx, float cy, float s) {
    Shape body = ell(cx, cy + s * 0.1f, s * 0.95f, s * 0.25f);
    Shape dome = [=](float x, float y) { return std::max(sdf::circle(x, y, cx, cy, s * 0.42f), y - cy); };
    Shape lights = all({circ(cx - s * 0.5f, cy + s * 0.12f, s * 0.07f), circ(cx, cy + s * 0.2f, s * 0.07f),
                        circ(cx + s * 0.5f, cy + s * 0.12f, s * 0.07f)});
    Shape beam = poly({cx - s * 0.2f, cy + s * 0.35f, cx + s * 0.2f, cy + s * 0.35f, cx + s * 0.5f, cy + s,
                       cx - s * 0.5f, cy + s});
    // The lights are cut from body and dome, and the beam is joined last, starting at cy + 0.35 s,
    // the lowest point of the body.
    return unite(subtract(unite(body, dome), lights), beam);
}
Shape crownOfStars(float cx, float cy, float s) {
    std::vector<Shape> parts{arc(cx, cy + s * 0.9f, s * 1.0f, -kPi * 0.85f, -kPi * 0.15f, s * 0.06f)};
    for (int i = 0; i < 5; ++i) {
        // Angles from -0.2 pi to -0.8 pi. Star 2 falls on -0.5 pi, straight up, and is the larger
        // one; the arc continues 0.05 pi past the outer stars.
        const float a = -kPi * (0.2f + 0.15f * i);
        parts.push_back(sstar(cx + std::cos(a) * s * 1.0f, cy + s * 0.9f + std::sin(a) * s * 1.0f,
                              s * (i == 2 ? 0.3f : 0.22f)));
    }
    return all(parts);
}
Shape compass(float cx, float cy, float s) {
    // The shorter star is turned by 45 degrees, half the angle between four points, so its points
    // fall between the long ones.
    return all({ring(circ(cx, cy, s * 0.85f), s * 0.07f), sstar(cx, cy, s * 0.7f, 4, 0.22f),
                sstar(cx, cy, s * 0.42f, 4, 0.3f, kPi / 4)});
}
Shape flame(float cx, float cy, float s) {
    // A round foot with a triangle on it. The triangle's base, at y + 0.3 h, lies inside the
    // circle around y + 0.35 h, so the two join without a seam.
    auto tongue = [&](float x, float y, float w, float h) {
        return Shape([=](float px, float py) {
            const float d = sdf::circle(px, py, x, y + h * 0.35f, w);
            const float tip =
                sdf::polygon(px, py, {x - w * 0.95f, y + h * 0.3f, x, y - h, x + w * 0.95f, y + h * 0.3f});
            return std::min(d, tip);
        });
    };
    // The smallest tongue lies wholly within the middle one and is cut out last, which leaves a
    // hollow core.
    return subtract(unite(tongue(cx, cy + s * 0.1f, s * 0.5f, s * 0.9f),
                          unite(tongue(cx - s * 0.45f, cy + s * 0.35f, s * 0.28f, s * 0.6f),
                                tongue(cx + s * 0.45f, cy + s * 0.35f, s * 0.28f, s * 0.6f))),
                    tongue(cx, cy + s * 0.4f, s * 0.22f, s * 0.45f));
}
Shape medal(float cx, float cy, float s) {
    return all(
        {subtract(circ(cx, cy + s * 0.3f, s * 0.55f), ring(circ(cx, cy + s * 0.3f, s * 0.4f), s * 0.04f)),
         poly({cx - s * 0.55f, cy - s, cx - s * 0.2f, cy - s, cx + s * 0.1f, cy - s * 0.2f, cx - s * 0.2f,
               cy - s * 0.1f}),
         poly({cx + s * 0.55f, cy - s, cx + s * 0.2f, cy - s, cx - s * 0.1f, cy - s * 0.2f, cx + s * 0.2f,
               cy - s * 0.1f})});
}
Shape hourglass(float cx, float cy, float s) {
    // The pinched outline becomes a thin wall 0.05 s to each side of it, so the inside is empty
    // for the sand.
    Shape glass =
        ring(Shape(poly({cx - s * 0.5f, cy - s * 0.75f, cx + s * 0.5f, cy - s * 0.75f, cx + s * 0.06f, cy,
                         cx + s * 0.5f, cy + s * 0.75f, cx - s * 0.5f, cy + s * 0.75f, cx - s * 0.06f, cy})),
             s * 0.05f);
    Shape sand =
        unite(poly({cx - s * 0.3f, cy - s * 0.45f, cx + s * 0.3f, cy - s * 0.45f, cx, cy - s * 0.08f}),
              poly({cx, cy + s * 0.4f, cx + s * 0.4f, cy + s * 0.72f, cx - s * 0.4f, cy + s * 0.72f}));
    return all({glass, sand, rbox(cx, cy - s * 0.85f, s * 0.65f, s * 0.08f, s * 0.03f),
                rbox(cx, cy + s * 0.85f, s * 0.65f, s * 0.08f, s * 0.03f)});
}
Shape target(float cx, float cy, float s) {
    return all({ring(circ(cx, cy, s * 0.85f), s * 0.08f), ring(circ(cx, cy, s * 0.55f), s * 0.08f),
                circ(cx, cy, s * 0.22f)});
}
Shape infinity(float cx, float cy, float s) {
    // The rings reach 0.36 s + 0.09 s = 0.45 s from centres that lie 0.42 s out, so they overlap
    // by a little in the middle and read as one figure.
    return unite(ring(circ(cx - s * 0.42f, cy, s * 0.36f), s * 0.09f),
                 ring(circ(cx + s * 0.42f, cy, s * 0.36f), s * 0.09f));
}
Shape bird(float cx, float cy, float s, bool flames) {
    // Wings spread up and out from a small body, head to the top.
    std::vector<float> left{cx - s * 0.1f,  cy,
                            cx - s * 0.95f, cy - s * 0.7f,
                            cx - s * 0.75f, cy - s * 0.2f,
                            cx - s * 0.9f,  cy - s * 0.15f,
                            cx - s * 0.6f,  cy + s * 0.1f,
                            cx - s * 0.1f,  cy + s * 0.3f};
    std::vector<float> right;
    // Mirrors the left wing about cx and keeps the heights. With cx = 100 a corner at x = 5 goes
    // to 195. The step of 2 walks the x, y pairs, so the list must have an even length.
    for (size_t i = 0; i < left.size(); i += 2) {
        right.push_back(2 * cx - left[i]);
        right.push_back(left[i + 1]);
    }
    // The flaming tail is longer and forked, down to cy + s with a notch at 0.7 s; the plain one
    // is a simple wedge that ends at 0.75 s.
    Shape tail = flames ? poly({cx - s * 0.15f, cy + s * 0.25f, cx + s * 0.15f, cy + s * 0.25f,
                                cx + s * 0.35f, cy + s, cx, cy + s * 0.7f, cx - s * 0.35f, cy + s})
                        : poly({cx - s * 0.15f, cy + s * 0.25f, cx + s * 0.15f, cy + s * 0.25f,
                                cx + s * 0.25f, cy + s * 0.75f, cx - s * 0.25f, cy + s * 0.75f});
    return all({poly(left), poly(right), ell(cx, cy + s * 0.1f, s * 0.16f, s * 0.35f),
                circ(cx, cy - s * 0.32f, s * 0.16f),
                poly({cx - s * 0.06f, cy - s * 0.3f, cx + s * 0.06f, cy - s * 0.3f, cx, cy - s * 0.12f}),
                tail});
}
Shape dragon(float cx, float cy, float s) {
    // A head in profile, facing right, with a horn and an open jaw.
    return subtract(poly({cx - s * 0.7f,  cy + s * 0.8f,  cx - s * 0.5f,  cy - s * 0.2f,
                          cx - s * 0.2f,  cy - s * 0.55f, cx - s * 0.45f, cy - s * 0.95f,
                          cx + s * 0.05f, cy - s * 0.6f,  cx + s * 0.85f, cy - s * 0.35f,
                          cx + s * 0.9f,  cy - s * 0.1f,  cx + s * 0.2f,  cy,
                          cx + s * 0.75f, cy + s * 0.25f, cx + s * 0.1f,  cy + s * 0.3f,
                          cx - s * 0.1f,  cy + s * 0.8f}),
                    circ(cx + s * 0.1f, cy - s * 0.35f, s * 0.08f));
}
Shape owl(float cx, float cy, float s) {
    Shape body = unite(ell(cx, cy + s * 0.1f, s * 0.7f, s * 0.85f),
                       unite(poly({cx - s * 0.7f, cy - s * 0.3f, cx - s * 0.6f, cy - s * 0.95f,
                                   cx - s * 0.25f, cy - s * 0.6f}),
                             poly({cx + s * 0.7f, cy - s * 0.3f, cx + s * 0.6f, cy - s * 0.95f,
                                   cx + s * 0.25f, cy - s * 0.6f})));
    // The eyes are cut as rings, so a solid pupil of radius 0.14 s stays in each.
    Shape eyes = unite(ring(circ(cx - s * 0.3f, cy - s * 0.2f, s * 0.2f), s * 0.06f),
                       ring(circ(cx + s * 0.3f, cy - s * 0.2f, s * 0.2f), s * 0.06f));
    Shape beak = poly({cx - s * 0.1f, cy, cx + s * 0.1f, cy, cx, cy + s * 0.2f});
    return subtract(body, unite(eyes, beak));
}
Shape wolf(float cx, float cy, float s) {
    Shape head =
        poly({cx - s * 0.8f, cy - s * 0.95f, cx - s * 0.35f, cy - s * 0.45f, cx + s * 0.35f, cy - s * 0.45f,
              cx + s * 0.8f, cy - s * 0.95f, cx + s * 0.75f, cy - s * 0.1f, cx + s * 0.3f, cy + s * 0.45f, cx,
              cy + s * 0.95f, cx - s * 0.3f, cy + s * 0.45f, cx - s * 0.75f, cy - s * 0.1f});
    Shape eyes = unite(
        poly({cx - s * 0.45f, cy - s * 0.15f, cx - s * 0.15f, cy - s * 0.05f, cx - s * 0.4f, cy + s * 0.02f}),
        poly(
            {cx + s * 0.45f, cy - s * 0.15f, cx + s * 0.15f, cy - s * 0.05f, cx + s * 0.4f, cy + s * 0.02f}));
    return subtract(head, unite(eyes, circ(cx, cy + s * 0.7f, s * 0.1f)));
}
Shape lion(float cx, float cy, float s) {
    // The valleys between the mane's points lie at 0.98 * 0.78 = 0.76 s, well outside the face's
    // radius of 0.52 s.
    Shape mane = sstar(cx, cy, s * 0.98f, 14, 0.78f);
    Shape face = circ(cx, cy + s * 0.05f, s * 0.52f);
    Shape features =
        all({circ(cx - s * 0.2f, cy - s * 0.08f, s * 0.07f), circ(cx + s * 0.2f, cy - s * 0.08f, s * 0.07f),
             poly({cx - s * 0.12f, cy + s * 0.15f, cx + s * 0.12f, cy + s * 0.15f, cx, cy + s * 0.3f})});
    return unite(subtract(mane, ring(face, s * 0.04f)), subtract(face, features));
}
Shape shark(float cx, float cy, float s) {
    Shape fin = poly({cx - s * 0.5f, cy + s * 0.3f, cx + s * 0.05f, cy - s * 0.9f, cx + s * 0.2f,
                      cy - s * 0.4f, cx + s * 0.5f, cy + s * 0.3f});
    std::vector<Shape> parts{fin};
    for (int i = 0; i < 8; ++i) {
        const float x0 = cx - s + i * s * 0.25f, x1 = x0 + s * 0.25f;
        // 6.3 is close to 2 pi, so the water makes one wave per s. Pieces of 0.25 s follow it in
        // quarter waves, starting and ending at zero, crest or trough.
        auto y = [&](float x) { return cy + s * 0.45f + std::sin((x - cx) / s * 6.3f) * s * 0.1f; };
        parts.push_back(seg(x0, y(x0), x1, y(x1), s * 0.07f));
        parts.push_back(seg(x0, y(x0) + s * 0.3f, x1, y(x1) + s * 0.3f, s * 0.05f));
    }
    return all(parts);
}
Shape cat(float cx, float cy, float s) {
    Shape head =
        all({ell(cx, cy + s * 0.15f, s * 0.75f, s * 0.6f),
             poly({cx - s * 0.75f, cy, cx - s * 0.65f, cy - s * 0.85f, cx - s * 0.2f, cy - s * 0.4f}),
             poly({cx + s * 0.75f, cy, cx + s * 0.65f, cy - s * 0.85f, cx + s * 0.2f, cy - s * 0.4f})});
    Shape face =
        all({ell(cx - s * 0.3f, cy, s * 0.08f, s * 0.14f), ell(cx + s * 0.3f, cy, s * 0.08f, s * 0.14f),
             poly({cx - s * 0.08f, cy + s * 0.22f, cx + s * 0.08f, cy + s * 0.22f, cx, cy + s * 0.32f}),
             seg(cx - s * 0.2f, cy + s * 0.35f, cx - s * 0.7f, cy + s * 0.3f, s * 0.025f),
             seg(cx + s * 0.2f, cy + s * 0.35f, cx + s * 0.7f, cy + s * 0.3f, s * 0.025f)});
    return subtract(head, face);
}
Shape fox(float cx, float cy, float s) {
    Shape head = poly({cx - s * 0.9f, cy - s * 0.9f, cx - s * 0.3f, cy - s * 0.4f, cx + s * 0.3f,
                       cy - s * 0.4f, cx + s * 0.9f, cy - s * 0.9f, cx + s * 0.8f, cy - s * 0.05f, cx,
                       cy + s * 0.9f, cx - s * 0.8f, cy - s * 0.05f});
    Shape cut = all(
        {poly({cx - s * 0.7f, cy - s * 0.7f, cx - s * 0.35f, cy - s * 0.45f, cx - s * 0.6f, cy - s * 0.3f}),
         poly({cx + s * 0.7f, cy - s * 0.7f, cx + s * 0.35f, cy - s * 0.45f, cx + s * 0.6f, cy - s * 0.3f}),
         ell(cx - s * 0.3f, cy - s * 0.05f, s * 0.1f, s * 0.06f, 0.5f),
         ell(cx + s * 0.3f, cy - s * 0.05f, s * 0.1f, s * 0.06f, -0.5f),
         circ(cx, cy + s * 0.72f, s * 0.08f)});
    return subtract(head, cut);
}
Shape dice(float cx, float cy, float s) {
    std::vector<Shape> pips;
    // The step of 2 skips 0, which leaves the four corner pips; the centre pip is added once after
    // the loops.
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            pips.push_back(circ(cx + i * s * 0.38f, cy + j * s * 0.38f, s * 0.12f));
    pips.push_back(circ(cx, cy, s * 0.12f));
    return subtract(rbox(cx, cy, s * 0.75f, s * 0.75f, s * 0.2f), all(pips));
}
Shape anchor(float cx, float cy, float s) {
    return all(
        {ring(circ(cx, cy - s * 0.75f, s * 0.15f), s * 0.06f),
         seg(cx, cy - s * 0.6f, cx, cy + s * 0.85f, s * 0.08f),
         seg(cx - s * 0.4f, cy - s * 0.35f, cx + s * 0.4f, cy - s * 0.35f, s * 0.07f),
         arc(cx, cy + s * 0.2f, s * 0.7f, kPi * 0.1f, kPi * 0.9f, s * 0.08f),
         poly({cx - s * 0.8f, cy + s * 0.2f, cx - s * 0.5f, cy + s * 0.35f, cx - s * 0.78f, cy + s * 0.5f}),
         poly({cx + s * 0.8f, cy + s * 0.2f, cx + s * 0.5f, cy + s * 0.35f, cx + s * 0.78f, cy + s * 0.5f})});
}
Shape skull(float cx, float cy, float s) {
    Shape head =
        unite(circ(cx, cy - s * 0.15f, s * 0.7f), rbox(cx, cy + s * 0.55f, s * 0.4f, s * 0.3f, s * 0.1f));
    Shape holes =
        all({circ(cx - s * 0.28f, cy - s * 0.1f, s * 0.2f), circ(cx + s * 0.28f, cy - s * 0.1f, s * 0.2f),
             poly({cx - s * 0.1f, cy + s * 0.3f, cx + s * 0.1f, cy + s * 0.3f, cx, cy + s * 0.12f}),
             seg(cx - s * 0.15f, cy + s * 0.6f, cx - s * 0.15f, cy + s * 0.85f, s * 0.04f),
             seg(cx + s * 0.15f, cy + s * 0.6f, cx + s * 0.15f, cy + s * 0.85f, s * 0.04f)});
    // The holes are cut after head and jaw are joined, since the two overlap. The two tooth lines
    // reach the jaw's lower edge at cy + 0.85 s.
    return subtract(head, holes);
}
Shape heart(float cx, float cy, float s) {
    return all({circ(cx - s * 0.38f, cy - s * 0.2f, s * 0.42f),
                circ(cx + s * 0.38f, cy - s * 0.2f, s * 0.42f),
                poly({cx - s * 0.77f, cy - s * 0.05f, cx + s * 0.77f, cy - s * 0.05f, cx, cy + s * 0.85f})});
}
Shape shieldGlyph(float cx, float cy, float s) {
    Shape sh = [=](float x, float y) {
        float d = sdf::box(x, y, cx, cy - s * 0.45f, s * 0.7f, s * 0.45f, s * 0.08f);
        // The point starts 0.1 s above the foot of the box at cy, and the overlap hides the box's
        // rounded lower corners in part and avoids a seam.
        d = std::min(
            d, sdf::polygon(
                   x, y, {cx - s * 0.7f, cy - s * 0.1f, cx + s * 0.7f, cy - s * 0.1f, cx, cy + s * 0.95f}));
        return d;
    };
    return subtract(sh, all({seg(cx, cy - s * 0.75f, cx, cy + s * 0.6f, s * 0.05f),
                             seg(cx - s * 0.55f, cy - s * 0.3f, cx + s * 0.55f, cy - s * 0.3f, s * 0.05f)}));
}
Shape key(float cx, float cy, float s) {
    return all({ring(circ(cx - s * 0.5f, cy, s * 0.32f), s * 0.1f),
                seg(cx - s * 0.18f, cy, cx + s * 0.9f, cy, s * 0.09f),
                rbox(cx + s * 0.8f, cy + s * 0.2f, s * 0.08f, s * 0.2f),
                rbox(cx + s * 0.5f, cy + s * 0.17f, s * 0.08f, s * 0.15f)});
}
Shape gear(float cx, float cy, float s) {
    std::vector<float> pts;
    for (int i = 0; i < 40; ++i) {
        const float a = 2 * kPi * i / 40;
        // The integer division puts the corners in pairs: 0 and 1 are far out, 2 and 3 further in,
        // 4 and 5 out again. Four corners make one tooth and gap, so 40 give ten teeth; a count
        // that is not a multiple of 4 would break the pattern at the join.
        const float r = (i / 2) % 2 ? s * 0.68f : s * 0.9f;
        pts.push_back(cx + std::cos(a) * r);
        pts.push_back(cy + std::sin(a) * r);
    }
    return subtract(poly(pts), circ(cx, cy, s * 0.3f));
}
Shape musicNote(float cx, float cy, float s) {
    return all({ell(cx - s * 0.45f, cy + s * 0.6f, s * 0.28f, s * 0.2f, -0.4f),
                ell(cx + s * 0.45f, cy + s * 0.45f, s * 0.28f, s * 0.2f, -0.4f),
                seg(cx - s * 0.2f, cy + s * 0.55f, cx - s * 0.2f, cy - s * 0.75f, s * 0.06f),
                seg(cx + s * 0.7f, cy + s * 0.4f, cx + s * 0.7f, cy - s * 0.9f, s * 0.06f),
                poly({cx - s * 0.26f, cy - s * 0.85f, cx + s * 0.76f, cy - s, cx + s * 0.76f, cy - s * 0.72f,
                      cx - s * 0.26f, cy - s * 0.57f})});
}
Shape spiralMarble(float cx, float cy, float s) {
    std::vector<Shape> arm;
    for (int i = 0; i < 24; ++i) {
        const float t0 = i / 24.0f, t1 = (i + 1) / 24.0f;
        auto p = [&](float t, float& x, float& y) {
            // Two full turns while the radius grows evenly to 0.72 s. Over 24 pieces that is 30
            // degrees a piece, which keeps the curve looking smooth.
            const float a = t * 4 * kPi, r = s * 0.72f * t;
            x = cx + std::cos(a) * r;
            y = cy + std::sin(a) * r;
        };
        float x0, y0, x1, y1;
        p(t0, x0, y0);
        p(t1, x1, y1);
        arm.push_back(seg(x0, y0, x1, y1, s * 0.06f));
    }
    // The groove's outer reach of about 0.78 s stays inside the marble's 0.85 s, so the rim is not
    // broken.
    return subtract(circ(cx, cy, s * 0.85f), all(arm));
}
Shape twinStars(float cx, float cy, float s) {
    return all({sstar(cx - s * 0.35f, cy - s * 0.25f, s * 0.55f),
                sstar(cx + s * 0.45f, cy + s * 0.4f, s * 0.4f),
                ellRing(cx, cy, s * 0.9f, s * 0.4f, 0.6f, s * 0.03f)});
}

}  // namespace

namespace glyph {

// The number is the lookup key, so a new motif belongs after the last case; inserting one in
// between changes the picture for the numbers that follow. Two pairs of numbers share a picture: 6
// with 39, and 35 with 36.
Shape shopMotif(int k, float cx, float cy, float s) {
    switch (k) {
        case 0:
            return comet(cx, cy, s);
        case 1:
            return supernova(cx, cy, s);
        case 2:
            return blackHole(cx, cy, s);
        case 3:
            return crescent(cx, cy, s);
        case 4:
            return redPlanet(cx, cy, s);
        case 5:
            return ringedPlanet(cx, cy, s);
        case 6:
            // Drawn at 0.9 s because star grows its outline past the size it is given: 0.9 s
            // becomes a reach of about 0.94 s.
            return star(cx, cy, s * 0.9f);
        case 7:
            return twinStars(cx, cy, s);
        case 8:
            return meteor(cx, cy, s);
        case 9:
            return satellite(cx, cy, s);
        case 10:
            return rocket(cx, cy, s);
        case 11:
            return astronaut(cx, cy, s);
        case 12:
            return galaxy(cx, cy, s);
        case 13:
            return nebula(cx, cy, s);
        case 14:
            return sun(cx, cy, s);
        case 15:
            return eclipse(cx, cy, s);
        case 16:
            return asteroid(cx, cy, s);
        case 17:
            return spaceStation(cx, cy, s);
        case 18:
            return telescope(cx, cy, s);
        case 19:
            return facetedMarble(cx, cy, s);
        case 20:
            return shootingStar(cx, cy, s);
        case 21:
            return aurora(cx, cy, s);
        case 22:
            return pulsar(cx, cy, s);
        case 23:
            return quasar(cx, cy, s);
        case 24:
            return wormhole(cx, cy, s);
        case 25:
            return moonBase(cx, cy, s);
        case 26:
            return saucer(cx, cy, s);
        case 27:
            return constellation(cx, cy, s);
        case 28:
            return crownOfStars(cx, cy, s);
        case 29:
            return compass(cx, cy, s);
        case 30:
            return bolt(cx, cy, s);
        case 31:
            return flame(cx, cy, s);
        case 32:
            return snowflake(cx, cy, s);
        case 33:
            return crystal(cx, cy, s);
        case 34:
            // Lowered by 0.1 s, which puts the lip's top at cy - 0.81 s and the foot at cy + 0.94
            // s.
            return cup(cx, cy + s * 0.1f, s);
        case 35:
            return medal(cx, cy, s);
        case 36:
            return medal(cx, cy, s);
        case 37:
            return hourglass(cx, cy, s);
        case 38:
            return stopwatch(cx, cy, s);
        case 39:
            return star(cx, cy, s * 0.9f);
        case 40:
            return target(cx, cy, s);
        case 41:
            return infinity(cx, cy, s);
        case 42:
            return bird(cx, cy, s, true);
        case 43:
            return dragon(cx, cy, s);
        case 44:
            return owl(cx, cy, s);
        case 45:
            return wolf(cx, cy, s);
        case 46:
            return lion(cx, cy, s);
        case 47:
            return bird(cx, cy, s, false);
        case 48:
            return shark(cx, cy, s);
        case 49:
            return cat(cx, cy, s);
        case 50:
            return fox(cx, cy, s);
        case 51:
            return dice(cx, cy, s);
        case 52:
            return anchor(cx, cy, s);
        case 53:
            return skull(cx, cy, s);
        case 54:
            return heart(cx, cy, s);
        case 55:
            return shieldGlyph(cx, cy, s);
        case 56:
            return key(cx, cy, s);
        case 57:
            return gear(cx, cy, s);
        case 58:
            return musicNote(cx, cy, s);
        // Catches negative numbers and those above 58, so an unknown number still yields a
        // drawable shape.
        default:
            return spiralMarble(cx, cy, s);
    }
}

}  // namespace glyph
