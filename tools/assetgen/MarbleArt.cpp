/*
 * Makes the marbles' surface textures and their preview pictures. paint gives the intended colour
 * at a surface point, and makeMarbleTexture averages it and divides by the look's base colour.
 * renderMarblePicture multiplies that colour back in while it lights a sphere over a space
 * backdrop, reading the texture through sample. The two must therefore use the same index, and a
 * change to the division in one needs the matching change in the other.
 */
#include "MarbleArt.h"

#include <algorithm>
#include <cmath>

#include "Interface.h"
#include "Noise.h"
#include "progress/ResourceCatalog.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr int kTex = 256;

float fract(float x) { return x - std::floor(x); }
// Eased step from 0 at a to 1 at b. The bounds may be reversed, as many looks do to light up small
// values: smooth(0.1, 0, 0.025) has t = 0.75 and gives about 0.84. a and b must differ, since
// their difference is the divisor.
float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// Wrapped distance on the unit torus.
float torusDist(float u, float v, float cu, float cv) {
    float du = std::fabs(u - cu), dv = std::fabs(v - cv);
    // The shorter way round the tile: 0.95 and 0.05 are 0.1 apart, not 0.9.
    du = std::min(du, 1 - du);
    dv = std::min(dv, 1 - dv);
    return std::hypot(du, dv);
}

