// Decorative motion and lights: turning, swinging and blinking scenery, a star
// rating, an object that follows another and one that hides itself after a
// delay. None of them touches the marble or the game state.
//
// "Turn by v" rotates the object by the Euler angles v about its own axes.
#pragma once

#include <memory>
#include <vector>

#include "elements/ElementRandom.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class Image;
class Light;
class Texture;

class Rotator : public Component {
public:
    float rotX = 0, rotY = 0, rotZ = 0;  // degrees per physics step
    void fixedUpdate() override;
};

class Rotator2 : public Component {
public:
    float RotationSpeed = 70;  // degrees per second about the own y axis
    void update() override;
};

class HSRotator : public Component {
public:
    float alpha = 0, alphaStep = 0;  // z angle and its step per physics step
    void fixedUpdate() override;
};

class FlagOscillator : public Component {
public:
    float AmplitudeX = 0, AmplitudeY = 2, AmplitudeZ = 0;
    float alphaStep = 0.01f;
    Vec3 rot{0}, startRot{0};
    float alpha = 0;
    void start() override;
    void fixedUpdate() override;
};

class FlashingLight : public Component {
public:
    float timeOff = 1, timeOn = 0.2f, intensity = 1;
    double startTime = 0;
    bool isLit = false;
    Vec3 rotation{0};  // turn per physics step
    void start() override;
    void fixedUpdate() override;
    void adjustLight();
};

class PulsatingLight : public Component {
public:
    float alpha = 0, deltaAlpha = 0.01f;
    Light* myLight = nullptr;
    void start() override;
    void fixedUpdate() override;
};

class StarIndicator : public Component {
public:
    int value = 1;
    std::vector<std::shared_ptr<Texture>> myTextures;  // one per star count
    Image* myRawImage = nullptr;                       // the object's own when unset
    void setValue(int val);
};

class FollowParentPosition : public Component {
public:
    ObjectRef<GameObject> parent;
    void fixedUpdate() override;
};

class DelayedDeactivation : public Component {
public:
    ObjectRef<GameObject> me;  // this object when unset
    float delaySecs = 1;
    double startTime = 0;
    bool active = false;
    void start() override;
    void fixedUpdate() override;
    void reactivate();
    void delayedDeactivate(float secs);
};
