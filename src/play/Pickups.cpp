/*
 * Runs the artifact and the shards from touch to restart. A touch by the object named "Marble"
 * plays an explosion, reports to the level's CameraControl and hides the visible parts, while the
 * root object keeps its trigger and script. Being hidden, or the Exploding and Hidden flags, stops
 * a second count until restart() clears them. HideArtifactParticle follows the artifact's effect
 * by polling whether it plays.
 */
#include "play/Pickups.h"

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "play/CameraControl.h"
#include "progress/GameSettings.h"

void PickableObject::start() {
    // Must be saved before restart(), which turns the object back to it.
    startRotation_ = gameObject().localRotation();
    restart();
}

void PickableObject::restart() {
    gameObject().setLocalRotation(startRotation_);
    if (me) me->setActive(true);
    artifactSound = getComponent<AudioSource>();
    if (artifactSound) {
        // The setting is read at each restart, so a change made during an attempt reaches the hum
        // at the next one.
        if (GameSettings::efxEnabled)
            artifactSound->play();
        else
            artifactSound->stop();
    }
}

void PickableObject::fixedUpdate() {
    // Multiplying on the right turns about the object's own axes; at the default 2 degrees a full
    // turn takes 180 steps.
    gameObject().setLocalRotation(gameObject().localRotation() * quatFromEuler(Vec3(rotX, rotY, rotZ)));
}

void PickableObject::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() != "Marble") return;
    // Taken once per attempt: the hidden artifact cannot be taken again.
    if (me && !me->activeSelf()) return;
    if (explosionParticles) {
        explosionParticles->gameObject().setPosition(gameObject().position());
        explosionParticles->play();
    }
    if (CameraControl* cc = CameraControl::main()) {
        cc->playSuccessSound();
        cc->gotArtifact();
    }
    if (me) me->setActive(false);
}

void ShardsPickableObject::start() {
    if (scoreText) {
        scoreText->setEnabled(false);
        scoreText->setText(std::to_string(shardValue));
    }
}

void ShardsPickableObject::restart() {
    start();
    Exploding = false;
    Hidden = false;
    if (cageObject) cageObject->setActive(true);
    if (ballObject) ballObject->setActive(true);
}

void ShardsPickableObject::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() != "Marble" || Hidden || !explosionParticles) return;
    // A shard counts once: a second touch while it explodes adds nothing.
    if (Exploding) return;
    explosionParticles->gameObject().setPosition(gameObject().position());
    explosionParticles->play();
    Exploding = true;
    if (scoreText) scoreText->setEnabled(true);
    if (soundEfx) soundEfx->play();
    if (CameraControl* cc = CameraControl::main()) cc->incShardsCash(shardValue);
    if (cageObject) cageObject->setActive(false);
    if (ballObject) ballObject->setActive(false);
}

// The value stays readable for as long as the explosion plays, then Hidden ends the polling.
void ShardsPickableObject::fixedUpdate() {
    if (Exploding && !Hidden && explosionParticles && !explosionParticles->isPlaying()) {
        Hidden = true;
        if (scoreText) scoreText->setEnabled(false);
    }
}

void HideArtifactParticle::restart() {
    state = 0;
    if (ps) ps->setActive(true);
}

// State 0 must first see the effect playing; otherwise an effect that has not begun would look
// finished and be hidden at once.
void HideArtifactParticle::update() {
    ParticleSystem* p = ps ? ps->getComponent<ParticleSystem>() : nullptr;
    if (!p) return;
    if (state == 0 && p->isPlaying())
        state = 1;
    else if (state == 1 && !p->isPlaying()) {
        ps->setActive(false);
        state = 2;
    }
}
