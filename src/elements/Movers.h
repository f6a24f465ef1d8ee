// Things that move on a schedule: platforms between two points (a straight
// line at constant speed, or a cosine ease) with the top trigger that lets the
// marble ride, a loop of waypoints, rotation swings, cubes pulsing out from
// their parent, a generator that drops copies of a template around a centre,
// and a walker along a closed loop of points.
//
// Units: game time in seconds, world units, angles in degrees (the eased
// platform's phase in radians).
#pragma once

#include <string>
#include <vector>

#include "elements/ElementRandom.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"
#include "play/Restartable.h"

class Animator;
class Collider;

class PlatformScript : public Component, public Restartable {
public:
    bool linearMotion = false;  // false: cosine ease
    Vec3 startPosition{0}, endPosition{0};
    Vec3 travelVector{0};
    bool randomStart = true;
    bool platformActive = false;
    float linearSpeed = 1;      // units per second
    float sleepTime = 1;        // pause at each end, s
    float platformAlpha = 0;    // phase of the ease, 0 (end) to 3.1415 (start)
    float dampedSpeed = 0.02f;  // phase per physics step
    int platformState = 0;      // 0 to 4
    double startTime = 0;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void restart() override;

private:
    bool moveTowards(Vec3 target);  // true on arrival
    ElementRandom random_;
};

class PlatformColliderScript : public Component {
public:
    ObjectRef<GameObject> platform;
    bool entered = false;
    Vec3 scale{1};  // the marble's local scale when it got on

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onDisable() override;  // a rider is let go when the platform goes
    // The rider is let go with its own size.
    void letGo();
    // A rider someone else took off (a level restart) is forgotten, with its own size back.
    void forgetTakenRider();

private:
    ObjectRef<GameObject> rider_;
};

class PathFollower : public Component {
public:
    std::vector<ObjectRef<GameObject>> PathNode;
    ObjectRef<GameObject> basePath;  // not used by the motion
    ObjectRef<GameObject> Player;    // the object moved; this one when unset
    float MoveSpeed = 1;             // legs per second
    Vec3 CurrentPositionHolder{0}, CurrentRotationHolder{0}, CurrentScaleHolder{1};
    Vec3 startPosition{0}, startRotation{0}, startScale{1};
    float Timer = 0;
    int CurrentNode = 0;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void CheckNode();
};

class ObjectOscillator : public Component {
public:
    float AmplitudeX = 0, AmplitudeY = 2, AmplitudeZ = 0;
    float alphaStep = 0.01f;
    Vec3 rot{0};
    float alpha = 0;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
};

class OscillatingCubes : public Component {
public:
    Vec3 parentPos{0};  // not used
    Vec3 defaultPos{0}, direction{0};
    float alpha = 0, alphaStep = 0.002f;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
};

class ObjectGenerator : public Component, public Restartable {
public:
    std::string myObject;  // template name
    Vec3 genCenter{0};
    float genRadius = 1;
    float genFrequency = 1;  // s
    int genQuantity = 1;
    int numObjects = 0;
    double startTime = 0;

    void start() override;
    void fixedUpdate() override;
    // Back to no copies: the ones made are removed, the cadence starts again.
    void restart() override;

private:
    std::vector<ObjectRef<GameObject>> made_;
    ElementRandom random_;
    // A (re)start takes its time from the next physics step, as the attempt it belongs to does.
    bool retime_ = false;
};

class RobotSphereScript : public Component {
public:
    Animator* myAnimator = nullptr;
    std::vector<Vec3> positions;
    Vec3 delta{0}, currentPosition{0}, targetPos{0};
    int index = 0;
    bool active = true;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }

private:
    void aim();
};
