// The three trigger volumes that frame an attempt: the start trigger on the
// start piece (its piston lifts the marble in and hands control over), reset
// triggers under the track (a fall), and the end trigger on the end piece (a
// marble that stays 0.4 s finishes the level and runs the completion sequence).
// Every trigger reacts only to the object named "Marble".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class CameraControl;
class ParticleSystem;

class StartTriggerScript : public Component {
public:
    ObjectRef<GameObject> stantuffo;  // the start piston
    ParticleSystem* effect1 = nullptr;
    ParticleSystem* effect2 = nullptr;
    ParticleSystem* effect3 = nullptr;
    ParticleSystem* effect4 = nullptr;
    int state = 0;         // 0 waiting, 1 marble present, 2 piston rising, 3 hand over, 4 done
    double startTime = 0;  // game time, s
    bool entered = false;  // never cleared while the scene lives

    void start() override { reset(); }
    void reset();
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
};

class StartTileScript : public Component {
public:
    GameObject* StartTriggerObject = nullptr;
    void reset();
};

class ResetTriggerScript : public Component {
public:
    CameraControl* mainCamera = nullptr;  // taken at each fall
    void onTriggerEnter(Collider& other) override;
};

class EndTriggerScript : public Component {
public:
    ObjectRef<GameObject> stantuffo;  // the end piston
    ParticleSystem* effect1 = nullptr;
    ParticleSystem* effect2 = nullptr;
    ParticleSystem* effect3 = nullptr;
    ParticleSystem* effect4 = nullptr;
    ObjectRef<CameraControl> mainCamScript;
    int state = 0;         // completion state 0..9
    double startTime = 0;  // game time, s
    double startTriggerTime = 0;
    bool challengeCompleted = false;
    bool entered = false;

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    // A level restart: the marble is no longer in the trigger.
    void restart();

    void personalBest();
    void personalMovesBest();
    void extraShards();
    void challengeSuccess();
    void challengeFail();

private:
    void results();
    void playEffects();
};
