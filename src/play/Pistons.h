// The two pistons of a level: the start piston lifts the marble from 6 units
// under the start piece up into the level in 2 s; the end piston sinks with the
// marble once the level is done.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class AudioSource;

class StartStantuffoScript : public Component {
public:
    bool activated = false;
    int state = 0;                                 // 0 rising, 1 arrived, 2 done
    Vec3 startPosition{0, -7, 0}, endPosition{0};  // local
    double startTime = 0;                          // game time, s
    AudioSource* slamSound = nullptr;
    AudioSource* slideSound = nullptr;

    void reset();
    void activate();
    void fixedUpdate() override;
};

class StantuffoScript : public Component {
public:
    bool activated = false;
    Vec3 startPosition{0, -1.5f, 0}, endPosition{0, -7, 0};  // local
    double startTime = 0;                                    // game time, s
    AudioSource* slideSound = nullptr;

    void start() override;
    void activate();
    void fixedUpdate() override;
};
