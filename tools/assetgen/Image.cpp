/*
 * Holds a float RGBA picture, the operations that paint on it, the distance functions that
 * describe shapes, and the PNG writers. A shape returns a distance in pixels, negative inside;
 * fillSdf turns it into coverage at each pixel centre, and blend lays the paint over what is
 * there. Colours are kept unmultiplied by alpha, so blending and downscaling weight them by alpha
 * themselves. Values are limited to 0..1 only on writing, so colours may go beyond that range
 * while painting.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

// t is not clamped, so values outside 0..1 extrapolate past x or y.
Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgba scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Rgba hex(uint32_t v, float a) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

Image::Image(int w, int h, Rgba fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

// Source-over blending, with k as extra coverage. Pixels outside the image are skipped, so callers
// may draw past the edges. Dividing by the resulting alpha keeps the colour unmultiplied: over a
// clear pixel the result is exactly c with alpha sa, without a dark fringe.
void Image::blend(int x, int y, Rgba c, float k) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const float sa = std::clamp(c.a * k, 0.0f, 1.0f);
    if (sa <= 0) return;
    Rgba& d = at(x, y);
    const float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        d = {};
        return;
    }
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Image::fillSdf(const std::function<float(float, float)>& f,
                    const std::function<Rgba(float, float)>& paint) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = f(px, py);
            // An edge one pixel wide: distance 0 gives half coverage, -0.5 or less gives full, 0.5
            // or more none. This holds only if f measures in pixels; a stretched distance blurs or
            // hardens the edge.
            const float k = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (k > 0) blend(x, y, paint(px, py), k);
        }
}

void Image::fillSdf(const std::function<float(float, float)>& f, Rgba c) {
    fillSdf(f, [c](float, float) { return c; });
}

// Replaces each pixel outright, alpha included, with no blending.
void Image::shade(const std::function<Rgba(float, float, Rgba)>& f) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) at(x, y) = f(x + 0.5f, y + 0.5f, at(x, y));
}

// Takes the nearest source pixel without averaging: a source 128 wide drawn 64 wide reads columns
// 1, 3, 5 and so on. Sizes must be above zero. Border pixels that the target covers only in part
// are painted too, and the clamps keep their lookups inside the source.
void Image::drawImage(const Image& src, float x0, float y0, float w, float h) {
    for (int y = std::max(0, int(y0)); y < std::min(h_, int(std::ceil(y0 + h))); ++y)
        for (int x = std::max(0, int(x0)); x < std::min(w_, int(std::ceil(x0 + w))); ++x) {
            const float u = (x + 0.5f - x0) / w * src.width(), v = (y + 0.5f - y0) / h * src.height();
            const int sx = std::clamp(int(u), 0, src.width() - 1),
                      sy = std::clamp(int(v), 0, src.height() - 1);
            const Rgba s = src.at(sx, sy);
            blend(x, y, {s.r, s.g, s.b, 1}, s.a);
        }
}

// Averages f by f blocks, weighting colour by alpha so clear pixels do not darken edges: one
// opaque red and three clear pixels give pure red at alpha 0.25. f must be at least 1, and
// leftover columns or rows are dropped.
Image Image::downscaled(int f) const {
    Image out(w_ / f, h_ / f);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) {
                    const Rgba& p = at(x * f + i, y * f + j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            out.at(x, y) = a > 0 ? Rgba{r / a, g / a, b / a, a / (f * f)} : Rgba{};
        }
    return out;
}

bool Image::writePng(const std::string& file) const {
    stbi_write_png_compression_level = 9;
    std::vector<unsigned char> bytes(static_cast<size_t>(w_) * h_ * 4);
    auto q = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (size_t i = 0; i < px_.size(); ++i) {
        const Rgba& p = px_[i];
        bytes[i * 4 + 0] = q(p.r);
        bytes[i * 4 + 1] = q(p.g);
        bytes[i * 4 + 2] = q(p.b);
        bytes[i * 4 + 3] = q(p.a);
    }
    if (!stbi_write_png(file.c_str(), w_, h_, 4, bytes.data(), w_ * 4)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

namespace sdf {

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Shrinks the box by radius, measures to that core, then takes the radius off again, which rounds
// the corners. The radius should not exceed either half-size.
float box(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    const float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // Clamping to the ends gives round caps; a segment of zero length becomes a dot instead of
    // dividing by zero.
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

// v holds x, y pairs, and the last point joins the first. The sign comes from counting edges
// crossed to the right of the point, so an area that the outline covers twice counts as outside.
// An empty list gives a huge distance, so nothing is filled.
float polygon(float x, float y, const std::vector<float>& v) {
    const size_t n = v.size() / 2;
    float d = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        d = std::min(d, segment(x, y, xi, yi, xj, yj, 0));
        // The first test also rules out level edges, so yj - yi is never zero in the division.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
}

// Angle 0 points up, since y grows downwards. Radii alternate from ro, so 5 points give 10 corners
// 36 degrees apart, in the flat form that polygon takes.
std::vector<float> starPoints(float cx, float cy, int points, float ro, float ri, float rot) {
    std::vector<float> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = rot + static_cast<float>(M_PI) * i / points;
        const float r = (i % 2 == 0) ? ro : ri;
        v.push_back(cx + std::sin(a) * r);
        v.push_back(cy - std::cos(a) * r);
    }
    return v;
}

std::vector<float> regularPoints(float cx, float cy, int sides, float r, float rot) {
    std::vector<float> v;
    for (int i = 0; i < sides; ++i) {
        const float a = rot + 2 * static_cast<float>(M_PI) * i / sides;
        v.push_back(cx + std::sin(a) * r);
        v.push_back(cy - std::cos(a) * r);
    }
    return v;
}

}  // namespace sdf

// Alpha is dropped, not blended, so a clear pixel shows its stored colour.
bool Image::writeSheetPng(const std::string& file) const {
    // Opaque, and 6 bits a channel: the sheets are for looking, and stay small.
    std::vector<unsigned char> bytes(static_cast<size_t>(w_) * h_ * 3);
    auto q = [](float v) {
        const int x = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 63.0f));
        // Spreads 0..63 back over 0..255, so white stays 255; 0.5 becomes step 32 and is written
        // as 129.
        return static_cast<unsigned char>(x * 255 / 63);
    };
    for (size_t i = 0; i < px_.size(); ++i) {
        bytes[i * 3 + 0] = q(px_[i].r);
        bytes[i * 3 + 1] = q(px_[i].g);
        bytes[i * 3 + 2] = q(px_[i].b);
    }
    stbi_write_png_compression_level = 9;
    if (!stbi_write_png(file.c_str(), w_, h_, 3, bytes.data(), w_ * 3)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}
