/*
 * Paints 128 x 128 emblems in layers from distance functions that are negative inside a shape.
 * makeEmblem turns an index into a Spec, through achievementSpec below 60 and shopSpec from 60 up,
 * and copies its look into a BadgeStyle. drawBadgeBase then lays down shadow, rim, field and
 * glints, the glyph goes on top, and a ribbon comes last if the Spec has a label. Later layers
 * cover earlier ones, so the order of the calls matters. Stars and glints are seeded from the
 * index, which gives each emblem its own pattern.
 */
#include "Badges.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "StrokeFont.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

Rgba metalColour(Metal m) {
    switch (m) {
        case Metal::Steel:
            return hex(0x8c96a6);
        case Metal::Bronze:
            return hex(0xc27a3a);
        case Metal::Silver:
            return hex(0xc9cfd8);
        case Metal::Gold:
            return hex(0xf2c132);
        case Metal::Platinum:
            return hex(0xb8f0ff);
    }
    return hex(0xffffff);
}

Rgba metalAt(Metal m, float x, float y, float size) {
    const Rgba c = metalColour(m);
    // t runs from 0 at the top left corner to 1 at the bottom right, and height counts about three
    // times as much as x. At the centre of a 128 image t is 0.5, the band is about -0.12 and k
    // about 0.86. Near the top k exceeds 1, hence the caps on each channel below.
    const float t = std::clamp((x * 0.35f + y) / (size * 1.35f), 0.0f, 1.0f);
    const float band = 0.12f * std::sin(t * 9.0f);  // a soft reflection band
    const float k = 1.35f - 0.75f * t + band;
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), 1};
}

// The lambdas capture by value because the returned Shape outlives this call. Subtracting a
// constant from a polygon's distance grows the outline and rounds its corners, so the hexagon's
// points at 1.04 r end up rounded off at 1.08 r.
Shape frameShape(Frame f, float cx, float cy, float r) {
    switch (f) {
        case Frame::Circle:
            return [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); };
        case Frame::Hexagon:
            return [=](float x, float y) {
                return sdf::polygon(x, y, sdf::regularPoints(cx, cy, 6, r * 1.04f, kPi / 6)) - r * 0.04f;
            };
        case Frame::Octagon:
            return [=](float x, float y) {
                return sdf::polygon(x, y, sdf::regularPoints(cx, cy, 8, r * 1.02f, kPi / 8)) - r * 0.03f;
            };
        case Frame::Square:
            return [=](float x, float y) { return sdf::box(x, y, cx, cy, r * 0.9f, r * 0.9f, r * 0.25f); };
        case Frame::Diamond:
            return [=](float x, float y) {
                return sdf::polygon(x, y, sdf::regularPoints(cx, cy, 4, r * 1.08f, 0)) - r * 0.06f;
            };
        case Frame::Star:
            return [=](float x, float y) {
                return sdf::polygon(x, y, sdf::starPoints(cx, cy, 10, r * 1.02f, r * 0.86f)) - r * 0.02f;
            };
        case Frame::Shield:
            return [=](float x, float y) {
                // The shield joins a rounded box with a pointed lower part by taking the smaller
                // distance. The max at the end cuts the union off flat at this height, 0.02 r
                // below the box's own top edge.
                const float top = cy - r * 0.9f;
                float d = sdf::box(x, y, cx, cy - r * 0.3f, r * 0.85f, r * 0.62f, r * 0.12f);
                d = std::min(d, sdf::polygon(x, y,
                                             {cx - r * 0.85f, cy - r * 0.2f, cx + r * 0.85f, cy - r * 0.2f,
                                              cx + r * 0.6f, cy + r * 0.55f, cx, cy + r, cx - r * 0.6f,
                                              cy + r * 0.55f}));
                return std::max(d, top - y);
            };
    }
    // Reached only by a value outside the enumerators; it falls back to a circle.
    return [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); };
}

