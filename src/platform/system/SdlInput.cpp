/*
 * Translates one SDL event at a time into InputFeed calls, flipping y and scaling to drawable
 * pixels with the sizes the Window keeps. Mouse, wheel, key, text and finger events are passed on,
 * while size events go to Window::refreshSize so that later positions use the new scale. Between
 * events it remembers only which SDL fingers are down under which small index, and whether the
 * mouse button is standing in for a finger. A quit event is the one case that makes handle return
 * false.
 */
#include "platform/system/SdlInput.h"

#include <SDL.h>

#include "platform/input/Input.h"
#include "platform/system/Window.h"

namespace {
// The mouse in touch mode is this finger.
constexpr int kMouseFinger = 1000;

// SDL gives mouse positions in window points from the top-left. At scale 2 with a drawable height
// of 1440, y = 0 becomes 1439 and y = 719 becomes 1.
Vec2 mousePixels(int x, int y, const Window& w) {
    const float s = w.pixelScale();
    return {x * s, w.drawableHeight() - 1 - y * s};
}

// SDL finger positions are fractions of the window from 0 to 1, so they are multiplied by the
// drawable size and need no pixel scale.
Vec2 fingerPixels(float x, float y, const Window& w) {
    return {x * w.drawableWidth(), (1 - y) * w.drawableHeight()};
}

int mapButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // The other buttons have no index here, and handle drops them.
            return -1;
    }
}

int mapKey(SDL_Keycode k) {
    // Both Enter keys count as Return, so code that checks Return need not know about the keypad.
    if (k == SDLK_KP_ENTER) return Key::Return;
    return static_cast<int>(k);  // SDL keycodes are the character codes for printable keys
}
}  // namespace

SdlInput::SdlInput(bool touchDevice) : touchDevice_(touchDevice) { InputFeed::setTouchDevice(touchDevice); }

// Gives an SDL finger its small index, handing out the next free number only when create is set.
// Otherwise an unknown finger yields -1.
int SdlInput::fingerIndex(int64_t sdlFinger, bool create) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    return fingers_[sdlFinger] = nextFinger_++;
}

bool SdlInput::handle(const SDL_Event& e, Window& w) {
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                w.refreshSize();
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const Vec2 p = mousePixels(e.motion.x, e.motion.y, w);
            InputFeed::mouseMove(p);
            // Without a held button there is no finger to move, so only the mouse position is
            // reported.
            if (touchDevice_ && mouseFinger_) InputFeed::touch(kMouseFinger, TouchPhase::Moved, p);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = mapButton(e.button.button);
            if (b < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 p = mousePixels(e.button.x, e.button.y, w);
            InputFeed::mouseMove(p);
            if (touchDevice_ && b == 0) {
                // As on a phone: the press is a finger (which the input layer also
                // counts as the primary button).
                if (down == mouseFinger_) break;
                // Only a real change gets this far, so Began and Ended alternate even if SDL
                // repeats a press or a release.
                mouseFinger_ = down;
                InputFeed::touch(kMouseFinger, down ? TouchPhase::Began : TouchPhase::Ended, p);
                break;
            }
            InputFeed::mouseButton(b, down);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float x = static_cast<float>(e.wheel.x), y = static_cast<float>(e.wheel.y);
            // Flipped ("natural") scrolling reports reversed signs, and negating both axes undoes
            // it.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) x = -x, y = -y;
            InputFeed::wheel(Vec2(x, y));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is dropped, so a held key counts as one press.
            if (e.key.repeat) break;
            InputFeed::key(mapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            InputFeed::text(e.text.text);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool began = e.type == SDL_FINGERDOWN;
            // Only a finger going down may create an index. A motion or release whose start was
            // not seen gets -1 and is ignored.
            const int id = fingerIndex(e.tfinger.fingerId, began);
            if (id < 0) break;
            const Vec2 p = fingerPixels(e.tfinger.x, e.tfinger.y, w);
            const TouchPhase phase = began                    ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            // The input layer makes the first finger the primary button and pointer.
            InputFeed::touch(id, phase, p);
            // The index is released after Ended has been sent. Numbers restart at 0 only when all
            // fingers are up: with fingers 0 and 1 down, lifting 0 and touching again gives 2, so
            // no index is shared by two fingers.
            if (e.type == SDL_FINGERUP) {
                fingers_.erase(e.tfinger.fingerId);
                if (fingers_.empty()) nextFinger_ = 0;
            }
            break;
        }
        default:
            break;
    }
    return true;
}
