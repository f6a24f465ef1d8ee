/*
 * Draws short texts as round-pen strokes instead of using a font file. A table maps each known
 * character to polylines on a small grid; these are scaled and placed as absolute segments, then
 * filled in one pass as a single distance field. Measuring and drawing share the same advance
 * rule, and that is what keeps the text centred.
 */
#include "StrokeFont.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using Line = std::vector<float>;  // x0 y0 x1 y1 ... on the 4 x 6 grid, y down
using Glyph = std::vector<Line>;

// The table is built on the first call and shared afterwards, so the references and iterators
// taken from it stay valid.
const std::map<char, Glyph>& glyphs() {
    static const std::map<char, Glyph> g = {
        {'0', {{1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6, 0, 5, 0, 1, 1, 0}}},
        {'1', {{1, 1, 2.5f, 0, 2.5f, 6}, {1, 6, 4, 6}}},
        {'2', {{0, 1, 1, 0, 3, 0, 4, 1, 4, 2.2f, 0, 6, 4, 6}}},
        {'3', {{0, 0.6f, 1, 0, 3, 0, 4, 1, 4, 2, 3, 3, 1.5f, 3}, {3, 3, 4, 4, 4, 5, 3, 6, 1, 6, 0, 5.4f}}},
        {'4', {{3, 6, 3, 0, 0, 4, 4, 4}}},
        {'5', {{4, 0, 0, 0, 0, 2.6f, 3, 2.6f, 4, 3.6f, 4, 5, 3, 6, 1, 6, 0, 5.2f}}},
        {'6', {{3.6f, 0.4f, 3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5, 4, 4, 3, 3, 1, 3, 0, 4}}},
        {'7', {{0, 0, 4, 0, 1.5f, 6}}},
        {'8', {{1, 0, 3, 0, 4, 1, 4, 2, 3, 3, 1, 3, 0, 4, 0, 5, 1,
                6, 3, 6, 4, 5, 4, 4, 3, 3, 1, 3, 0, 2, 0, 1, 1, 0}}},
        {'9', {{0.4f, 5.6f, 1, 6, 3, 6, 4, 5, 4, 1, 3, 0, 1, 0, 0, 1, 0, 2, 1, 3, 3, 3, 4, 2}}},
        {'K', {{0, 0, 0, 6}, {4, 0, 0, 3.6f}, {1.4f, 2.4f, 4, 6}}},
        {'M', {{0, 6, 0, 0, 2, 3, 4, 0, 4, 6}}},
        {'S', {{4, 1, 3, 0, 1, 0, 0, 1, 0, 2, 1, 3, 3, 3, 4, 4, 4, 5, 3, 6, 1, 6, 0, 5}}},
        {'X', {{0, 0, 4, 6}, {4, 0, 0, 6}}},
        {'+', {{2, 1.5f, 2, 4.5f}, {0.5f, 3, 3.5f, 3}}},
        {'%',
         {{4, 0, 0, 6},
          {0.6f, 0.4f, 1.4f, 0.4f, 1.4f, 1.6f, 0.6f, 1.6f, 0.6f, 0.4f},
          {2.6f, 4.4f, 3.4f, 4.4f, 3.4f, 5.6f, 2.6f, 5.6f, 2.6f, 4.4f}}},
        {'d',
         {{1, 0, 2, 0, 2.5f, 0.5f, 2.5f, 1.5f, 2, 2, 1, 2, 0.5f, 1.5f, 0.5f, 0.5f, 1, 0}}},  // degree sign
        {'A', {{0, 6, 2, 0, 4, 6}, {0.7f, 4, 3.3f, 4}}},
        {'R', {{0, 6, 0, 0, 3, 0, 4, 1, 4, 2, 3, 3, 0, 3}, {2, 3, 4, 6}}},
        {'B', {{0, 0, 3, 0, 4, 1, 4, 2, 3, 3, 0, 3}, {3, 3, 4, 4, 4, 5, 3, 6, 0, 6, 0, 0}}},
        {'L', {{0, 0, 0, 6, 4, 6}}},
        {'E', {{4, 0, 0, 0, 0, 6, 4, 6}, {0, 3, 3, 3}}},
        {'N', {{0, 6, 0, 0, 4, 6, 4, 0}}},
        {'O', {{1, 0, 3, 0, 4, 1, 4, 5, 3, 6, 1, 6, 0, 5, 0, 1, 1, 0}}},
        {'H', {{0, 0, 0, 6}, {4, 0, 4, 6}, {0, 3, 4, 3}}},
        {'T', {{0, 0, 4, 0}, {2, 0, 2, 6}}},
        {'I', {{2, 0, 2, 6}, {1, 0, 3, 0}, {1, 6, 3, 6}}},
        {'G', {{4, 1, 3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5, 4, 3.4f, 2.4f, 3.4f}}},
        {'V', {{0, 0, 2, 6, 4, 0}}},
        {'P', {{0, 6, 0, 0, 3, 0, 4, 1, 4, 2, 3, 3, 0, 3}}},
        {'Y', {{0, 0, 2, 3, 4, 0}, {2, 3, 2, 6}}},
        {'C', {{4, 1, 3, 0, 1, 0, 0, 1, 0, 5, 1, 6, 3, 6, 4, 5}}},
        {'D', {{0, 0, 2.6f, 0, 4, 1.4f, 4, 4.6f, 2.6f, 6, 0, 6, 0, 0}}},
        {'U', {{0, 0, 0, 5, 1, 6, 3, 6, 4, 5, 4, 0}}},
        {'W', {{0, 0, 1, 6, 2, 2.5f, 3, 6, 4, 0}}},
        {'F', {{4, 0, 0, 0, 0, 6}, {0, 3, 3, 3}}},
    };
    return g;
}

