/*
 * Runs the pieces that carry, push, block or count the marble. The teleport is a state machine
 * shared by its trigger callbacks and fixedUpdate(): entering arms it, staying inside at rest
 * starts the dissolve, and the physics steps then move the marble, wait and release it. The door
 * is a second state machine that keeps opening and closing, timed from startTime. The remaining
 * classes each answer a single event with a sound, a new velocity or a counted hit.
 */
#include "elements/Teleports.h"

#include <algorithm>

#include "elements/ElementTime.h"
#include "platform/assets/Material.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/Dissolve.h"
#include "platform/render/MeshRenderer.h"
#include "play/CameraControl.h"
#include "play/MarbleScript.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"

namespace {

RigidBody* bodyOf(GameObject* o) { return o ? o->getComponent<RigidBody>() : nullptr; }

}  // namespace

// ---- TeleportIn --------------------------------------------------------------

void TeleportIn::start() {
    state = 0;
    cScript = CameraControl::main();
    Scene& s = scene();
    // A root object of that name is preferred, and the general search is only the fallback.
    auto findAny = [&](const char* n) {
        GameObject* o = s.findRoot(n, true);
        return o ? o : s.find(n);
    };
    dMesh = findAny("DissolveMesh");
    rMesh = findAny("RespawnMesh");
    mMarble = s.find("Marble");
    if (dMesh) sScript = dMesh->getComponent<Dissolve>();
    if (rMesh) rScript = rMesh->getComponent<Dissolve>();
    if (mMarble) mScript = mMarble->getComponent<MarbleScript>();
    // Only a warning is given here; onTriggerStay() refuses to begin while one of these objects is
    // absent.
    if (!dMesh || !rMesh || !mMarble)
        Log::warning("TeleportIn: the scene lacks DissolveMesh, RespawnMesh or Marble");
    if (GameSettings::efxEnabled && backgroundAudio) backgroundAudio->play();
}

void TeleportIn::onTriggerEnter(Collider& other) {
    // Entering arms the teleport from whatever state it is in, so after a finished trip (state 5)
    // it can be used again.
    if (other.gameObject().name() == "Marble") state = 1;
}

// Gives an effect mesh the marble's current texture and scale, so that it passes for the marble
// while the real one is hidden. Without a marble script or a renderer the mesh keeps the look it
// has.
void TeleportIn::dressLikeMarble(GameObject& mesh) {
    auto* r = mesh.getComponent<MeshRenderer>();
    if (!r || !mScript) return;
    const std::shared_ptr<Material>& m = r->ownMaterial();
    if (auto shader = mScript->getCurrentShader()) m->setMainTexture(shader->mainTexture());
    m->setMainTextureScale(mScript->getCurrentScale());
}

