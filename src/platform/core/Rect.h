// Rect: an axis-aligned rectangle, x and y at its minimum corner.
#pragma once

#include "platform/core/MathTypes.h"

// Stores a corner and a size and derives the far corner and centre on demand; contains() finds
// nothing if width or height is zero or negative.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    static Rect fromMinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open: with x 0 and width 10, 0 is inside and 10 is not, so touching rectangles do not
    // both claim their shared edge.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};
