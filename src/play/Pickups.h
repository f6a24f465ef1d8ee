// Pickups: the level's artifact ("Artefatto", doubles the level's shards) and
// its shards (caged balls worth a number of shards). The level controller owns
// the counts; a level restart puts every taken pickup back.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"
#include "play/Restartable.h"

class AudioSource;
class ParticleSystem;
class TextMesh;

class PickableObject : public Component, public Restartable {
public:
    float rotX = 0, rotY = 2, rotZ = 0;  // degrees per physics step about its own axes
    ParticleSystem* explosionParticles = nullptr;
    ObjectRef<GameObject> me;  // the visible part, shown and hidden
    AudioSource* artifactSound = nullptr;

    void start() override;
    void restart() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;

private:
    Quat startRotation_{1, 0, 0, 0};  // every attempt turns it from here
};

class ShardsPickableObject : public Component, public Restartable {
public:
    int shardValue = 10;
    ParticleSystem* explosionParticles = nullptr;
    ObjectRef<GameObject> cageObject;
    ObjectRef<GameObject> ballObject;
    TextMesh* scoreText = nullptr;
    AudioSource* soundEfx = nullptr;
    bool Exploding = false;
    bool Hidden = false;

    void start() override;
    void restart() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
};

// On the artifact's explosion object: hides it once the explosion has played.
class HideArtifactParticle : public Component, public Restartable {
public:
    GameObject* ps = nullptr;
    int state = 0;  // 0 waiting for the explosion, 1 exploding, 2 done

    void start() override { restart(); }
    void restart() override;
    void update() override;
};
