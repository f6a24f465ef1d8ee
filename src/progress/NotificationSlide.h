// NotificationSlide: the timing of the notification panel, apart from its widgets.
//
// 0 idle (hidden), 1 waiting 2 s, 2 sliding in, 3 shown 8 s, 4 sliding out.
// Each physics step the panel moves 1/100 of the way to its target and
// snaps once within 0.1; the achievement is granted when the panel is back out.
#pragma once

class NotificationSlide {
public:
    static constexpr float kWaitSeconds = 2.0f;
    static constexpr float kShownSeconds = 8.0f;
    static constexpr float kSnapDistance = 0.1f;
    static constexpr float kStepFraction = 0.01f;

    enum State { Idle = 0, Waiting = 1, SlidingIn = 2, Shown = 3, SlidingOut = 4 };

    int state = Idle;
    double startTime = 0;  // s of game time
    int achievementCode = -1;
    float offRealPositionX = 0;  // the panel's x when hidden and when shown, local space
    float onRealPositionX = 0;
    float x = 0;  // the panel's current x

    // Off and on positions relative to the safe area's right edge `rightEdgeX`; hides the panel.
    void restart(float offPositionX, float onPositionX, float rightEdgeX);
    void show(int code, double now);
    void hide() { state = Shown; }
    bool isComplete() const { return state == Idle; }
    // One physics step at time `now`. Returns the achievement to grant, or -1.
    int step(double now);
};
