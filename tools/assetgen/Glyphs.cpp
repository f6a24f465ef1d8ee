#include "Glyphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"

namespace {
constexpr float kPi = 3.14159265358979f;

Shape poly(std::vector<float> pts) {
    return [pts = std::move(pts)](float x, float y) { return sdf::polygon(x, y, pts); };
}
Shape circ(float cx, float cy, float r) {
    return [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); };
}
Shape seg(float ax, float ay, float bx, float by, float w) {
    return [=](float x, float y) { return sdf::segment(x, y, ax, ay, bx, by, w); };
}
Shape rbox(float cx, float cy, float hw, float hh, float r = 0) {
    return [=](float x, float y) { return sdf::box(x, y, cx, cy, hw, hh, r); };
}
// An arc of a circle from angle a0 to a1 (radians, 0 = right, clockwise on screen).
Shape arc(float cx, float cy, float r, float a0, float a1, float w) {
    return [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx);
        const float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
        float rel = a - mid;
        while (rel > kPi) rel -= 2 * kPi;
        while (rel < -kPi) rel += 2 * kPi;
        if (std::fabs(rel) <= half) return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
        const float e0x = cx + std::cos(a0) * r, e0y = cy + std::sin(a0) * r;
        const float e1x = cx + std::cos(a1) * r, e1y = cy + std::sin(a1) * r;
        return std::min(std::hypot(x - e0x, y - e0y), std::hypot(x - e1x, y - e1y)) - w;
    };
}
Shape all(std::vector<Shape> parts) {
    return [parts = std::move(parts)](float x, float y) {
        float d = 1e9f;
        for (const auto& p : parts) d = std::min(d, p(x, y));
        return d;
    };
}
}  // namespace