// The intended surface colour of look i at (u, v) in [0, 1).
Rgba paint(int i, float u, float v) {
    // Looks are 17 seeds apart and use offsets up to 9, so no two share a seed. Keep new offsets
    // below 17.
    const uint32_t sd = 500u + static_cast<uint32_t>(i) * 17u;
    switch (i) {
        case 0: {  // Deneb: pale glass with blue ribbons swirling through it
            const float w = fbm(u, v, 3, 4, sd);
            // Three whole turns over u and over v, so the ribbons meet at the tile's edges; a
            // fractional count would leave a seam.
            const float t = std::sin((u + v + 0.35f * w) * 2 * kPi * 3);
            return mix(hex(0xf4f8ff), hex(0x5e9ee8), smooth(0.55f, 0.9f, t));
        }
        case 1: {  // Andromeda: dusky violet spiral with pink arms and star dust
            const float d = torusDist(u, v, 0.5f, 0.5f);
            // The angle jumps by a full turn at the left of the centre, but the arm formula
            // doubles it, and two whole turns leave the sine unchanged. The doubling also gives
            // two arms.
            const float a = std::atan2(v - 0.5f, u - 0.5f);
            // The arms fade out before the tile's edge, where the angle would jump.
            const float arm = std::sin(a * 2 + d * 28 + 3 * fbm(u, v, 4, 3, sd)) * smooth(0.48f, 0.3f, d);
            Rgba c = mix(hex(0x1c0f3a), hex(0xd68cff),
                         smooth(0.2f, 1.0f, arm) * (0.4f + 0.6f * fbm(u, v, 8, 3, sd + 1)));
            c = mix(c, hex(0xfff0ff), smooth(0.12f, 0.0f, d) * 0.8f);
            if (hashUnit(static_cast<int>(u * 128), static_cast<int>(v * 128), sd) > 0.985f)
                c = hex(0xffffff);
            return c;
        }
        case 2: {  // Sirius: brilliant blue-white crystal facets
            const Cell c = voronoi(u, v, 6, sd);
            // The cell's id picks a fixed brightness for the whole facet: a remainder of 50 gives
            // shade 0.8 and a mix of 0.5.
            const float shade = 0.6f + 0.4f * ((c.id >> 8) % 100) / 100.0f;
            Rgba col = mix(hex(0x8fc4ff), hex(0xffffff), shade - 0.3f);
            return mix(col, hex(0xffffff), smooth(0.1f, 0.0f, c.d2 - c.d1));
        }
        case 3: {  // Rotanev: bold orange and navy bands with white seams
            const float b = fract((v + 0.02f * std::sin(u * 2 * kPi * 2)) * 6);
            // Six bands, an even number, let the colours alternate across the tile's edge. Where
            // the wobble pushes v below 0 the floor is -1, whose remainder -1 counts as true and
            // gives navy, the same as band 5.
            Rgba c = (static_cast<int>(std::floor((v + 0.02f * std::sin(u * 2 * kPi * 2)) * 6)) % 2)
                         ? hex(0x1a2a6b)
                         : hex(0xff7a1a);
            return mix(c, hex(0xffffff), smooth(0.08f, 0.02f, std::min(b, 1 - b)));
        }
        case 4: {  // Alfa Aurigae: brushed gold
            // The noise changes far faster along v than along u, which draws it out into long thin
            // streaks.
            const float streak =
                valueNoise(u * 4, v * 160, 4, sd) * 0.5f + valueNoise(u * 8, v * 90, 8, sd + 3) * 0.5f;
            return mix(hex(0xb8860b), hex(0xffe9a0), streak);
        }
        case 5: {  // Betelgeuse: dark crust over glowing lava
            const Cell c = voronoi(u, v, 5, sd);
            const float crack = smooth(0.12f, 0.0f, c.d2 - c.d1 + 0.05f * fbm(u, v, 8, 3, sd));
            const float crust = 0.4f + 0.6f * fbm(u, v, 8, 4, sd + 5);
            return mix(mix(hex(0x2a0a05), hex(0x6b1a0a), crust), hex(0xffb020), crack);
        }
        case 6: {                              // Bellatrix: steel-blue hexagonal armour plates with rivets
            const float x = u * 6, y = v * 8;  // an even number of rows keeps the offset rows tiling
            const float row = std::floor(y / 1.0f);
            const float xs = x + (static_cast<int>(row) % 2) * 0.5f;
            const float fx = fract(xs) - 0.5f, fy = fract(y) - 0.5f;
            const float edge = std::max(std::fabs(fx), std::fabs(fy) * 1.0f);
            const float rivet = std::hypot(fx, fy);
            Rgba c = mix(hex(0x3a5f8f), hex(0xa8c4e8),
                         0.5f + 0.5f * std::sin(fy * 4) * 0.5f + 0.25f * fbm(u, v, 8, 2, sd));
            c = mix(c, hex(0x14243a), smooth(0.42f, 0.48f, edge));
            return mix(c, hex(0xe8f0ff), smooth(0.07f, 0.04f, rivet));
        }
        case 7: {  // Arrakis: rippled dunes
            const float w = fbm(u, v, 3, 4, sd);
            // The factor 0.5 turns v * 14 into seven whole waves, so the ripples close at the
            // tile's edge.
            const float ridge = std::sin((v * 14 + w * 3 + std::sin(u * 2 * kPi) * 0.6f) * 2 * kPi * 0.5f);
            return mix(hex(0x7a3414), hex(0xe89a5a), 0.5f + 0.5f * ridge * (0.6f + 0.4f * w));
        }
        case 8: {  // Nihal: aqua water with caustic light
            const Cell c = voronoi(u + 0.03f * fbm(u, v, 4, 2, sd), v, 7, sd + 1);
            const float caustic = smooth(0.15f, 0.0f, c.d2 - c.d1);
            return mix(mix(hex(0x0a6b8c), hex(0x2fb8d6), fbm(u, v, 4, 3, sd + 2)), hex(0xe0ffff),
                       caustic * 0.9f);
        }
        case 9: {  // Arneb: speckled stone
            const float n = fbm(u, v, 8, 4, sd);
            Rgba c = mix(hex(0x5c4a3a), hex(0xb8a48c), n);
            const float sp = hashUnit(static_cast<int>(u * 180), static_cast<int>(v * 180), sd + 1);
            if (sp > 0.93f)
                c = hex(0x1a1410);
            else if (sp < 0.04f)
                c = hex(0xf0e8dc);
            return c;
        }
        case 10: {  // Mizar: two stars, white and deep blue halves with dots of each other
            const float s = std::sin(2 * kPi * u + 0.9f * std::sin(2 * kPi * v));
            const bool white = s > 0;
            Rgba c = mix(hex(0x0c2a8c), hex(0xf8f8ff), smooth(-0.05f, 0.05f, s));
            // At v = 0.5 the wave s is 1 at u = 0.25 and -1 at u = 0.75, so the dots sit in the
            // middle of the white and the blue part.
            const float dotA = torusDist(u, v, 0.25f, 0.5f), dotB = torusDist(u, v, 0.75f, 0.5f);
            if (white && dotA < 0.07f) c = hex(0x0c2a8c);
            if (!white && dotB < 0.07f) c = hex(0xf8f8ff);
            return c;
        }
        case 11: {  // Alula: jade with pale veins
            const float n = fbm(u, v, 4, 5, sd);
            // Veins follow the line where the noise passes 0.5 and fade out 0.04 to either side.
            const float vein = smooth(0.04f, 0.0f, std::fabs(n - 0.5f));
            return mix(mix(hex(0x1f6b3a), hex(0x5fc47a), fbm(u, v, 3, 3, sd + 4)), hex(0xe0ffe8), vein);
        }
        case 12: {  // Vega: bright cyan rings
            const float d = torusDist(u, v, 0.5f, 0.5f) + 0.02f * fbm(u, v, 4, 2, sd);
            const float r = std::sin(d * 2 * kPi * 9);
            return mix(hex(0x0f8fa8), hex(0xf0ffff), smooth(0.3f, 0.9f, r));
        }
        case 13: {  // Sualocin: dark wood, fine grain bending round two knots
            const float k1 = torusDist(u, v, 0.3f, 0.35f), k2 = torusDist(u, v, 0.75f, 0.8f);
            // Each knot shifts the grain near it: at the first one's centre the bend is 0.06,
            // which times 12 is 0.72 of a grain line.
            const float bend = 0.06f * std::exp(-k1 * k1 / 0.004f) + 0.05f * std::exp(-k2 * k2 / 0.003f);
            const float g = fract(u * 12 + 0.5f * fbm(u, v, 2, 3, sd) + bend * 12);
            // Brightness climbs up to g = 0.6 and falls back to 0 by g = 1, which hides the jump
            // where fract starts over.
            Rgba c = mix(hex(0x4a2a12), hex(0xb0743a), smooth(0.0f, 0.6f, g) * (1 - smooth(0.75f, 1.0f, g)));
            c = mix(c, hex(0x2a160a), smooth(0.03f, 0.0f, std::min(k1, k2) - 0.01f));
            return c;
        }
        case 14: {  // Grumium: dragon scales, green with golden edges
            const float rows = 8, cols = 8;
            const float y = v * rows, row = std::floor(y);
            const float x = u * cols + (static_cast<int>(row) % 2) * 0.5f;
            const float fx = fract(x) - 0.5f, fy = fract(y);
            // Measured from the middle of the scale's upper edge, so equal distances form a round
            // lower rim. The gold line lies near d = 0.5 and is left out in the top fifth of the
            // row.
            const float d = std::hypot(fx, fy * 0.9f);
            Rgba c = mix(hex(0x4f9a2a), hex(0x1a4a12), smooth(0.1f, 0.55f, d));
            return mix(c, hex(0xe8c84a), smooth(0.46f, 0.52f, d) * (fy > 0.2f ? 1.0f : 0.0f));
        }
        case 15: {  // Cor Hydrae: a ruby-pink heart cut in facets
            const Cell c = voronoi(u, v, 4, sd);
            const float f = ((c.id >> 4) % 100) / 100.0f;
            return mix(mix(hex(0x8c0a3a), hex(0xff6aa8), f), hex(0xffe0f0), smooth(0.06f, 0.0f, c.d2 - c.d1));
        }
        case 16: {  // Praecipula: milky opal with flecks of every colour
            const Cell c = voronoi(u, v, 10, sd);
            // The id picks a hue, and three sines a third of a turn apart make red, green and blue
            // from it, each between 0.2 and 1.
            const float hue = ((c.id >> 5) % 360) / 360.0f;
            const Rgba fleck =
                rgb(0.6f + 0.4f * std::sin(2 * kPi * hue), 0.6f + 0.4f * std::sin(2 * kPi * (hue + 0.33f)),
                    0.6f + 0.4f * std::sin(2 * kPi * (hue + 0.67f)));
            const float milk = fbm(u, v, 4, 4, sd + 3);
            return mix(mix(hex(0xf4eef2), hex(0xd0dcec), milk), fleck, smooth(0.6f, 0.2f, c.d1));
        }
        case 17: {  // Nodus Secundus: woven bands, violet over silver
            const float x = u * 8, y = v * 8;
            const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
            const float fx = fract(x), fy = fract(y);
            const bool horizontalOnTop = ((cx + cy) % 2) == 0;
            // Each strand is brightest along its middle and falls to 0.55 at its borders, which
            // makes it look rounded. With eight cells each way the checkerboard also continues
            // across the tile's edges.
            const float bandShade = horizontalOnTop ? std::sin(fy * kPi) : std::sin(fx * kPi);
            Rgba c = horizontalOnTop ? hex(0x6a2ab8) : hex(0xc8c8e0);
            c = scaled(c, 0.55f + 0.45f * bandShade);
            c.a = 1;
            return c;
        }
        case 18: {  // Cor Leonis: royal flames, red into gold
            const float n = fbm(u + 0.1f * std::sin(v * 2 * kPi * 3), v, 4, 5, sd);
            // The jump of fract from 1 to 0 is wanted here: the yellow tip of one flame meets the
            // dark red root of the next in a sharp edge.
            const float f = fract(v * 3 + n * 1.4f);
            return mix(mix(hex(0x8c0f0f), hex(0xff5a1a), smooth(0.2f, 0.7f, f)), hex(0xffe066),
                       smooth(0.75f, 1.0f, f));
        }
        // Takes index 19 and also any index without a case of its own.
        default: {  // Tau Electra: dark violet with branching lightning
            const float n1 = fbm(u, v, 3, 5, sd), n2 = fbm(u, v, 5, 5, sd + 9);
            const float bolt = std::max(smooth(0.025f, 0.0f, std::fabs(n1 - 0.5f)),
                                        smooth(0.02f, 0.0f, std::fabs(n2 - 0.5f)) * 0.7f);
            return mix(mix(hex(0x14062e), hex(0x3a1470), fbm(u, v, 4, 2, sd + 2)), hex(0xf0d8ff), bolt);
        }
    }
}

