// The swipe rule every swiping screen shares: one finger, from where it came
// down to where it left; beyond 15 % of the screen height it is a swipe, along
// the longer axis (a perfect diagonal counts as vertical), else a tap.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

enum class Swipe { Tap, Left, Right, Up, Down };

// dragDistance in pixels; y grows upwards, so dy > 0 is an up swipe.
Swipe classifySwipe(Vec2 fp, Vec2 lp, int dragDistance);
const char* swipeName(Swipe s);  // "Right Swipe", ..., "Tap"

// The per-frame part, for screens to embed: feeds on the touches of the frame
// and gives the gesture on the frame its finger lifts.
class SwipeTracker {
public:
    SwipeTracker();  // dragDistance from the screen height at creation
    std::optional<Swipe> update();
    Vec2 fp{0}, lp{0};
    int dragDistance = 0;
};

// SwipeHandler: the rule on its own, writing each gesture to the debug log.
class SwipeHandler : public Component {
public:
    Vec2 fp{0}, lp{0};
    float dragDistance = 0;

    void start() override;
    void update() override;

protected:
private:
    SwipeTracker tracker_;
};
