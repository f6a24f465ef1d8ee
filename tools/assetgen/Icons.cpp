/*
 * Paints small square pictures from back to front, each as a stack of fills on a new image. Shapes
 * are functions that give the distance to an edge, so one shape can serve as a shadow (moved), a
 * body and a rim (ring). Later fills blend over earlier ones, so the order of the calls decides
 * what covers what.
 */
#include "Icons.h"

#include <algorithm>
#include <cmath>

#include "Glyphs.h"
#include "StrokeFont.h"

namespace {

// For size 128 the rounded square runs from about 7.7 to 120.3, which leaves a margin for the
// offset shadow.
Shape tile(float size) {
    return [=](float x, float y) {
        return sdf::box(x, y, size / 2, size / 2, size * 0.44f, size * 0.44f, size * 0.16f);
    };
}

}  // namespace

Image makeAbilityIcon(int index) {
    const float size = 128, c = 64, s = 40;
    Image img(128, 128);
    // Colour by what the ability does: views blue, boosts orange, rescue green, stop red, freeze ice.
    static const uint32_t fields[9] = {0x2563b8, 0x2563b8, 0x2563b8, 0xd9751e, 0xd14d14,
                                       0xb8260f, 0x2e8f4a, 0xb0202a, 0x3fa7c9};
    // The array is read before the switch, so index must be 0 to 8; the default case below serves
    // 8 and does not guard this read.
    const Rgba field = hex(fields[index]);
    const Shape t = tile(size);
    img.fillSdf(moved(t, 2, 3), rgb(0, 0, 0, 0.4f));
    img.fillSdf(t, [&](float x, float y) {
        const float k = std::clamp(std::hypot(x - 40, y - 36) / 110.0f, 0.0f, 1.0f);
        Rgba f = mix(scaled(field, 1.5f), scaled(field, 0.6f), k);
        // The 1.5 scaling can pass 1 (red 0xd9 is 0.85 and becomes 1.28), and blending does not
        // clamp colours, so the cap keeps later translucent layers from mixing with over-bright
        // values.
        return Rgba{std::min(f.r, 1.0f), std::min(f.g, 1.0f), std::min(f.b, 1.0f), 1};
    });
    img.fillSdf(ring(t, 2.2f), rgb(1, 1, 1, 0.65f));
    Shape g;
    std::string label;
    switch (index) {
        case 0:
            g = glyph::gauge(c, c - 8, s);
            label = "%";
            break;
        case 1:
            g = glyph::protractor(c, c - 10, s);
            label = "45d";
            break;
        case 2:
            g = glyph::pathArc(c, c - 4, s);
            break;
        case 3:
            g = glyph::chevrons(c, c - 10, s * 0.9f, 1);
            label = "+30";
            break;
        case 4:
            g = glyph::chevrons(c, c - 10, s * 0.9f, 2);
            label = "+50";
            break;
        case 5:
            g = glyph::chevrons(c, c - 10, s * 0.9f, 3);
            label = "+80";
            break;
        case 6:
            g = glyph::heartArrow(c, c, s);
            break;
        case 7:
            g = glyph::stopHand(c, c, s);
            break;
        default:
            g = glyph::snowflake(c, c, s);
            break;
    }
    stamp(img, g, rgb(1, 1, 1), 2.5f);
    if (!label.empty()) {
        const float ly = (index == 0 || index == 1) ? 104 : 100;
        // The dark copy goes first, 2 pixels down and right, so that the label covers it and stays
        // readable on the field.
        drawStrokeText(img, label, c + 2, ly + 2, 20, 2.6f, rgb(0, 0, 0, 0.45f));
        drawStrokeText(img, label, c, ly, 20, 2.6f, rgb(1, 0.95f, 0.7f));
    }
    return img;
}

Image makeAbilityEmpty() {
    Image img(128, 128);
    const Shape t = tile(128);
    img.fillSdf(t, rgb(0.08f, 0.1f, 0.16f, 0.35f));
    const Shape dashed = [&](float x, float y) {
        const float d = std::fabs(t(x, y)) - 2.5f;
        const float along = (x + y) * 0.5f + (x > y ? 0 : 64);
        // A dash is a band 5 pixels wide on the tile's edge. In a gap the distance is at least
        // -2.5 + 3 = 0.5, where fillSdf gives no coverage. On a straight side, along grows by half
        // a pixel per pixel, so dashes are 16 long and gaps 12.
        return std::fmod(along, 14.0f) < 8.0f ? d : d + 3.0f;
    };
    img.fillSdf(dashed, rgb(0.7f, 0.75f, 0.85f, 0.8f));
    const Shape plus = [](float x, float y) {
        return std::min(sdf::segment(x, y, 64, 48, 64, 80, 4), sdf::segment(x, y, 48, 64, 80, 64, 4));
    };
    img.fillSdf(plus, rgb(0.7f, 0.75f, 0.85f, 0.55f));
    return img;
}

Image makeMovesMedal(Metal m) {
    Image img(64, 64);
    // Ribbon tails behind the disc.
    const Rgba band = m == Metal::Gold ? hex(0xc8283a) : m == Metal::Silver ? hex(0x2a5cc8) : hex(0x2f8f4a);
    const Shape tails = [](float x, float y) {
        return std::min(sdf::polygon(x, y, {14, 2, 28, 2, 36, 30, 24, 34}),
                        sdf::polygon(x, y, {50, 2, 36, 2, 28, 30, 40, 34}));
    };
    // The tails mirror each other about x = 32 and cross near the disc, so the shading splits at
    // the centre line, not by tail.
    img.fillSdf(tails, [&](float x, float) { return x < 32 ? band : scaled(band, 0.75f); });
    const Shape disc = [](float x, float y) { return sdf::circle(x, y, 32, 40, 21); };
    img.fillSdf(moved(disc, 1, 2), rgb(0, 0, 0, 0.4f));
    img.fillSdf(disc, [&](float x, float y) { return metalAt(m, x, y - 20, 64); });
    img.fillSdf(ring(Shape([](float x, float y) { return sdf::circle(x, y, 32, 40, 16); }), 0.8f),
                rgb(0, 0, 0, 0.3f));
    stamp(img, glyph::star(32, 40, 11), scaled(metalColour(m), 0.62f), 0);
    // Half a pixel up and left of the larger dark star, so more of the dark one shows at the lower
    // right, like a raised edge.
    stamp(img, glyph::star(31.5f, 39.5f, 10), mix(metalColour(m), rgb(1, 1, 1), 0.35f), 0);
    return img;
}

Image makeTrophy(Metal m) {
    Image img(128, 128);
    const Shape cup = glyph::cup(64, 60, 52);
    img.fillSdf(moved(cup, 3, 4), rgb(0, 0, 0, 0.4f));
    img.fillSdf(cup, [&](float x, float y) {
        // A vertical highlight down the bowl makes it read as polished metal.
        Rgba base = metalAt(m, x, y, 128);
        // The highlight peaks at 0.6 on x = 48, falls to about 0.22 seven pixels away, and stops
        // at y = 80.
        const float shine = std::exp(-std::pow((x - 48) / 7.0f, 2.0f)) * (y < 80 ? 0.6f : 0.0f);
        return mix(base, rgb(1, 1, 1), shine);
    });
    img.fillSdf(ring(cup, 1.2f), scaled(metalColour(m), 0.45f));
    const Shape plate = [](float x, float y) { return sdf::box(x, y, 64, 110, 30, 9, 3); };
    img.fillSdf(plate, hex(0x2b2118));
    stamp(img, glyph::star(64, 110, 6), metalColour(m), 0);
    return img;
}
