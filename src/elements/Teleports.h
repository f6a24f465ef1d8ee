// Pieces that act on the marble or stand in its way: the teleport (a resting
// marble dissolves on the entry tile and materialises 5 units above the
// paired exit), the exit-only teleport's sound, swinging doors, the force
// field's sound, the sideways impulse and the asteroids that count their hits.
//
// Units: game time in seconds, angles in degrees.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"
#include "play/Restartable.h"

class Animator;
class AudioSource;
class CameraControl;
class Collider;
class Dissolve;
class MarbleScript;

class TeleportIn : public Component {
public:
    Animator* tAnim = nullptr;          // the entry tile's departure animation
    ObjectRef<GameObject> teleportOut;  // the exit tile
    std::string teleportTo;             // its name, from the level text
    int state = 0;                      // 0 idle, 1 inside, 2 dissolving, 3 materialising, 4 release, 5 done
    double startTime = 0;
    CameraControl* cScript = nullptr;
    MarbleScript* mScript = nullptr;
    Dissolve* sScript = nullptr;  // on "DissolveMesh"
    Dissolve* rScript = nullptr;  // on "RespawnMesh"
    ObjectRef<GameObject> dMesh, mMarble, rMesh;
    Animator* outAnim = nullptr;  // the exit tile's
    AudioSource* audio = nullptr;
    AudioSource* backgroundAudio = nullptr;

    static constexpr float kRiseAbove = 5;  // the marble reappears this far above the exit

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;

    // How far above the exit the marble appears: kRiseAbove, or lower when a
    // piece hangs over the exit, so the marble never ends up inside it.
    float riseAbove() const;

private:
    void dressLikeMarble(GameObject& mesh);
    void showMarble(bool on);
};

class TeleportInSC : public Component {
public:
    AudioSource* teleportInSound = nullptr;
    void start() override;
};

class DoorControl : public Component, public Restartable {
public:
    int state = 0;  // 0 to 4
    double startTime = 0;
    float closedAngle = 90, openAngle = 0;
    float openingTime = 1, closingTime = 1;
    int axis = 2;  // 2: z

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void restart() override;  // shut, opening from now
    void openDoor();
    void closeDoor();

private:
    void setAngle(float a);
    // A (re)start takes its time from the next physics step, as the attempt it belongs to does.
    bool retime_ = false;
};

class ForceFieldScript : public Component {
public:
    AudioSource* ffSound = nullptr;
    void onTriggerEnter(Collider& other) override;
};

class ImpulseTrigger : public Component {
public:
    float intensity = 10;
    void onTriggerEnter(Collider& other) override;
};

class AsteroidCollision : public Component {
public:
    void onCollisionEnter(const Collision& collision) override;
};