void drawBadgeBase(Image& img, const BadgeStyle& st) {
    // All measures follow the width, so the image is expected to be square. At 128 pixels r is
    // 58.88, which leaves about 5 pixels of margin for the shadow, and the inner shape at 0.84 r
    // leaves a rim some 9 pixels wide.
    const float size = static_cast<float>(img.width()), c = size / 2, r = size * 0.46f;
    const Shape outer = frameShape(st.frame, c, c, r);
    const Shape inner = frameShape(st.frame, c, c, r * 0.84f);
    // Drop shadow under the whole badge.
    img.fillSdf(moved(outer, size * 0.015f, size * 0.025f), rgb(0, 0, 0, 0.35f));
    img.fillSdf(outer, [&](float x, float y) { return metalAt(st.rim, x, y, size); });
    // Field: a radial glow from the upper left over the family colour.
    img.fillSdf(inner, [&](float x, float y) {
        // The glow is centred at (48, 44.8) in a 128 image and reaches its darkest shade 76.8
        // pixels away.
        const float d = std::hypot(x - c * 0.75f, y - c * 0.7f) / (size * 0.6f);
        Rgba f = mix(scaled(st.field, 1.45f), scaled(st.field, 0.55f), std::clamp(d, 0.0f, 1.0f));
        if (st.starfield) {
            // The field is split into 16 x 16 cells, 8 pixels wide at 128, and a cell holds at
            // most one star. Each pixel works out its own cell's star from the hash alone, so
            // nothing has to be stored between pixels.
            const int gx = static_cast<int>(x / (size / 16)), gy = static_cast<int>(y / (size / 16));
            const float h = hashUnit(gx, gy, st.seed);
            if (h > 0.82f) {
                // A hash from 0 to 1 puts the star between 20% and 80% of the way across its cell.
                // Pixels test no neighbouring cell, so a star closer to the edge would be visibly
                // cut off.
                const float sx = (gx + 0.2f + 0.6f * hashUnit(gx, gy, st.seed + 1)) * size / 16;
                const float sy = (gy + 0.2f + 0.6f * hashUnit(gx, gy, st.seed + 2)) * size / 16;
                // Brightness falls from 1 at the star's centre to 0 at about 2.1 pixels for a 128
                // image.
                const float k =
                    std::clamp(1.0f - std::hypot(x - sx, y - sy) / (size * 0.012f + 0.6f), 0.0f, 1.0f);
                f = mix(f, rgb(1, 1, 0.95f), k * 0.9f);
            }
        }
        f.r = std::min(f.r, 1.0f);
        f.g = std::min(f.g, 1.0f);
        f.b = std::min(f.b, 1.0f);
        return f;
    });
    // A fine bright line inside the rim and a dark one outside it.
    img.fillSdf(ring(inner, size * 0.006f), rgb(1, 1, 1, 0.55f));
    img.fillSdf(ring(outer, size * 0.005f), rgb(0, 0, 0, 0.5f));
    // Glints sit at 0.92 r, midway between the inner edge at 0.84 r and the outer one at r on a
    // round frame. Each takes two random values, angle then size, so swapping the draws would
    // change the badges.
    Rng rng(st.seed * 31u + 5u);
    for (int i = 0; i < st.sparkles; ++i) {
        const float a = rng.range(0, 2 * kPi);
        const float sx = c + std::cos(a) * r * 0.92f, sy = c + std::sin(a) * r * 0.92f,
                    sr = size * rng.range(0.035f, 0.06f);
        img.fillSdf(
            [=](float x, float y) { return sdf::polygon(x, y, sdf::starPoints(sx, sy, 4, sr, sr * 0.2f)); },
            rgb(1, 1, 0.9f, 0.95f));
    }
}

void drawRibbon(Image& img, const std::string& text, Metal m) {
    const float size = static_cast<float>(img.width());
    const float h = size * 0.15f, cy = size * 0.78f;
    // The band grows with its text plus padding but never gets narrower than 0.3 of the image,
    // 38.4 pixels at 128, so that \"1\" still looks like a ribbon.
    const float w = std::max(size * 0.3f, strokeTextWidth(text, h * 0.62f) + size * 0.12f);
    const float cx = size / 2;
    const Shape band = [=](float x, float y) { return sdf::box(x, y, cx, cy, w / 2, h / 2, h * 0.25f); };
    img.fillSdf(moved(band, size * 0.01f, size * 0.015f), rgb(0, 0, 0, 0.4f));
    img.fillSdf(band,
                [&](float x, float y) { return mix(hex(0x1b1f2e), hex(0x30364d), (cy + h / 2 - y) / h); });
    img.fillSdf(ring(band, size * 0.008f), [&](float x, float y) { return metalAt(m, x, y, size); });
    drawStrokeText(img, text, cx, cy, h * 0.62f, size * 0.018f, rgb(1, 1, 1));
}