// Step to the next character in grid units, gap of 1.6 included: 4.6 for a space or 'd', 5.6 for
// the rest, characters without a glyph among them.
float advance(char c) { return (c == ' ') ? 3.0f : (c == 'd' ? 3.0f : (c == '1' ? 4.0f : 4.0f)) + 1.6f; }

}  // namespace

// The gap after the last character is taken off again. "50" at h = 60 has a unit of 10: 2 * 56 -
// 16 = 96 pixels, two glyphs of 40 and one gap of 16. Empty text gives 0.
float strokeTextWidth(const std::string& text, float h) {
    const float unit = h / 6.0f;
    float w = 0;
    for (char c : text) w += advance(c) * unit;
    return w > 0 ? w - 1.6f * unit : 0;
}

void drawStrokeText(Image& img, const std::string& text, float cx, float cy, float h, float pen,
                    Rgba colour) {
    const float unit = h / 6.0f;
    // x is the left edge of the current glyph's cell and y the top edge of the row, as the grid
    // counts downwards.
    float x = cx - strokeTextWidth(text, h) / 2;
    const float y = cy - h / 2;
    std::vector<std::vector<float>> segs;  // absolute segments
    for (char c : text) {
        auto it = glyphs().find(c);
        // An unknown character draws nothing but still moves x, in step with strokeTextWidth. A
        // line of n points gives n - 1 segments: six floats are three points, so i takes 0 and 2.
        if (it != glyphs().end())
            for (const Line& l : it->second)
                for (size_t i = 0; i + 3 < l.size(); i += 2)
                    segs.push_back(
                        {x + l[i] * unit, y + l[i + 1] * unit, x + l[i + 2] * unit, y + l[i + 3] * unit});
        x += advance(c) * unit;
    }
    // One fill for the whole text: strokes that cross or meet are merged by the minimum, so a
    // translucent colour is not laid down twice there.
    img.fillSdf(
        [&](float px, float py) {
            // Stays this large when there are no segments, which puts each pixel far outside the
            // shape.
            float d = 1e9f;
            for (const auto& s : segs) d = std::min(d, sdf::segment(px, py, s[0], s[1], s[2], s[3], pen));
            return d;
        },
        colour);
}
