/*
 * Collects draw commands during a frame for the renderer to read through commands() and drop with
 * endFrame(). Buttons have no object of their own: each call draws, checks the pointer and answers
 * at once, with the pressed rectangle remembered between frames.
 */
#include "platform/ui/Overlay.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"

namespace {
std::vector<Overlay::Command> gCommands;
Color gColor = Color::white();
Rect gPressed{-1, -1, 0, 0};
bool gHavePressed = false;

// Starts at the largest value, so the first command finds a new frame.
unsigned long long gFrame = ~0ull;

// Commands belong to one frame: a run without a renderer never piles them up.
void beginCommand() {
    if (gFrame != Time::frameCount()) {
        gFrame = Time::frameCount();
        gCommands.clear();
    }
}

bool pointerIn(const Rect& r) { return r.contains(Overlay::toOverlay(Input::mousePosition())); }
}  // namespace

Color Overlay::color() { return gColor; }
void Overlay::setColor(Color c) { gColor = c; }

void Overlay::drawTexture(const Rect& rect, std::shared_ptr<Texture> texture, ScaleMode scale) {
    if (!texture) return;
    beginCommand();
    // The tint is copied into the command, so a later setColor() affects only what follows.
    gCommands.push_back({rect, std::move(texture), gColor, scale, {}, 0, TextAnchor::UpperLeft});
}

void Overlay::label(const Rect& rect, const std::string& text, int fontSize, TextAnchor anchor) {
    beginCommand();
    gCommands.push_back({rect, nullptr, gColor, ScaleMode::StretchToFill, text, fontSize, anchor});
}

bool Overlay::repeatButton(const Rect& rect, std::shared_ptr<Texture> texture) {
    drawTexture(rect, std::move(texture));
    return Input::getMouseButton(0) && pointerIn(rect);
}

bool Overlay::button(const Rect& rect, std::shared_ptr<Texture> texture) {
    drawTexture(rect, std::move(texture));
    if (Input::getMouseButtonDown(0) && pointerIn(rect)) {
        gPressed = rect;
        gHavePressed = true;
    }
    // The rectangle is the button's identity, so it must be the same at press and release. Letting
    // go outside still ends the press but returns false.
    if (Input::getMouseButtonUp(0) && gHavePressed && gPressed == rect) {
        gHavePressed = false;
        return pointerIn(rect);
    }
    return false;
}

Rect Overlay::fullScreen() {
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

// Flips y only: on a screen 1080 pixels high, y 1000 becomes 80.
Vec2 Overlay::toOverlay(Vec2 p) { return {p.x, Screen::height() - p.y}; }

const std::vector<Overlay::Command>& Overlay::commands() { return gCommands; }

void Overlay::endFrame() {
    gCommands.clear();
    gColor = Color::white();
}