Shape unite(Shape a, Shape b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Shape subtract(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape ring(Shape s, float w) {
    return [=](float x, float y) { return std::fabs(s(x, y)) - w; };
}
Shape moved(Shape s, float dx, float dy) {
    return [=](float x, float y) { return s(x - dx, y - dy); };
}

float ellipse(float x, float y, float cx, float cy, float a, float b, float rot) {
    const float c = std::cos(rot), sn = std::sin(rot);
    const float dx = x - cx, dy = y - cy;
    const float lx = dx * c + dy * sn, ly = -dx * sn + dy * c;
    const float k = std::sqrt((lx * lx) / (a * a) + (ly * ly) / (b * b));
    // Scale the implicit value by the local gradient length: close enough for thin rings.
    const float gx = lx / (a * a), gy = ly / (b * b);
    const float g = std::hypot(gx, gy);
    return g > 1e-6f ? (k * k - 1) / (2 * g) : -std::min(a, b);
}

void stamp(Image& img, const Shape& s, Rgba colour, float d, float shadowAlpha) {
    if (d > 0) img.fillSdf(moved(s, d, d), rgb(0, 0, 0, shadowAlpha));
    img.fillSdf(s, colour);
}

namespace glyph {

Shape flag(float cx, float cy, float s) {
    const float x0 = cx - s * 0.7f, top = cy - s * 0.9f;
    Shape pole = seg(x0, top, x0, cy + s * 0.95f, s * 0.08f);
    // A waving cloth with a checker of holes, so it reads as a finish flag.
    Shape cloth = [=](float x, float y) {
        const float u = (x - x0) / (s * 1.5f);
        const float wave = std::sin(u * 2 * kPi) * s * 0.08f;
        const float yy = y - wave;
        float d = sdf::box(x, yy, x0 + s * 0.75f, top + s * 0.5f, s * 0.75f, s * 0.5f, s * 0.04f);
        const float cell = s * 0.25f;
        const int ix = static_cast<int>(std::floor((x - x0) / cell)),
                  iy = static_cast<int>(std::floor((yy - top) / cell));
        if ((ix + iy) & 1) {
            const float ccx = x0 + (ix + 0.5f) * cell, ccy = top + (iy + 0.5f) * cell;
            d = std::max(d, -sdf::box(x, yy, ccx, ccy, cell * 0.5f, cell * 0.5f));
        }
        return d;
    };
    return unite(pole, cloth);
}

Shape cup(float cx, float cy, float s) {
    Shape bowl = [=](float x, float y) {
        const float d = sdf::circle(x, y, cx, cy - s * 0.55f, s * 0.62f);
        return std::max(d, (cy - s * 0.85f) - y);  // flat rim
    };
    Shape lip = rbox(cx, cy - s * 0.82f, s * 0.66f, s * 0.09f, s * 0.05f);
    Shape handles = unite(arc(cx - s * 0.6f, cy - s * 0.5f, s * 0.25f, kPi * 0.5f, kPi * 1.5f, s * 0.07f),
                          arc(cx + s * 0.6f, cy - s * 0.5f, s * 0.25f, -kPi * 0.5f, kPi * 0.5f, s * 0.07f));
    Shape stem = rbox(cx, cy + s * 0.3f, s * 0.1f, s * 0.3f);
    Shape base = rbox(cx, cy + s * 0.72f, s * 0.45f, s * 0.12f, s * 0.05f);
    return all({bowl, lip, handles, stem, base});
}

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
    Shape curve = arc(cx, cy + s * 0.55f, s * 0.9f, -kPi * 0.95f, -kPi * 0.2f, s * 0.09f);
    const float hx = cx + std::cos(-kPi * 0.2f) * s * 0.9f,
                hy = cy + s * 0.55f + std::sin(-kPi * 0.2f) * s * 0.9f;
    Shape head = poly(
        {hx + s * 0.32f, hy + s * 0.02f, hx - s * 0.22f, hy - s * 0.12f, hx + s * 0.02f, hy - s * 0.42f});
    Shape ball = circ(cx - s * 0.85f, cy + s * 0.55f, s * 0.22f);
    return all({curve, head, ball});
}

Shape badge(float cx, float cy, float s) {
    Shape disc = [=](float x, float y) {
        return sdf::polygon(x, y, sdf::starPoints(cx, cy - s * 0.2f, 12, s * 0.62f, s * 0.52f));
    };
    Shape tails = unite(poly({cx - s * 0.35f, cy + s * 0.1f, cx - s * 0.05f, cy + s * 0.2f, cx - s * 0.3f,
                              cy + s, cx - s * 0.45f, cy + s * 0.8f, cx - s * 0.6f, cy + s * 0.9f}),
                        poly({cx + s * 0.35f, cy + s * 0.1f, cx + s * 0.05f, cy + s * 0.2f, cx + s * 0.3f,
                              cy + s, cx + s * 0.45f, cy + s * 0.8f, cx + s * 0.6f, cy + s * 0.9f}));
    return subtract(unite(disc, tails), ring(circ(cx, cy - s * 0.2f, s * 0.34f), s * 0.05f));
}

Shape asteroid(float cx, float cy, float s) {
    std::vector<float> pts;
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
    Shape trails = all({seg(cx - s * 1.0f, cy - s * 0.55f, cx - s * 0.45f, cy - s * 0.3f, s * 0.06f),
                        seg(cx - s * 1.05f, cy - s * 0.05f, cx - s * 0.5f, cy + s * 0.05f, s * 0.06f),
                        seg(cx - s * 0.9f, cy + s * 0.5f, cx - s * 0.45f, cy + s * 0.45f, s * 0.06f)});
    return unite(rock, trails);
}

Shape crown(float cx, float cy, float s) {
    Shape body = poly({cx - s * 0.85f, cy + s * 0.55f, cx - s * 0.95f, cy - s * 0.45f, cx - s * 0.45f, cy, cx,
                       cy - s * 0.7f, cx + s * 0.45f, cy, cx + s * 0.95f, cy - s * 0.45f, cx + s * 0.85f,
                       cy + s * 0.55f});
    Shape band = rbox(cx, cy + s * 0.72f, s * 0.88f, s * 0.12f, s * 0.04f);
    Shape jewels = all({circ(cx - s * 0.95f, cy - s * 0.55f, s * 0.13f), circ(cx, cy - s * 0.82f, s * 0.14f),
                        circ(cx + s * 0.95f, cy - s * 0.55f, s * 0.13f)});
    return subtract(all({body, band, jewels}), circ(cx, cy + s * 0.25f, s * 0.14f));
}

Shape shard(float cx, float cy, float s) {
    Shape body = poly({cx, cy - s, cx + s * 0.45f, cy - s * 0.35f, cx + s * 0.3f, cy + s * 0.75f, cx, cy + s,
                       cx - s * 0.3f, cy + s * 0.75f, cx - s * 0.45f, cy - s * 0.35f});
    Shape cut = all({seg(cx, cy - s, cx, cy + s, s * 0.03f),
                     seg(cx - s * 0.45f, cy - s * 0.35f, cx, cy - s * 0.1f, s * 0.03f),
                     seg(cx + s * 0.45f, cy - s * 0.35f, cx, cy - s * 0.1f, s * 0.03f)});
    return subtract(body, cut);
}

Shape clock(float cx, float cy, float s) {
    std::vector<Shape> parts{ring(circ(cx, cy, s * 0.82f), s * 0.1f),
                             seg(cx, cy, cx, cy - s * 0.55f, s * 0.08f),
                             seg(cx, cy, cx + s * 0.4f, cy + s * 0.12f, s * 0.08f)};
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * i / 12;
        parts.push_back(circ(cx + std::cos(a) * s * 0.6f, cy + std::sin(a) * s * 0.6f, s * 0.04f));
    }
    return all(parts);
}

Shape stopwatch(float cx, float cy, float s) {
    const float y = cy + s * 0.12f;
    return all({ring(circ(cx, y, s * 0.72f), s * 0.1f), rbox(cx, y - s * 0.93f, s * 0.18f, s * 0.09f),
                seg(cx, y - s * 0.82f, cx, y - s * 0.72f, s * 0.07f),
                seg(cx, y, cx + s * 0.3f, y - s * 0.4f, s * 0.08f), circ(cx, y, s * 0.1f),
                seg(cx + s * 0.55f, y - s * 0.75f, cx + s * 0.7f, y - s * 0.9f, s * 0.07f)});
}

Shape ringedPlanet(float cx, float cy, float s) {
    Shape body = circ(cx, cy, s * 0.52f);
    Shape orbit = [=](float x, float y) {
        return std::fabs(ellipse(x, y, cx, cy, s * 0.98f, s * 0.3f, -0.35f)) - s * 0.07f;
    };
    // The ring passes behind the planet's upper half: cut it there.
    Shape front = [=](float x, float y) {
        const float o = orbit(x, y);
        const float c = std::cos(-0.35f), sn = std::sin(-0.35f);
        const float ly = -(x - cx) * sn + (y - cy) * c;
        return (ly < 0 && sdf::circle(x, y, cx, cy, s * 0.52f) < s * 0.08f) ? 1e9f : o;
    };
    Shape gap = [=](float x, float y) {
        return std::fabs(ellipse(x, y, cx, cy, s * 0.98f, s * 0.3f, -0.35f)) - s * 0.14f;
    };
    return unite(subtract(body,
                          [=](float x, float y) {
                              const float c = std::cos(-0.35f), sn = std::sin(-0.35f);
                              const float ly = -(x - cx) * sn + (y - cy) * c;
                              return ly > 0 ? gap(x, y) : 1e9f;
                          }),
                 front);
}

Shape crescent(float cx, float cy, float s) {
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
    const float ends[3][2] = {{-0.95f, -0.45f}, {-0.75f, -0.75f}, {-0.45f, -0.95f}};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 8; ++i) {
            const float t0 = i / 8.0f, t1 = (i + 1) / 8.0f;
            const float x0 = hx + (cx + ends[k][0] * s - hx) * t0, y0 = hy + (cy + ends[k][1] * s - hy) * t0;
            const float x1 = hx + (cx + ends[k][0] * s - hx) * t1, y1 = hy + (cy + ends[k][1] * s - hy) * t1;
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
                const float a = arm * kPi + t * 2.6f * kPi / 2 * 1.3f;
                const float r = s * (0.15f + 0.8f * t);
                x = cx + std::cos(a) * r;
                y = cy + std::sin(a) * r * 0.8f;
            };
            float x0, y0, x1, y1;
            pt(t0, x0, y0);
            pt(t1, x1, y1);
            parts.push_back(seg(x0, y0, x1, y1, s * (0.13f - 0.09f * t0)));
        }
    return all(parts);
}