namespace {

Metal tierOf(int pos, int count) {
    if (count <= 1) return Metal::Gold;
    static const Metal order[4] = {Metal::Bronze, Metal::Silver, Metal::Gold, Metal::Platinum};
    // Spreads the steps evenly over four metals. With 12 steps each metal gets three; with 6 the
    // order is bronze, bronze, silver, gold, gold, platinum. The min holds a position past the end
    // at platinum.
    return order[std::min(3, pos * 4 / count)];
}

std::string shortNumber(int n) {
    // Only whole thousands from 10000 up are shortened: 50000 becomes \"50K\", while 1000 and
    // 12500 keep their digits.
    if (n >= 1000 && n % 1000 == 0 && n >= 10000) return std::to_string(n / 1000) + "K";
    return std::to_string(n);
}

// Specs are filled by position in braces, so reordering these fields would break or silently
// change the entries below. The last two have defaults and can be left off. An empty label means
// no ribbon.
struct Spec {
    Frame frame;
    Rgba field;
    Metal rim;
    Shape glyph;
    std::string label;
    bool starfield = false;
    int sparkles = 0;
};

// Families with several steps are matched by index range first, and single badges fall to the
// switch. Each table must be as long as its range, because i minus the start of the range indexes
// it directly; i must not be negative.
Spec achievementSpec(int i, float c, float s) {
    static const int levels[12] = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    static const int artifacts[6] = {10, 50, 100, 200, 500, 1000};
    static const int marbles[5] = {2, 5, 10, 15, 20};
    static const int abilities[4] = {1, 2, 5, 9};
    static const int emblems[4] = {5, 10, 50, 119};
    const float gy = c - s * 0.28f;  // glyphs sit above the ribbon
    const float gs = s * 0.5f;
    if (i < 12)
        return {Frame::Circle, hex(0x1f7a8c), tierOf(i, 12), glyph::flag(c + gs * 0.1f, gy, gs),
                std::to_string(levels[i])};
    if (i < 24)
        return {Frame::Shield, hex(0x9c1c2b), tierOf(i - 12, 12), glyph::cup(c, gy + gs * 0.05f, gs),
                std::to_string(levels[i - 12])};
    if (i < 30)
        return {Frame::Hexagon, hex(0x5a2a8c), tierOf(i - 24, 6), glyph::gem(c, gy, gs),
                shortNumber(artifacts[i - 24])};
    if (i < 35)
        return {Frame::Square, hex(0x2f7d32), tierOf(i - 30, 5), glyph::marbles(c, gy, gs),
                std::to_string(marbles[i - 30])};
    if (i < 40) {
        // The places run backwards: 35 is fifth with a steel rim, 39 is first with platinum.
        const int place = 40 - i;  // 39 is first place
        static const Metal placeMetal[5] = {Metal::Platinum, Metal::Gold, Metal::Silver, Metal::Bronze,
                                            Metal::Steel};
        return {Frame::Star, hex(0x1c2d6b), placeMetal[place - 1], glyph::podium(c, gy, gs),
                std::to_string(place)};
    }
    if (i < 44)
        return {Frame::Octagon, hex(0xc0561a), tierOf(i - 40, 4), glyph::bolt(c, gy, gs),
                std::to_string(abilities[i - 40])};
    if (i >= 46 && i < 50)
        return {Frame::Circle, hex(0x8c1f6a), tierOf(i - 46, 4), glyph::badge(c, gy, gs),
                std::to_string(emblems[i - 46])};
    // The added 1 skips bronze, so the three cash badges are silver, gold and platinum, labelled
    // 10K, 50K and 100K.
    if (i >= 54 && i < 57) {
        static const int cash[3] = {10000, 50000, 100000};
        return {Frame::Diamond, hex(0x0f7f86), tierOf(i - 54 + 1, 4), glyph::shard(c, gy, gs),
                shortNumber(cash[i - 54])};
    }
    switch (i) {
        case 44:
            return {Frame::Shield, hex(0x3b3f4a), Metal::Bronze, glyph::fallingMarble(c, gy, gs), "1"};
        case 50:
            return {Frame::Shield, hex(0x3b3f4a), Metal::Platinum, glyph::fallingMarble(c, gy, gs), "1000"};
        case 45:
            return {Frame::Circle, hex(0x2a6fc9), Metal::Silver, glyph::throwArrow(c, gy, gs), "100"};
        case 51:
            return {Frame::Circle, hex(0x2a6fc9), Metal::Gold, glyph::throwArrow(c, gy, gs), "1000"};
        case 52:
            return {Frame::Hexagon, hex(0x6b4a2f), Metal::Silver, glyph::asteroid(c, gy, gs), "", true};
        case 53:
            return {Frame::Star, hex(0x7a1fa8), Metal::Gold, glyph::crown(c, gy, gs), "ALL", false, 4};
        case 57:
            return {Frame::Octagon, hex(0x2a6fc9), Metal::Bronze, glyph::throwArrow(c, gy, gs), "20+"};
        case 58:
            return {Frame::Circle, hex(0x4a5a1f), Metal::Silver, glyph::clock(c, gy, gs), "10M"};
        case 59:
            return {Frame::Star, hex(0xb8860b), Metal::Platinum, glyph::stopwatch(c, gy, gs), "2S", false, 3};
        default:
            break;
    }
    // Indexes 0 to 59 are all handled above, so this plain star only serves values outside that
    // span.
    return {Frame::Circle, hex(0x444444), Metal::Steel, glyph::star(c, gy, gs), ""};
}

int emblemPrice(int i) {
    struct R {
        int lo, hi, price;
    };
    // Both ends of a range are included and the first match wins. The rows cover 60 to 119 without
    // gaps, so the price after the loop applies only outside them. The price is not drawn;
    // shopSpec turns it into a rim and a number of glints.
    static const R table[] = {
        {60, 60, 25000},   {61, 61, 80000},   {62, 62, 60000},   {63, 70, 10000},   {71, 71, 15000},
        {72, 73, 25000},   {74, 78, 10000},   {79, 79, 200000},  {80, 80, 10000},   {81, 84, 30000},
        {85, 87, 10000},   {88, 88, 50000},   {89, 89, 10000},   {90, 90, 30000},   {91, 93, 10000},
        {94, 94, 100000},  {95, 98, 10000},   {99, 99, 120000},  {100, 100, 10000}, {101, 101, 150000},
        {102, 102, 50000}, {103, 104, 10000}, {105, 105, 30000}, {106, 108, 50000}, {109, 109, 10000},
        {110, 110, 30000}, {111, 115, 50000}, {116, 118, 10000}, {119, 119, 30000}};
    for (const R& r : table)
        if (i >= r.lo && i <= r.hi) return r.price;
    return 15000;
}

// The colour a bought emblem's motif takes when its name gives one.
bool namedColour(int k, Rgba& out) {
    // k counts from the first shop emblem, so index 60 is k = 0. When the result is false, out is
    // left as it was and the caller must not use it.
    switch (k) {
        case 0:
        case 34:
            out = metalColour(Metal::Gold);
            return true;  // golden comet, golden trophy
        case 35:
            out = metalColour(Metal::Silver);
            return true;  // silver medal
        case 36:
            out = metalColour(Metal::Bronze);
            return true;  // bronze medal
        case 39:
            out = metalColour(Metal::Platinum);
            return true;  // platinum star
        case 4:
            out = hex(0xff6a3a);
            return true;  // red planet
        case 6:
            out = hex(0x8ac8ff);
            return true;  // blue star
        case 30:
            out = hex(0xffe45a);
            return true;  // lightning bolt
        case 31:
            out = hex(0xffa030);
            return true;  // flame
        case 32:
            out = hex(0xd8f4ff);
            return true;  // snowflake
        case 54:
            out = hex(0xff4a6a);
            return true;  // heart
        case 42:
            out = hex(0xff7a2a);
            return true;  // phoenix
        case 45:
            out = hex(0xc8ccd6);
            return true;  // wolf
        case 46:
            out = hex(0xffb440);
            return true;  // lion
        case 50:
            out = hex(0xff8a2a);
            return true;  // fox
        default:
            return false;
    }
}

Spec shopSpec(int i, float c, float s) {
    const int k = i - 60;
    static const uint32_t fields[5] = {0x1d4e9e, 0x9e1d3a, 0x1d8a5a, 0x5d2a9e, 0x9e7a1d};
    static const Frame frames[7] = {Frame::Circle, Frame::Hexagon, Frame::Octagon, Frame::Circle,
                                    Frame::Star,   Frame::Diamond, Frame::Hexagon};
    // Colours repeat every 5 emblems and frame slots every 7, so a pairing of the two slots
    // returns only after 35. For k = 10 that gives the first colour and the fourth frame, a
    // circle.
    Rgba field = hex(fields[k % 5]);
    if (k == 31 || k == 54 || k == 4) field = hex(0x1c2d6b);  // warm motifs on a night-blue field
    const int price = emblemPrice(i);
    // Tests run from the highest price down. 120000 gives gold with 4 glints, 80000 silver with 1,
    // and 10000 steel with none. Platinum is never chosen here, so the extra glints makeEmblem
    // adds for it don't reach shop emblems.
    const Metal rim = price >= 100000  ? Metal::Gold
                      : price >= 50000 ? Metal::Silver
                      : price >= 15000 ? Metal::Bronze
                                       : Metal::Steel;
    const int sparkles = price >= 200000 ? 6 : price >= 100000 ? 4 : price >= 50000 ? 1 : 0;
    // With no label there is no ribbon to make room for, so the motif is centred and larger than
    // the achievement glyphs: 0.62 s instead of 0.5 s.
    return {frames[k % 7], field, rim, glyph::shopMotif(k, c, c, s * 0.62f), "", true, sparkles};
}

}  // namespace