void TeleportIn::showMarble(bool on) {
    if (!mMarble) return;
    // Just the renderers are switched, not the object, so the hidden marble's body can still be
    // moved and stopped by fixedUpdate().
    for (MeshRenderer* r : mMarble->getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(on);
}

float TeleportIn::riseAbove() const {
    if (!teleportOut) return kRiseAbove;
    constexpr float kRadius = 0.5f, kClear = 0.6f;  // the marble, and its room above the exit's surface
    const Vec3 from = teleportOut->position() + Vec3(0, kClear, 0);
    // The ray starts 0.6 above the exit and is 5.5 long, enough to cover the top of a marble
    // placed at 5. For a piece 3 above the exit the hit distance is 2.4, so the result is 0.6 +
    // 2.4 - 0.5 - 0.05 = 2.45: the marble's top is at 2.95, just under the piece. The marble
    // itself is left out of the hits.
    for (const RaycastHit& hit : Physics::raycastAll(from, Vec3(0, 1, 0), kRiseAbove + kRadius))
        if (hit.collider && hit.gameObject() != mMarble.get())
            return std::clamp(kClear + hit.distance - kRadius - 0.05f, kClear, kRiseAbove);
    return kRiseAbove;
}

void TeleportIn::onTriggerStay(Collider& other) {
    // Waits for the camera script to report that the marble has stopped. Testing for state 1 also
    // keeps later calls from starting the dissolve again once it is under way.
    if (other.gameObject().name() != "Marble" || state != 1 || !cScript || cScript->isMoving()) return;
    // A teleport without its exit or its effects is a level fault: the marble stays where it is.
    if (!teleportOut || !dMesh || !rMesh || !mMarble) return;
    if (GameSettings::efxEnabled && audio && !audio->isPlaying()) audio->play();
    cScript->setControlEnabled(false, false);
    showMarble(false);
    dMesh->setActive(true);
    dMesh->setPose(mMarble->position(), mMarble->rotation());
    dressLikeMarble(*dMesh);
    if (sScript) sScript->play();
    if (tAnim) tAnim->play();
    // From here fixedUpdate() carries the trip on.
    state = 2;
}

void TeleportIn::fixedUpdate() {
    if (state == 2) {
        // The marble is moved only when the departure animation has ended; with no animator the
        // move comes on the next physics step.
        if (tAnim && tAnim->isPlaying()) return;
        if (!teleportOut || !mMarble) return;
        state = 3;
        const Vec3 exit = teleportOut->position();
        const float rise = riseAbove();
        // cScript needs no test here, because onTriggerStay() enters state 2 only when it is set.
        cScript->moveMarbleTo(exit, rise);
        if (RigidBody* rb = bodyOf(mMarble.get())) {
            // Without gravity and speed the hidden marble hangs at the arrival point while the
            // respawn effect plays, instead of falling out of sight.
            rb->setUseGravity(false);
            rb->setVelocity(Vec3(0));
            rb->setAngularVelocity(Vec3(0));
        }
        if (outAnim) outAnim->play("Teleport_out_animation");
        if (dMesh) dMesh->setActive(false);
        rMesh->setActive(true);
        // The effect mesh uses the same rise as the marble: with the exit at height 3 and a rise
        // of 5, both are at 8.
        rMesh->setPose(exit + Vec3(0, rise, 0), mMarble->rotation());
        dressLikeMarble(*rMesh);
        startTime = Time::time();
        if (rScript) rScript->play();
        if (GameSettings::efxEnabled)
            if (auto* a = teleportOut->getComponent<AudioSource>()) a->play();
    } else if (state == 3) {
        if (ElementTime::after(Time::time(), startTime, 2.5)) state = 4;
    } else if (state == 4) {
        cScript->setControlEnabled(true, false);
        // The exit's position and the free height are read again, so the marble is released above
        // the place where the exit is now.
        if (teleportOut) cScript->moveMarbleTo(teleportOut->position(), riseAbove());
        if (RigidBody* rb = bodyOf(mMarble.get())) {
            rb->setVelocity(Vec3(0));
            rb->setUseGravity(true);
            // A body that has hung still may have been put to sleep by the physics, and would then
            // not start to fall.
            rb->wakeUp();
        }
        cScript->updateLastPosition();
        if (rMesh) rMesh->setActive(false);
        showMarble(true);
        state = 5;
    }
}

// ---- TeleportInSC ------------------------------------------------------------

void TeleportInSC::start() {
    teleportInSound = gameObject().getComponent<AudioSource>();
    if (GameSettings::efxEnabled && teleportInSound) teleportInSound->play();
}

// ---- DoorControl -------------------------------------------------------------

void DoorControl::setAngle(float a) {
    Vec3 e = gameObject().localEulerAngles();
    // The clamp keeps the index inside the vector: an axis of 7 turns z, and -1 turns x. The other
    // two angles are kept.
    e[std::clamp(axis, 0, 2)] = a;
    gameObject().setLocalEulerAngles(e);
}

void DoorControl::start() {
    // A state other than 0 set beforehand is kept together with its startTime, so a door can begin
    // elsewhere in its cycle.
    if (state == 0) {
        state = 1;
        startTime = Time::time();
    }
}

void DoorControl::restart() {
    setAngle(closedAngle);
    state = 1;
    startTime = Time::time();
    retime_ = true;
}

void DoorControl::openDoor() {
    // Acts on state 0 alone, which start() has already turned into 1; a door in its cycle ignores
    // the call.
    if (state == 0) state = 1, startTime = Time::time();
}

void DoorControl::closeDoor() {
    // Works only while the door is fully open, and has the same effect as the next physics step
    // would.
    if (state == 2) state = 3, startTime = Time::time();
}

// The cycle runs 1 (opening), 2 (open), 3 (closing), 4 (shut) and back to 1. States 2 and 4 last
// one physics step and restart the clock, so there is no pause at either end.
void DoorControl::fixedUpdate() {
    const double now = Time::time();
    if (retime_) startTime = now, retime_ = false;
    switch (state) {
        case 0:
            if (axis == 2) setAngle(closedAngle);
            state = 1;
            startTime = now;
            break;
        case 1: {
            // Opening from 90 to 0 in 2 s, the door is at t = 0.25 after 0.5 s, an angle of 67.5.
            // The clamp stops a late step from turning it past openAngle.
            const float t = std::clamp(float((now - startTime) / openingTime), 0.0f, 1.0f);
            setAngle(closedAngle + (openAngle - closedAngle) * t);
            if (ElementTime::after(now, startTime, openingTime)) state = 2;
            break;
        }
        case 2:
            state = 3;
            startTime = now;
            break;
        case 3: {
            const float t = std::clamp(float((now - startTime) / closingTime), 0.0f, 1.0f);
            setAngle(openAngle + (closedAngle - openAngle) * t);
            if (ElementTime::after(now, startTime, closingTime)) state = 4;
            break;
        }
        case 4:
            state = 1;
            startTime = now;
            break;
        default:
            break;
    }
}

// ---- ForceFieldScript, ImpulseTrigger, AsteroidCollision ---------------------

void ForceFieldScript::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() == "Marble" && GameSettings::efxEnabled && ffSound) ffSound->play();
}

void ImpulseTrigger::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() != "Marble") return;
    // The velocity is replaced, not added to, so the marble leaves at the same speed along this
    // object's right side however it came in.
    if (RigidBody* rb = other.attachedRigidbody()) rb->setVelocity(gameObject().right() * intensity);
}

void AsteroidCollision::onCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || collision.gameObject->name() != "Marble") return;
    // Each new contact counts, also with an asteroid hit before, and counting goes on after the
    // achievement is done.
    GameGlobals::noAsteroidHits += 1;
    if (!GameGlobals::achievementDone(52))
        Notifications::pushNot(TavoLocalize::get(338), TavoLocalize::get(163), 52);
}
