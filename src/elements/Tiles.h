// Tiles with a behaviour of their own: the switching tile (solid, a warning
// flash, gone, back again), the unstable tile that tilts about two axes, the
// impulse of jumping tiles, hovering tiles and accelerated pipes, and the
// delayed fall of objects that hang a while and then tumble down.
//
// Units: game time in seconds, angles in degrees, forces in newtons.
#pragma once

#include <memory>
#include <vector>

#include "elements/ElementRandom.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "play/Restartable.h"

class AudioSource;
class Collider;
class Light;
class Material;
class MeshRenderer;
class MeshRenderer;
class RigidBody;

class TileOnOff : public Component, public Restartable {
public:
    bool active = true;
    float timeOn = 3, timeOff = 3, startDelay = 0;
    float lightIntensity = 5;
    float timeFlash = 0.5f;  // half period of the warning flash
    float timeFlashing = 2;  // length of the warning
    Light* spotLight = nullptr;
    int state = 0;  // 0 start delay, 1 solid, 2 warning, 3 gone, 4 back
    bool spotOn = true;
    double startTime = 0, startFlashTime = 0;
    std::shared_ptr<Material> OnMaterial, OffMaterial, LitMaterial;
    AudioSource* tickSound = nullptr;
    AudioSource* activateSound = nullptr;
    AudioSource* deactivateSound = nullptr;
    GameObject* me = nullptr;  // whose renderer shows the materials; the tile itself when unset
    std::vector<MeshRenderer*> alsoHidden;  // the tile's other looks (its rim), gone with it

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void restart() override;

    void activateTile();
    void deactivateTile();
    void setOnMaterial();
    void setOffMaterial();
    void setLitMaterial();
    bool solid() const;  // the tile's collider is on

private:
    void show(const std::shared_ptr<Material>& m);
    void setCollider(bool on);
    // A (re)start takes its time from the next physics step, as the attempt it belongs to does.
    bool retime_ = false;
};

class TileInstable : public Component, public Restartable {
public:
    float ampX = 8, ampZ = 8;    // tilt amplitudes, degrees
    float freqX = 1, freqZ = 1;  // angular factors
    float holdTime = 1;          // pause at each extreme and at level
    float t = 0;                 // phase
    double startTime = 0;
    float tStep = 0.001f;  // phase per physics step
    int state = 0;         // 0 to 7

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void restart() override;  // level again, holding from now

private:
    void swing(float direction);
    // A (re)start takes its time from the next physics step, as the attempt it belongs to does.
    bool retime_ = false;
};

class JumpingTile : public Component {
public:
    bool variableMode = false;  // push with the marble's speed instead of setting its velocity
    Vec3 forceApplied{0};       // the push of the last entry
    float intensity = 10;
    AudioSource* audio = nullptr;
    AudioSource* audio2 = nullptr;
    AudioSource* audio3 = nullptr;
    AudioSource* audio4 = nullptr;
    AudioSource* audio5 = nullptr;
    AudioSource* backgroundAudio = nullptr;

    void start() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
};

class DelayedFall : public Component {
public:
    RigidBody* rb = nullptr;  // the object's own when unset
    float delay = 1;
    float gAttenuation = 0.5f;  // fraction of gravity cancelled while falling
    double startTime = 0;
    bool active = true;
    bool randomDelay = false;
    float randomDelayMin = 0.01f, randomDelayMax = 1;
    bool fallStarted = false;
    Vec3 startPos{0};
    int restartY = -50;

    void start() override;
    void fixedUpdate() override;
    bool movesObject() const override { return true; }
    void Restart();

private:
    ElementRandom random_;
    bool seeded_ = false;
};