Shape rocket(float cx, float cy, float s) {
    Shape body = [=](float x, float y) {
        // Rotated 35 degrees so it flies up and to the right.
        const float a = 0.6f, c = std::cos(a), sn = std::sin(a);
        const float lx = (x - cx) * c + (y - cy) * sn, ly = -(x - cx) * sn + (y - cy) * c;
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
        d = std::min(
            d, sdf::polygon(
                   X, Y, {cx - s * 0.18f, cy + s * 0.5f, cx + s * 0.18f, cy + s * 0.5f, cx, cy + s * 0.95f}));
        d = std::max(d, -sdf::circle(X, Y, cx, cy - s * 0.35f, s * 0.13f));
        return d;
    };
    return body;
}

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
    const float p[10] = {-0.8f, 0.5f, -0.35f, -0.1f, 0.15f, 0.2f, 0.55f, -0.45f, 0.85f, 0.6f};
    std::vector<Shape> parts;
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
        const float a = 2 * kPi * i / 16, r1 = s * (i % 2 ? 0.78f : 0.98f);
        parts.push_back(seg(cx + std::cos(a) * s * 0.64f, cy + std::sin(a) * s * 0.64f, cx + std::cos(a) * r1,
                            cy + std::sin(a) * r1, s * 0.045f));
    }
    return all(parts);
}

