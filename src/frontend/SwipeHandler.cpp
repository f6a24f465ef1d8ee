/*
 * Turns a single finger's path into a tap or one of four swipes. SwipeTracker remembers the first
 * and last positions between frames and classifies them when the finger lifts; SwipeHandler copies
 * its state and logs the result.
 */
#include "frontend/SwipeHandler.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"

// With dragDistance 162, a move of (200, -50) is a right swipe and (100, -170) a down swipe, while
// (100, 100) is a tap, since neither axis alone exceeds the limit.
Swipe classifySwipe(Vec2 fp, Vec2 lp, int dragDistance) {
    const float dx = lp.x - fp.x, dy = lp.y - fp.y;
    if (std::abs(dx) > dragDistance || std::abs(dy) > dragDistance) {
        if (std::abs(dx) > std::abs(dy)) return dx > 0 ? Swipe::Right : Swipe::Left;
        return dy > 0 ? Swipe::Up : Swipe::Down;
    }
    return Swipe::Tap;
}

const char* swipeName(Swipe s) {
    switch (s) {
        case Swipe::Right:
            return "Right Swipe";
        case Swipe::Left:
            return "Left Swipe";
        case Swipe::Up:
            return "Up Swipe";
        case Swipe::Down:
            return "Down Swipe";
        default:
            return "Tap";
    }
}

// Whole-number arithmetic: a height of 1080 gives 162 pixels.
SwipeTracker::SwipeTracker() : dragDistance(Screen::height() * 15 / 100) {}

std::optional<Swipe> SwipeTracker::update() {
    // With no finger or several down, the frame is ignored and the stored positions stay as they
    // were.
    if (Input::touchCount() != 1) return std::nullopt;
    const Touch t = Input::getTouch(0);
    switch (t.phase) {
        case TouchPhase::Began:
            fp = lp = t.position;
            return std::nullopt;
        case TouchPhase::Moved:
            lp = t.position;
            return std::nullopt;
        case TouchPhase::Ended:
            lp = t.position;
            return classifySwipe(fp, lp, dragDistance);
        default:
            return std::nullopt;
    }
}

void SwipeHandler::start() {
    tracker_ = SwipeTracker();
    dragDistance = static_cast<float>(tracker_.dragDistance);
}

void SwipeHandler::update() {
    const auto s = tracker_.update();
    fp = tracker_.fp, lp = tracker_.lp;
    if (s) Log::info(swipeName(*s));
}
