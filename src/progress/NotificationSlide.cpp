/*
 * Runs the panel's slide as a state machine without touching any widget: Idle, Waiting, SlidingIn,
 * Shown, SlidingOut and back to Idle. The caller passes in the time and applies x after each
 * step().
 */
#include "progress/NotificationSlide.h"

#include <cmath>

void NotificationSlide::restart(float offPositionX, float onPositionX, float rightEdgeX) {
    // With the right edge at 960, offsets 230 and -200 become 1190 and 760.
    offRealPositionX = offPositionX + rightEdgeX;
    onRealPositionX = onPositionX + rightEdgeX;
    x = offRealPositionX;
    state = Idle;
}

void NotificationSlide::show(int code, double now) {
    state = Waiting;
    startTime = now;
    achievementCode = code;
}

int NotificationSlide::step(double now) {
    switch (state) {
        case Waiting:
            if (now - startTime > kWaitSeconds) state = SlidingIn;
            break;
        case SlidingIn:
            if (std::fabs(x - onRealPositionX) > kSnapDistance) {
                // Each step covers a fixed share of the remaining distance, so speed follows the
                // call rate and only the snap below ends the slide.
                x += (onRealPositionX - x) * kStepFraction;
            } else {
                x = onRealPositionX;
                // The shown time counts from arrival, not from show().
                startTime = now;
                state = Shown;
            }
            break;
        case Shown:
            if (now - startTime > kShownSeconds) state = SlidingOut;
            break;
        case SlidingOut:
            if (std::fabs(x - offRealPositionX) > kSnapDistance) {
                x += (offRealPositionX - x) * kStepFraction;
            } else {
                x = offRealPositionX;
                startTime = now;
                state = Idle;
                // Idle is already set, so a code is returned once per record.
                return achievementCode >= 0 ? achievementCode : -1;
            }
            break;
        default:
            break;
    }
    return -1;
}