Shape atom(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx, cy, s * 0.16f)};
    for (int i = 0; i < 3; ++i) {
        const float rot = kPi * i / 3;
        parts.push_back([=](float x, float y) {
            return std::fabs(ellipse(x, y, cx, cy, s * 0.92f, s * 0.32f, rot)) - s * 0.055f;
        });
        parts.push_back(circ(cx + std::cos(rot) * s * 0.92f, cy + std::sin(rot) * s * 0.92f, s * 0.1f));
    }
    return all(parts);
}

Shape crystal(float cx, float cy, float s) {
    auto prism = [&](float x, float y, float w, float h, float tilt) {
        return Shape([=](float px, float py) {
            const float c = std::cos(tilt), sn = std::sin(tilt);
            const float lx = (px - x) * c + (py - y) * sn, ly = -(px - x) * sn + (py - y) * c;
            return sdf::polygon(lx, ly, {0, -h, w, -h + w, w, h, -w, h, -w, -h + w});
        });
    };
    return all({prism(cx, cy - s * 0.1f, s * 0.22f, s * 0.8f, 0),
                prism(cx - s * 0.42f, cy + s * 0.2f, s * 0.18f, s * 0.55f, -0.45f),
                prism(cx + s * 0.42f, cy + s * 0.25f, s * 0.17f, s * 0.5f, 0.45f),
                rbox(cx, cy + s * 0.8f, s * 0.75f, s * 0.08f, s * 0.05f)});
}

Shape star(float cx, float cy, float s) {
    return [=](float x, float y) {
        return sdf::polygon(x, y, sdf::starPoints(cx, cy + s * 0.06f, 5, s, s * 0.42f)) - s * 0.04f;
    };
}

