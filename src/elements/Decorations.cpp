/*
 * Small animations for scenery, each acting on its own object or on one it refers to. The swinging
 * and pulsing ones keep a phase that grows by a fixed amount per physics step, while Rotator2
 * turns by elapsed frame time. The timed ones note a start time and test it through ElementTime,
 * so a switch does not shift by a step through rounding.
 */
#include "elements/Decorations.h"

#include <algorithm>
#include <cmath>

#include "elements/ElementTime.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Light.h"
#include "platform/ui/Image.h"

void Rotator::fixedUpdate() { gameObject().rotateAboutOwnAxes(Vec3(rotX, rotY, rotZ)); }

void Rotator2::update() { gameObject().rotateAboutOwnAxes(Vec3(0, RotationSpeed * Time::deltaTime(), 0)); }

void HSRotator::fixedUpdate() {
    alpha += alphaStep;
    if (alpha > 360) alpha = 360 - alpha;
    Vec3 e = gameObject().localEulerAngles();
    e.z = alpha;
    gameObject().setLocalEulerAngles(e);
}

void FlagOscillator::start() {
    startRot = gameObject().localEulerAngles();
    rot = Vec3(0);
    alpha = 0;
}

void FlagOscillator::fixedUpdate() {
    // The swing is added to startRot, not to the current angles, so it cannot drift.
    rot = startRot + Vec3(AmplitudeX, AmplitudeY, AmplitudeZ) * std::sin(alpha);
    gameObject().setLocalEulerAngles(rot);
    alpha += alphaStep;
    if (alpha > 6.28f) alpha = 0;
}

void FlashingLight::adjustLight() {
    if (auto* l = gameObject().getComponent<Light>()) l->setIntensity(isLit ? intensity : 0);
}

void FlashingLight::start() {
    adjustLight();
    startTime = Time::time();
    ElementRandom r;
    r.reseed(gameObject().position(), 31);
    rotation.y = -r.uniform(0.15f, 0.25f);
}

void FlashingLight::fixedUpdate() {
    const double now = Time::time();
    // after() is strict: with steps of 0.02 s, a timeOn of 0.2 lasts 11 steps. isLit starts false,
    // so the dark span comes first.
    if (ElementTime::after(now, startTime, isLit ? timeOn : timeOff)) {
        startTime = now;
        isLit = !isLit;
        adjustLight();
    }
    gameObject().rotateAboutOwnAxes(rotation);
}

void PulsatingLight::start() {
    alpha = 0;
    deltaAlpha = 0.01f;
    myLight = gameObject().getComponent<Light>();
}

void PulsatingLight::fixedUpdate() {
    if (myLight) myLight->setIntensity(1 + 0.5f * std::sin(alpha));
    alpha += deltaAlpha;
}

void StarIndicator::setValue(int val) {
    val = std::min(val, int(myTextures.size()));
    value = val < 2 ? 1 : val;
    Image* image = myRawImage ? myRawImage : gameObject().getComponent<Image>();
    if (!image || myTextures.empty()) return;
    // With five textures, 3 picks index 2, 7 was cut to 5 and picks index 4, and anything below 2
    // picks index 0.
    image->setTexture(myTextures[size_t(val < 2 ? 0 : val - 1)]);
}

void FollowParentPosition::fixedUpdate() {
    if (parent) gameObject().setPosition(parent->position());
}

void DelayedDeactivation::start() { reactivate(); }

void DelayedDeactivation::reactivate() {
    // Also cancels a countdown that is still running.
    active = false;
    (me ? me.get() : &gameObject())->setActive(true);
}

void DelayedDeactivation::delayedDeactivate(float secs) {
    delaySecs = secs;
    startTime = Time::time();
    active = true;
}

void DelayedDeactivation::fixedUpdate() {
    if (!active || !ElementTime::after(Time::time(), startTime, delaySecs)) return;
    active = false;
    (me ? me.get() : &gameObject())->setActive(false);
}
