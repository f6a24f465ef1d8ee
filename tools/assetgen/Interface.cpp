/*
 * Draws the interface pictures, the lit tile, the splash pictures and the space backdrop from
 * fixed numbers, reading no input files. makeInterfaceImage picks a drawing function by path and
 * hands the finished Image back through out. The shape pictures are built back to front, typically
 * shadow, body, then rim, so a later fill covers an earlier one and swapping two fills changes the
 * picture. The lit tile and the backdrop instead compute their colours pixel by pixel in shade,
 * and both splash pictures paint their shapes over a makeSpaceBackdrop result.
 */
#include "Interface.h"

#include <algorithm>
#include <cmath>

#include "Glyphs.h"
#include "Noise.h"
#include "StrokeFont.h"
#include "progress/ResourceCatalog.h"

namespace {
constexpr float kPi = 3.14159265358979f;

Image drawPanel() {
    // A 9-slice panel: 32-pixel corners, translucent deep blue with a bright edge.
    Image img(128, 128);
    // Centre 64 and half size 60 put the edges at 4 and 124. With radius 22 the curve ends at 26,
    // inside the 32-pixel corner slice; a radius above 28 would reach into the part that gets
    // stretched.
    const Shape p = [](float x, float y) { return sdf::box(x, y, 64, 64, 60, 60, 22); };
    img.fillSdf(p, [](float, float y) { return mix(hex(0x1e2f57, 0.88f), hex(0x0d1530, 0.92f), y / 128); });
    img.fillSdf(ring(moved(p, 0, 0), 1.6f), rgb(0.55f, 0.75f, 1.0f, 0.9f));
    img.fillSdf(ring(Shape([](float x, float y) { return sdf::box(x, y, 64, 64, 55, 55, 18); }), 0.7f),
                rgb(1, 1, 1, 0.18f));
    return img;
}

Image drawButton(bool lit) {
    Image img(256, 64);
    const Shape b = [](float x, float y) { return sdf::box(x, y, 128, 32, 124, 28, 24); };
    img.fillSdf(moved(b, 0, 2), rgb(0, 0, 0, 0.4f));
    const Rgba top = lit ? hex(0x7fd1ff) : hex(0x4a8ee8), bottom = lit ? hex(0x2f7fd6) : hex(0x1c4fa0);
    // The body runs from y = 4 to 60, so the ratio goes from 0 to 1 over it and is 0.5 at y = 32.
    // The clamp holds the end colours for edge pixels just outside.
    img.fillSdf(b, [&](float, float y) { return mix(top, bottom, std::clamp((y - 4) / 56, 0.0f, 1.0f)); });
    // Gloss on the upper half.
    const Shape gloss = [](float x, float y) { return sdf::box(x, y, 128, 18, 114, 11, 11); };
    // The gloss box spans y = 7 to 29, so its alpha fades from 0.28 through 0.14 at y = 18 to
    // nothing and leaves no visible lower edge.
    img.fillSdf(gloss, [](float, float y) { return rgb(1, 1, 1, 0.28f * (1 - (y - 7) / 22)); });
    img.fillSdf(ring(b, 1.5f), lit ? rgb(1, 1, 1, 0.95f) : rgb(0.7f, 0.85f, 1, 0.8f));
    return img;
}

Image drawArrow(bool right) {
    Image img(64, 64);
    const float dir = right ? 1.0f : -1.0f;
    const Shape a = [=](float x, float y) {
        // Mirroring the lookup lets one polygon serve both arrows. The shadow offset is applied
        // outside this shape, so it is not mirrored with it.
        const float X = right ? x : 64 - x;
        // The numbers are x, y pairs; the last point (26, 32) notches the back. Subtracting 2.5
        // grows the outline by that many pixels and rounds its outer corners, so the tip at 50
        // reaches 52.5.
        return sdf::polygon(X, y, {18, 8, 50, 32, 18, 56, 26, 32}) - 2.5f;
    };
    (void)dir;
    img.fillSdf(moved(a, 1.5f, 2.5f), rgb(0, 0, 0, 0.45f));
    img.fillSdf(a, [](float, float y) { return mix(hex(0xffffff), hex(0xa8d4ff), y / 64); });
    img.fillSdf(ring(a, 1.0f), hex(0x2a5ca8));
    return img;
}

Image drawRatingStar(bool on) {
    Image img(64, 64);
    const Shape s = glyph::star(32, 32, 28);
    if (on) {
        img.fillSdf(moved(s, 1.5f, 2.5f), rgb(0, 0, 0, 0.4f));
        img.fillSdf(s, [](float x, float y) {
            return mix(hex(0xfff3a0), hex(0xf2a81d), std::clamp((x * 0.3f + y) / 70, 0.0f, 1.0f));
        });
        img.fillSdf(ring(s, 1.2f), hex(0xa86a08));
    } else {
        img.fillSdf(s, rgb(0.2f, 0.24f, 0.32f, 0.55f));
        img.fillSdf(ring(s, 1.3f), rgb(0.6f, 0.66f, 0.78f, 0.8f));
    }
    return img;
}

Image drawShardIcon() {
    Image img(64, 64);
    const Shape s = glyph::shard(32, 32, 28);
    img.fillSdf(moved(s, 1.5f, 2), rgb(0, 0, 0, 0.4f));
    img.fillSdf(s, [](float x, float y) {
        return mix(hex(0xb8fff6), hex(0x16a3b8), std::clamp((x * 0.5f + y) / 80, 0.0f, 1.0f));
    });
    img.fillSdf(ring(s, 0.9f), hex(0x0b5c6b));
    return img;
}

Image drawArtifactIcon() {
    Image img(64, 64);
    // A turn of kPi / 6 puts a flat side of the hexagon on top and its tips at the left and right.
    const Shape cage = ring(Shape([](float x, float y) {
                                return sdf::polygon(x, y, sdf::regularPoints(32, 32, 6, 28, kPi / 6));
                            }),
                            2.2f);
    const Shape ball = [](float x, float y) { return sdf::circle(x, y, 32, 32, 14); };
    img.fillSdf(moved(cage, 1.5f, 2), rgb(0, 0, 0, 0.4f));
    img.fillSdf(cage, hex(0xf2c132));
    img.fillSdf(ball, [](float x, float y) {
        // The gradient is centred at (27, 27), up and left of the ball's centre, which makes the
        // ball look lit from there. The far rim is about 21 away, just past the divisor 20, hence
        // the clamp.
        return mix(hex(0xffb0ff), hex(0x9a1fc9), std::clamp(std::hypot(x - 27, y - 27) / 20, 0.0f, 1.0f));
    });
    return img;
}

Image drawOnOffLit() {
    // The lit switching tile: warm glowing plate with a grid of lamps.
    Image img(128, 128);
    img.shade([](float x, float y, Rgba) {
        // gx and gy are distances from the centre of a 32-pixel cell, so the 128-pixel tile holds
        // four by four lamps. Seams lie within 1.2 of multiples of 32, the tile's own border
        // included, so neighbouring tiles join in a seam like the inner ones.
        const float gx = std::fabs(std::fmod(x, 32.0f) - 16), gy = std::fabs(std::fmod(y, 32.0f) - 16);
        const float lamp = std::exp(-(gx * gx + gy * gy) / 40.0f);
        const float seam = (std::min(std::fmod(x, 32.0f), 32 - std::fmod(x, 32.0f)) < 1.2f ||
                            std::min(std::fmod(y, 32.0f), 32 - std::fmod(y, 32.0f)) < 1.2f)
                               ? 1.0f
                               : 0.0f;
        Rgba c = mix(hex(0xd99a2b), hex(0xfff2b0), lamp);
        c = mix(c, hex(0x6b4510), seam * 0.8f);
        return c;
    });
    return img;
}

}  // namespace

