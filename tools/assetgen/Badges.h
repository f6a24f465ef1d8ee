// Badges: the shared look of emblems, medals and trophies (frames, metals, ribbons).
#pragma once

#include <string>

#include "Glyphs.h"
#include "Image.h"

enum class Metal { Steel, Bronze, Silver, Gold, Platinum };
enum class Frame { Circle, Hexagon, Shield, Square, Star, Octagon, Diamond };

Rgba metalColour(Metal m);
// A metal surface lit from the top left: lighter above, darker below.
Rgba metalAt(Metal m, float x, float y, float size);
Shape frameShape(Frame f, float cx, float cy, float r);

struct BadgeStyle {
    Frame frame = Frame::Circle;
    Rgba field = hex(0x2a4d8f);  // the colour inside the rim
    Metal rim = Metal::Silver;
    bool starfield = false;  // a few stars in the field
    int sparkles = 0;        // glints on the rim of precious badges
    uint32_t seed = 1;
};

// Draws the frame, field and rim of a badge filling a size x size image.
void drawBadgeBase(Image& img, const BadgeStyle& style);
// A banner across the bottom carrying a short text.
void drawRibbon(Image& img, const std::string& text, Metal m);

Image makeEmblem(int index);
Image makeEmblemNone();