Image makeEmblem(int index) {
    Image img(128, 128);
    const float c = 64, s = 58;
    const Spec sp = index < 60 ? achievementSpec(index, c, s) : shopSpec(index, c, s);
    BadgeStyle st;
    st.frame = sp.frame;
    st.field = sp.field;
    st.rim = sp.rim;
    st.starfield = sp.starfield || index >= 60;
    // The top tier glints, so it reads apart from silver even when small.
    st.sparkles = (sp.rim == Metal::Platinum && sp.sparkles == 0) ? 2 : sp.sparkles;
    st.seed = 1000u + static_cast<uint32_t>(index);
    drawBadgeBase(img, st);
    // Glyphs are cream on the achievement badges; on the shop ones they take the
    // colour their name gives, or else the rim's metal.
    if (index < 60) {
        stamp(img, sp.glyph, rgb(1.0f, 0.97f, 0.88f), 2.0f);
    } else {
        const int k = index - 60;
        if (k == 2 || k == 15)  // the black hole's and the eclipse's dark middle
            img.fillSdf([](float x, float y) { return sdf::circle(x, y, 64, 64, 15); }, hex(0x05060c));
        // True where shopSpec picked its fifth field colour, as for k = 9. 4 and 54 also leave
        // remainder 4 but are given the night-blue field there, so the two conditions must change
        // together. On gold the glyph turns cream and its shadow gets stronger, to keep it
        // readable.
        const bool goldenField = k % 5 == 4 && k != 4 && k != 54;
        Rgba named;
        const bool hasNamed = namedColour(k, named);
        img.fillSdf(moved(sp.glyph, 2, 2), rgb(0, 0, 0, goldenField ? 0.6f : 0.45f));
        // Steel is darker than silver, so a steel-rimmed emblem borrows silver for its glyph.
        const Metal gm = sp.rim == Metal::Steel ? Metal::Silver : sp.rim;
        img.fillSdf(sp.glyph, [&](float x, float y) {
            // A named colour wins over both other choices, with up to 15% white mixed in at the
            // top and none at the bottom.
            if (hasNamed) return mix(named, rgb(1, 1, 1), 0.15f * (1 - y / 128));
            return goldenField ? hex(0xfffbe8) : mix(metalAt(gm, x, y, 128), rgb(1, 1, 1), 0.25f);
        });
    }
    if (!sp.label.empty()) drawRibbon(img, sp.label, sp.rim);
    return img;
}

Image makeEmblemNone() {
    Image img(128, 128);
    const Shape dashed = [](float x, float y) {
        const float a = std::atan2(y - 64, x - 64);
        // atan2 gives -pi to pi and fmod keeps the sign, so 10 pi is added to make the angle
        // positive; as a multiple of pi / 8 it doesn't shift the pattern. This makes 16 dashes,
        // each about 12.9 of 22.5 degrees. In the gaps the added 4 outweighs the ring's lowest
        // distance of -3.5, so those points fall outside the shape.
        const float dash = std::fmod(a + 10 * kPi, kPi / 8) < kPi / 14 ? 0.0f : 4.0f;
        return std::fabs(sdf::circle(x, y, 64, 64, 50)) - 3.5f + dash;
    };
    img.fillSdf([](float x, float y) { return sdf::circle(x, y, 64, 64, 52); },
                rgb(0.1f, 0.12f, 0.18f, 0.45f));
    img.fillSdf(dashed, rgb(0.75f, 0.8f, 0.9f, 0.9f));
    return img;
}