Image makeSpaceBackdrop(int w, int h, uint32_t seed) {
    Image img(w, h);
    img.shade([&](float x, float y, Rgba) {
        // Halving v below keeps the noise in proportion on a 2:1 picture: at 1024 by 512, one
        // noise unit is 1024 pixels in both directions.
        const float u = x / w, v = y / h;
        // Nebula clouds from tileable noise (wraps in u; v runs pole to pole).
        const float n1 = fbm(u, v * 0.5f, 4, 5, seed), n2 = fbm(u + 0.37f, v * 0.5f + 0.11f, 3, 5, seed + 50);
        // A bright band along a wavy centre line. The sine makes one whole turn over u, so the
        // band meets itself at the left and right edges; 0.16 away from the line it has dropped to
        // about 0.37.
        const float band = std::exp(-std::pow((v - 0.5f - 0.12f * std::sin(u * 2 * kPi)) / 0.16f, 2.0f));
        const float cloud = std::clamp((n1 - 0.42f) * 2.2f, 0.0f, 1.0f) * (0.35f + 0.65f * band);
        const float cloud2 = std::clamp((n2 - 0.5f) * 2.5f, 0.0f, 1.0f) * band;
        Rgba c = mix(hex(0x020308), hex(0x0c1230), band * 0.8f);
        c = mix(c, hex(0x4a2680), cloud * 0.85f);
        c = mix(c, hex(0x1f7a9a), cloud2 * 0.6f);
        // Stars: one candidate per cell, most of them faint.
        const int cells = w / 8;
        // A star can shine across its cell's border, so the eight neighbours are searched too. One
        // ring is enough: the widest radius is 2.2, and 8 pixels away its glow is practically
        // zero.
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                // Columns wrap so that stars continue over the left and right edges, while rows
                // beyond the top or bottom are skipped. Keep the width a multiple of 8, or the
                // cells do not fill it exactly at the seam.
                const int ci = wrapInt(static_cast<int>(x / 8) + di, cells),
                          cj = static_cast<int>(y / 8) + dj;
                if (cj < 0 || cj >= h / 8) continue;
                const float hval = hashUnit(ci, cj, seed + 9);
                if (hval < 0.7f) continue;
                float sx = (ci + hashUnit(ci, cj, seed + 10)) * 8,
                      sy = (cj + hashUnit(ci, cj, seed + 11)) * 8;
                float dx = std::fabs(x - sx);
                // Takes the shorter way round: at width 1024, a star at 1023 is 2 pixels from x =
                // 1, not 1022.
                dx = std::min(dx, w - dx);
                const float d = std::hypot(dx, y - sy);
                // The fourth power keeps most stars faint: hval 0.85 is halfway up the range but
                // gives only 0.0625, for a radius of 0.7 and a peak near 0.3.
                const float bright = std::pow((hval - 0.7f) / 0.3f, 4.0f);
                const float r = 0.6f + 1.6f * bright;
                const float k = std::exp(-d * d / (r * r)) * (0.25f + 0.75f * bright);
                const float tint = hashUnit(ci, cj, seed + 12);
                const Rgba sc = tint < 0.3f ? hex(0xffd8b0) : tint > 0.8f ? hex(0xb0ccff) : hex(0xffffff);
                c = mix(c, sc, std::min(1.0f, k));
            }
        c.a = 1;
        return c;
    });
    return img;
}

