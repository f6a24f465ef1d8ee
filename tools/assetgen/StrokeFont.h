// StrokeFont: a small line-drawn font for the figures on badges and icons.
//
// Glyphs are polylines on a 4 x 6 grid drawn with round pens, so numbers stay
// readable from 32 to 512 pixels. Digits, K, M, S, X, %, +, degree sign and
// a few capitals are enough for thresholds like "100", "50K", "2S".
#pragma once

#include <string>

#include "Image.h"

// Width of text in pixels at glyph height h.
float strokeTextWidth(const std::string& text, float h);
// Draws text centred on (cx, cy) with glyphs h pixels high and pen half-width pen.
void drawStrokeText(Image& img, const std::string& text, float cx, float cy, float h, float pen, Rgba colour);