// Bilinear lookup that wraps both ways. Texel centres lie at half positions, hence the -0.5: on a
// 256-pixel texture u = 0 gives x = -0.5, so texels 255 and 0 are mixed equally and no seam shows.
Rgba sample(const Image& t, float u, float v) {
    const float x = fract(u) * t.width() - 0.5f, y = fract(v) * t.height() - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto p = [&](int i, int j) { return t.at(wrapInt(x0 + i, t.width()), wrapInt(y0 + j, t.height())); };
    return mix(mix(p(0, 0), p(1, 0), fx), mix(p(0, 1), p(1, 1), fx), fy);
}

}  // namespace

Image makeMarbleTexture(int index) {
    const MaterialLook& look = ResourceCatalog::marbleLook(index);
    Image img(kTex, kTex);
    img.shade([&](float x, float y, Rgba) {
        // Two by two samples per pixel keep the thin lines smooth.
        float r = 0, g = 0, b = 0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const Rgba c = paint(index, (x - 0.25f + 0.5f * i) / kTex, (y - 0.25f + 0.5f * j) / kTex);
                r += c.r;
                g += c.g;
                b += c.b;
            }
        const Color& base = look.baseColor;
        // Multiplying by the base colour later restores the painted one: paint 0.3 over base 0.6
        // stores 0.5. Paint brighter than the base is cut to 1 and shows as the base itself, so
        // the base colour must be at least as bright as the paint, and no channel may be zero.
        return Rgba{std::min(1.0f, r / 4 / base.r), std::min(1.0f, g / 4 / base.g),
                    std::min(1.0f, b / 4 / base.b), 1};
    });
    return img;
}

