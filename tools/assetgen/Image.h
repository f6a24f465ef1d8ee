// Image: a float RGBA picture with anti-aliased shape drawing, written as PNG.
//
// Shapes are drawn from signed distances (negative inside), so every edge is
// smooth at any size and the result depends only on the numbers given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline Rgba rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
Rgba mix(Rgba x, Rgba y, float t);
Rgba scaled(Rgba c, float k);  // colour times k, alpha kept
Rgba hex(uint32_t rrggbb, float a = 1);

class Image {
public:
    Image(int w, int h, Rgba fill = {});
    int width() const { return w_; }
    int height() const { return h_; }
    Rgba& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Rgba& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }

    // Source-over blend of c with coverage k (0..1) at a pixel.
    void blend(int x, int y, Rgba c, float k);
    // Fill by a signed distance in pixels (x, y: pixel centres); paint gives the colour there.
    void fillSdf(const std::function<float(float, float)>& sdf,
                 const std::function<Rgba(float, float)>& paint);
    void fillSdf(const std::function<float(float, float)>& sdf, Rgba c);
    // Paints every pixel through f(x, y, old) -> new.
    void shade(const std::function<Rgba(float, float, Rgba)>& f);
    // Draws another image over this one, scaled to the given box.
    void drawImage(const Image& src, float x0, float y0, float w, float h);
    // Box downscale by an integer factor (supersampled drawing).
    Image downscaled(int factor) const;

    bool writePng(const std::string& file) const;
    // Opaque and with fewer colour steps, for contact sheets meant for people.
    bool writeSheetPng(const std::string& file) const;

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Signed distances, in the caller's units; negative inside.
namespace sdf {
float circle(float x, float y, float cx, float cy, float r);
float box(float x, float y, float cx, float cy, float hw, float hh, float radius = 0);
float segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// A closed polygon (even-odd fill).
float polygon(float x, float y, const std::vector<float>& xy);
// Regular star or polygon centred on (cx, cy): points tips, outer radius ro, inner ri,
// rotation in radians (0: first tip straight up).
std::vector<float> starPoints(float cx, float cy, int points, float ro, float ri, float rot = 0);
std::vector<float> regularPoints(float cx, float cy, int sides, float r, float rot = 0);
}  // namespace sdf