namespace {

Image drawSplashStudio() {
    // Our studio mark: a marble circled by its orbit, on the backdrop.
    Image img = makeSpaceBackdrop(512, 256, 31);
    const Shape orbit = [](float x, float y) {
        return std::fabs(ellipse(x, y, 256, 128, 150, 42, -0.2f)) - 3;
    };
    // The orbit's far half goes behind the marble, its near half in front.
    const Shape nearHalf = [orbit](float x, float y) {
        // The pixel's height in the orbit's own frame, turned by the same -0.2 as the ellipse.
        // Positive is the lower, near side; the other side returns a huge distance and so paints
        // nothing. Change both angles together.
        const float ly = -(x - 256) * std::sin(-0.2f) + (y - 128) * std::cos(-0.2f);
        return ly > 0 ? orbit(x, y) : 1e9f;
    };
    img.fillSdf(orbit, rgb(0.55f, 0.8f, 1, 0.85f));
    img.fillSdf([](float x, float y) { return sdf::circle(x, y, 256, 128, 52); },
                [](float x, float y) {
                    const float d = std::hypot(x - 236, y - 108) / 70;
                    return mix(hex(0xd8f2ff), hex(0x1d4fa8), std::clamp(d, 0.0f, 1.0f));
                });
    img.fillSdf([](float x, float y) { return sdf::circle(x, y, 238, 108, 10); }, rgb(1, 1, 1, 0.8f));
    img.fillSdf(nearHalf, rgb(0.55f, 0.8f, 1, 0.95f));
    return img;
}

Image drawSplashTitle() {
    Image img = makeSpaceBackdrop(512, 256, 57);
    const Shape track = [](float x, float y) { return sdf::segment(x, y, 60, 190, 452, 150, 7); };
    img.fillSdf(track, rgb(0.3f, 0.5f, 0.9f, 0.8f));
    for (int i = 0; i < 6; ++i) {
        // The ghosts hop along an arc: the sine is 0 at both ends, and the base line rises by 6.5
        // a step. The last one lands at about (410, 138.5), level with the marble at (420, 138),
        // and they grow larger and more opaque on the way.
        const float x = 110 + i * 60.0f, y = 185 - i * 6.5f - 42 * std::sin(i / 5.0f * kPi);
        img.fillSdf([=](float px, float py) { return sdf::circle(px, py, x, y - 14, 6 + i * 0.4f); },
                    rgb(1, 1, 1, 0.15f + 0.12f * i));
    }
    img.fillSdf([](float x, float y) { return sdf::circle(x, y, 420, 138, 16); },
                [](float x, float y) {
                    return mix(hex(0xfff0c0), hex(0xd9751e),
                               std::clamp(std::hypot(x - 414, y - 132) / 22, 0.0f, 1.0f));
                });
    drawStrokeText(img, "MARBLE", 256, 84, 46, 5.0f, rgb(0, 0, 0, 0.5f));
    drawStrokeText(img, "MARBLE", 253, 80, 46, 5.0f, rgb(1, 0.93f, 0.6f));
    return img;
}

}  // namespace

// Compares path with the catalogue names and leaves out untouched when none matches. A new
// interface picture needs its own branch here.
bool makeInterfaceImage(const std::string& path, Image& out) {
    using namespace TextureNames;
    if (path == panel)
        out = drawPanel();
    else if (path == button)
        out = drawButton(false);
    else if (path == buttonHighlight)
        out = drawButton(true);
    else if (path == arrowLeft)
        out = drawArrow(false);
    else if (path == arrowRight)
        out = drawArrow(true);
    else if (path == starOn)
        out = drawRatingStar(true);
    else if (path == starOff)
        out = drawRatingStar(false);
    else if (path == shard)
        out = drawShardIcon();
    else if (path == artifact)
        out = drawArtifactIcon();
    else if (path == onOffLit)
        out = drawOnOffLit();
    else if (path == splashStudio)
        out = drawSplashStudio();
    else if (path == splashTitle)
        out = drawSplashTitle();
    else if (path == spaceBackdrop)
        out = makeSpaceBackdrop(1024, 512, 11);
    else
        return false;
    return true;
}