// Casts parallel rays at a unit sphere, three by three per pixel, and blends the lit result over a
// backdrop with its own seed per marble. The texture should come from makeMarbleTexture with the
// same index.
Image renderMarblePicture(int index, const Image& texture) {
    const MaterialLook& look = ResourceCatalog::marbleLook(index);
    const int size = 256, ss = 3;
    Image img = makeSpaceBackdrop(size, size, 300u + static_cast<uint32_t>(index));
    const float cx = 128, cy = 124, radius = 92;
    // A faint glow of the marble's colour behind it.
    img.shade([&](float x, float y, Rgba old) {
        const float d = std::hypot(x - cx, y - cy) / radius;
        // The glow stays at 0.35 out to 0.9 of the radius, then fades: at 1.3 radii it is about
        // 0.13.
        const float k = 0.35f * std::exp(-std::pow(std::max(0.0f, d - 0.9f) * 2.5f, 2.0f));
        return mix(old, rgb(look.baseColor.r, look.baseColor.g, look.baseColor.b), k);
    });
    const float lx = -0.45f, ly = 0.65f, lz = 0.62f;  // key light from the upper left, toward the viewer
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float Lx = lx / ll, Ly = ly / ll, Lz = lz / ll;
    // Light and view directions are the same for the whole picture, so the half vector is computed
    // once, outside the pixel loops.
    const float hx0 = Lx, hy0 = Ly, hz0 = Lz + 1;  // half vector with the view (0, 0, 1)
    const float hl = std::sqrt(hx0 * hx0 + hy0 * hy0 + hz0 * hz0);
    const float Hx = hx0 / hl, Hy = hy0 / hl, Hz = hz0 / hl;
    const float yaw = 0.5f + index * 0.3f, pitch = 0.35f;
    // Glossiness makes highlights both tighter and stronger: 0.5 gives power 78 and strength
    // 0.575.
    const float specPow = 8 + look.glossiness * 140, specK = 0.15f + look.glossiness * 0.85f;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, cover = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const float sx = px + (i + 0.5f) / ss, sy = py + (j + 0.5f) / ss;
                    // Image y runs downward while the light is given with y up, hence the minus
                    // sign.
                    const float nx = (sx - cx) / radius, ny = -(sy - cy) / radius;
                    const float q = nx * nx + ny * ny;
                    // The ray misses the sphere. Skipping it here also keeps the square root below
                    // from getting a negative number.
                    if (q >= 1) continue;
                    const float nz = std::sqrt(1 - q);
                    // Texture coordinates of the turned marble.
                    const float ax = nx * std::cos(yaw) + nz * std::sin(yaw),
                                az = -nx * std::sin(yaw) + nz * std::cos(yaw);
                    const float by = ny * std::cos(pitch) - az * std::sin(pitch),
                                bz = ny * std::sin(pitch) + az * std::cos(pitch);
                    // Longitude becomes u and the angle from the upper pole becomes v, both 0 to
                    // 1. The clamp matters because rounding can push by just past 1, where acos
                    // gives NaN.
                    const float u = std::atan2(bz, ax) / (2 * kPi) + 0.5f,
                                v = std::acos(std::clamp(by, -1.0f, 1.0f)) / kPi;
                    // sample wraps scaled coordinates above 1. With a whole-number textureScale, u
                    // = 0 and u = 1 read the same texel, so no seam shows where the longitude
                    // closes.
                    const Rgba t = sample(texture, u * look.textureScale, v * look.textureScale);
                    const float ar = t.r * look.baseColor.r, ag = t.g * look.baseColor.g,
                                ab = t.b * look.baseColor.b;
                    const float diff = std::max(0.0f, nx * Lx + ny * Ly + nz * Lz);
                    const float fill =
                        std::max(0.0f, -nx * 0.6f - ny * 0.2f + nz * 0.5f) * 0.25f;  // cool rim light
                    const float spec = std::pow(std::max(0.0f, nx * Hx + ny * Hy + nz * Hz), specPow) * specK;
                    // Grows toward the rim, where nz nears 0, and vanishes at the centre; the
                    // weights below tint it blue.
                    const float fres = std::pow(1 - nz, 3.0f) * (0.1f + 0.4f * look.glossiness);
                    const float light = 0.16f + 0.84f * diff;
                    r += ar * light + ar * fill * 0.6f + spec + fres * 0.45f + look.emission.r;
                    g += ag * light + ag * fill * 0.7f + spec + fres * 0.55f + look.emission.g;
                    b += ab * light + ab * fill * 0.9f + spec + fres * 0.8f + look.emission.b;
                    cover += 1;
                }
            // Colour is averaged over the hits only, and the share of hits becomes the coverage: 3
            // of 9 blends the full marble colour at one third. Dividing the colour by 9 as well
            // would darken the rim.
            if (cover > 0) img.blend(px, py, {r / cover, g / cover, b / cover, 1}, cover / (ss * ss));
        }
    return img;
}
