// Overlay: the immediate-mode overlay, drawn over everything else. Components call
// it from onGUI each frame; what they draw shows for that frame only.
//
// Overlay rectangles are screen pixels from the TOP-left corner (the overlay's
// own convention); pointer positions stay bottom-left, and toOverlay() converts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Font.h"
#include "platform/assets/Texture.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Rect.h"

namespace Overlay {

enum class ScaleMode { StretchToFill, ScaleToFit, ScaleAndCrop };

struct Command {
    Rect rect;                         // top-left pixels
    std::shared_ptr<Texture> texture;  // none with text: a label
    Color color;
    ScaleMode scale = ScaleMode::StretchToFill;
    std::string text;
    int fontSize = 0;
    TextAnchor anchor = TextAnchor::UpperLeft;
};

// Multiplies what is drawn next (alpha included).
Color color();
void setColor(Color c);

void drawTexture(const Rect& rect, std::shared_ptr<Texture> texture,
                 ScaleMode scale = ScaleMode::StretchToFill);
void label(const Rect& rect, const std::string& text, int fontSize = 20,
           TextAnchor anchor = TextAnchor::UpperLeft);
// A button that reports true every frame while the primary button is held on it.
bool repeatButton(const Rect& rect, std::shared_ptr<Texture> texture);
// True on the frame the primary button is released over it after a press on it.
bool button(const Rect& rect, std::shared_ptr<Texture> texture);

Rect fullScreen();
Vec2 toOverlay(Vec2 pointer);  // bottom-left pixels to top-left pixels

// Renderer side.
const std::vector<Command>& commands();
void endFrame();  // clears the frame's commands and the colour

}  // namespace Overlay