Shape gauge(float cx, float cy, float s) {
    std::vector<Shape> parts{rbox(cx, cy + s * 0.75f, s * 0.95f, s * 0.13f, s * 0.06f)};
    for (int i = 0; i < 5; ++i) {
        const float h = s * (0.25f + 0.22f * i);
        parts.push_back(
            rbox(cx - s * 0.72f + i * s * 0.36f, cy + s * 0.55f - h / 2, s * 0.13f, h / 2, s * 0.04f));
    }
    return all(parts);
}

Shape protractor(float cx, float cy, float s) {
    // An angle: the ground, the throw's line rising from it, and the arc between.
    const float vx = cx - s * 0.85f, vy = cy + s * 0.6f, a = -0.75f;
    const float ex = vx + std::cos(a) * s * 1.7f, ey = vy + std::sin(a) * s * 1.7f;
    return all({seg(vx, vy, cx + s * 0.95f, vy, s * 0.08f), seg(vx, vy, ex, ey, s * 0.08f),
                arc(vx, vy, s * 0.8f, a, 0, s * 0.06f), circ(ex + s * 0.05f, ey - s * 0.05f, s * 0.17f)});
}

Shape pathArc(float cx, float cy, float s) {
    std::vector<Shape> parts{circ(cx - s * 0.75f, cy + s * 0.55f, s * 0.2f)};
    for (int i = 1; i < 8; ++i) {
        const float t = i / 8.0f;
        const float x = cx - s * 0.75f + t * s * 1.6f,
                    y = cy + s * 0.55f - std::sin(t * kPi) * s * 1.1f + t * s * 0.2f;
        parts.push_back(circ(x, y, s * (0.1f - 0.04f * t)));
    }
    parts.push_back(ring(circ(cx + s * 0.85f, cy + s * 0.7f, s * 0.2f), s * 0.05f));
    return all(parts);
}

Shape chevrons(float cx, float cy, float s, int count) {
    std::vector<Shape> parts;
    const float step = s * 0.5f, x0 = cx - step * (count - 1) / 2;
    for (int i = 0; i < count; ++i) {
        const float x = x0 + i * step;
        parts.push_back(poly({x - s * 0.3f, cy - s * 0.7f, x, cy - s * 0.7f, x + s * 0.35f, cy, x,
                              cy + s * 0.7f, x - s * 0.3f, cy + s * 0.7f, x + s * 0.05f, cy}));
    }
    return all(parts);
}

Shape heartArrow(float cx, float cy, float s) {
    Shape heart = [=](float x, float y) {
        const float d1 = sdf::circle(x, y, cx - s * 0.25f, cy - s * 0.15f, s * 0.28f);
        const float d2 = sdf::circle(x, y, cx + s * 0.25f, cy - s * 0.15f, s * 0.28f);
        const float d3 = sdf::polygon(
            x, y, {cx - s * 0.5f, cy - s * 0.02f, cx + s * 0.5f, cy - s * 0.02f, cx, cy + s * 0.5f});
        return std::min(std::min(d1, d2), d3);
    };
    Shape loop = arc(cx, cy, s * 0.85f, -kPi * 0.35f, kPi * 1.45f, s * 0.08f);
    const float ax = cx + std::cos(-kPi * 0.35f) * s * 0.85f, ay = cy + std::sin(-kPi * 0.35f) * s * 0.85f;
    Shape head =
        poly({ax - s * 0.05f, ay - s * 0.3f, ax + s * 0.3f, ay + s * 0.1f, ax - s * 0.2f, ay + s * 0.15f});
    return all({heart, loop, head});
}

Shape stopHand(float cx, float cy, float s) {
    Shape oct = [=](float x, float y) {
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
            const float bx = cx + c * s * t, by = cy + sn * s * t, l = s * (0.85f - t) * 0.9f;
            for (float side : {-1.0f, 1.0f}) {
                const float b = a + side * 0.8f;
                parts.push_back(seg(bx, by, bx + std::cos(b) * l, by + std::sin(b) * l, s * 0.05f));
            }
        }
    }
    return all(parts);
}

}  // namespace glyph
