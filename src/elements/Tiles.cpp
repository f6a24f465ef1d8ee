/*
 * Drives the tiles that change under the marble: one that switches on and off, one that tilts, one
 * that throws the marble up and one that drops after a delay. The first two and the falling tile
 * advance in fixedUpdate(), through states or flags timed from startTime, and their restart
 * methods lead back to the first phase. The jumping tile has no clock and works from its trigger
 * callbacks, where entering sets the force that staying inside applies.
 */
#include "elements/Tiles.h"

#include <cmath>

#include "elements/ElementTime.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "progress/GameSettings.h"
#include "progress/ResourceCatalog.h"

namespace {

bool beginsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

constexpr float kHalfPi = 1.570796326794897f;

// The lit look of a switching tile: its face texture, glowing.
std::shared_ptr<Material> litMaterial() {
    // One material serves all switching tiles and is made at the first call, so a change to it
    // shows on every tile that wears it.
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::create("OnOffLit", Color(1.0f, 0.95f, 0.8f));
        m->setMainTexture(Resources::loadTexture(TextureNames::onOffLit));
        m->setMainTextureScale(Vec2(0.25f));
        m->setEmission(Color(0.55f, 0.45f, 0.15f));
    }
    return m;
}

}  // namespace

// ---- TileOnOff ---------------------------------------------------------------

void TileOnOff::start() {
    state = 0;
    LitMaterial = litMaterial();
    startTime = Time::time();
    retime_ = true;
    setLitMaterial();
}

// Collider, light and the other renderers are not touched here: state 0 brings them back through
// activateTile() on the next active physics step.
void TileOnOff::restart() {
    state = 0;
    startTime = Time::time();
    retime_ = true;
    setLitMaterial();
}

void TileOnOff::show(const std::shared_ptr<Material>& m) {
    // An unset material leaves the present look in place, which lets callers show one without
    // testing it.
    if (!m) return;
    GameObject* o = me ? me : &gameObject();
    if (auto* r = o->getComponent<MeshRenderer>()) r->setSharedMaterial(m);
}

void TileOnOff::setOnMaterial() { show(OnMaterial); }
void TileOnOff::setOffMaterial() { show(OffMaterial); }
void TileOnOff::setLitMaterial() { show(LitMaterial); }

// Triggers are left alone, so trigger volumes on the tile go on working while it cannot be stood
// on.
void TileOnOff::setCollider(bool on) {
    for (Collider* c : gameObject().getComponents<Collider>())
        if (!c->isTrigger()) c->setEnabled(on);
}

bool TileOnOff::solid() const {
    for (Collider* c : gameObject().getComponents<Collider>())
        if (!c->isTrigger()) return c->enabled();
    return false;
}

void TileOnOff::activateTile() {
    // The start delay switches on at every step; the sound only marks a return.
    const bool wasOff = !solid();
    if (spotLight) spotLight->setIntensity(lightIntensity);
    setOnMaterial();
    // The lit look replaces the on look just set, which stays visible only if there is no lit
    // material.
    setLitMaterial();
    setCollider(true);
    // Entries are used without a test, so alsoHidden must not hold null.
    for (MeshRenderer* r : alsoHidden) r->setEnabled(true);
    if (wasOff && GameSettings::efxEnabled && activateSound) activateSound->play();
}

void TileOnOff::deactivateTile() {
    if (spotLight) spotLight->setIntensity(0);
    setOffMaterial();
    setCollider(false);
    for (MeshRenderer* r : alsoHidden) r->setEnabled(false);
    if (GameSettings::efxEnabled && deactivateSound) deactivateSound->play();
}

void TileOnOff::fixedUpdate() {
    // An inactive tile keeps its state, but startTime stands still while game time runs on. With
    // timeOn 2, a tile stopped after 0.5 s and made active again 3 s later leaves state 1 on its
    // first step.
    if (!active) return;
    const double now = Time::time();
    if (retime_) startTime = now, retime_ = false;
    // The states run 0 (start delay, solid), 1 (on), 2 (flashing, still solid), 3 (off), 4
    // (switching back on), then 1 again. State 0 is met only after a start or restart.
    switch (state) {
        case 0:
            activateTile();
            if (ElementTime::after(now, startTime, startDelay)) {
                startTime = now;
                state = 1;
            }
            break;
        case 1:
            if (ElementTime::after(now, startTime, timeOn)) {
                startTime = startFlashTime = now;
                spotOn = true;
                state = 2;
            }
            break;
        case 2:
            // The end of the flashing is tested before the next blink. With timeFlashing 1 and
            // timeFlash 0.25 the tile dims at about 0.25 s, lights at 0.5, dims at 0.75, and at 1
            // it switches off instead of lighting once more.
            if (ElementTime::after(now, startTime, timeFlashing)) {
                state = 3;
                startTime = now;
                deactivateTile();
            } else if (ElementTime::after(now, startFlashTime, timeFlash)) {
                spotOn = !spotOn;
                startFlashTime = now;
                if (spotOn) {
                    setLitMaterial();
                    if (tickSound) tickSound->play();  // the warning sounds whatever the effects switch says
                    if (spotLight) spotLight->setIntensity(lightIntensity);
                } else {
                    setOnMaterial();
                    if (spotLight) spotLight->setIntensity(0);
                }
            }
            break;
        case 3:
            if (ElementTime::after(now, startTime, timeOff)) {
                startTime = now;
                state = 4;
            }
            break;
        case 4:
            // startTime is left as state 3 set it, so timeOn counts from the end of the off time,
            // one step before the tile is solid again.
            state = 1;
            activateTile();
            break;
        default:
            break;
    }
}

// ---- TileInstable ------------------------------------------------------------

void TileInstable::start() {
    state = 0;
    startTime = Time::time();
    retime_ = true;
}

void TileInstable::restart() {
    t = 0;
    // A direction of 0 levels the tile at once and leaves t at 0.
    swing(0);
    start();
}

// Sets the angles from t first and moves t afterwards, so the tile shows the value from before the
// step. The whole rotation is replaced with y at 0, and any other turn is lost. Progress goes by
// physics steps, not by seconds. With freqX 2 the x tilt peaks at t = pi/4 and is level again at
// pi/2, where the hold begins.
void TileInstable::swing(float direction) {
    gameObject().setEulerAngles(Vec3(ampX * std::sin(freqX * t), 0, ampZ * std::sin(freqZ * t)));
    t += tStep * direction;
}

void TileInstable::fixedUpdate() {
    const double now = Time::time();
    if (retime_) startTime = now, retime_ = false;
    auto held = [&] { return ElementTime::after(now, startTime, holdTime); };
    auto hold = [&](int next) {
        state = next;
        startTime = now;
    };
    // Even states hold for holdTime and odd ones swing: t goes from 0 to pi/2, back to 0, on to
    // -pi/2 and back to 0. Swings end by the value of t, so only hold() needs to restart the
    // clock.
    switch (state) {
        case 0:
            // Setting t to exactly 0 drops what the repeated steps left over, so it does not build
            // up from cycle to cycle.
            if (held()) t = 0, state = 1;
            break;
        case 1:
            if (t < kHalfPi)
                swing(1);
            else
                hold(2);
            break;
        case 2:
            if (held()) state = 3;
            break;
        case 3:
            if (t > 0)
                swing(-1);
            else
                hold(4);
            break;
        case 4:
            if (held()) state = 5;
            break;
        case 5:
            if (t > -kHalfPi)
                swing(-1);
            else
                hold(6);
            break;
        case 6:
            if (held()) state = 7;
            break;
        case 7:
            if (t < 0)
                swing(1);
            else
                hold(0);
            break;
        default:
            break;
    }
}

// ---- JumpingTile -------------------------------------------------------------

void JumpingTile::start() {
    if (backgroundAudio && GameSettings::efxEnabled) backgroundAudio->play();
}

void JumpingTile::onTriggerEnter(Collider& other) {
    const std::string& name = other.gameObject().name();
    if (!beginsWith(name, "Marble")) return;
    RigidBody* body = other.attachedRigidbody();
    if (!body) return;
    const Vec3 v = body->velocity();
    const float speed = glm::length(v);
    // A marble that is almost at rest is not thrown.
    if (speed < 1) return;
    const Vec3 up = gameObject().up();
    if (variableMode)
        forceApplied = up * speed * intensity * 100.0f;
    else
        body->setVelocity(up * intensity);
    if (!GameSettings::efxEnabled || name != "Marble") return;
    // The first idle source plays, so quick bounces can overlap; with all five busy the bounce is
    // silent.
    for (AudioSource* a : {audio, audio2, audio3, audio4, audio5})
        if (a && !a->isPlaying()) {
            a->play();
            break;
        }
}

void JumpingTile::onTriggerStay(Collider& other) {
    if (!variableMode || !beginsWith(other.gameObject().name(), "Marble")) return;
    RigidBody* body = other.attachedRigidbody();
    if (body && glm::length(body->velocity()) >= 1) body->addForce(forceApplied);
}

// ---- DelayedFall -------------------------------------------------------------

void DelayedFall::start() { Restart(); }

void DelayedFall::Restart() {
    if (!rb) rb = gameObject().getComponent<RigidBody>();
    // Seeding happens once, so each restart draws further numbers from the sequence rather than
    // repeating the first delay.
    if (!seeded_) {
        random_.reseed(gameObject().position(), 7);
        seeded_ = true;
    }
    fallStarted = false;
    active = true;
    startTime = Time::time();
    if (randomDelay) delay = random_.uniform(randomDelayMin, randomDelayMax);
    if (rb) {
        rb->setVelocity(Vec3(0));
        rb->setKinematic(true);
    }
}

void DelayedFall::fixedUpdate() {
    if (!active || !rb) return;
    if (fallStarted) {
        // Cancels a share of gravity: at gAttenuation 0.25 the body falls with three quarters of
        // the normal acceleration. The factor of mass makes this the same for heavy and light
        // bodies.
        rb->addForce(-gAttenuation * Physics::gravity() * rb->mass());
    } else {
        if (ElementTime::after(Time::time(), startTime, delay)) {
            fallStarted = true;
            rb->setKinematic(false);
        }
        const GameObject& o = gameObject();
        // Three separate declarations fix the order of the draws, which function arguments would
        // not. A new spin is drawn on each waiting step, including the one that releases the body,
        // so it starts its fall turning.
        const float a = random_.uniform(-10, 10), b = random_.uniform(-10, 10), c = random_.uniform(-10, 10);
        rb->setAngularVelocity(a * o.up() + b * o.right() + c * o.forward());
    }
    // Only the position goes back, not the rotation. startPos must not lie below restartY, or the
    // tile would restart on every step and never fall.
    if (gameObject().position().y < float(restartY)) {
        gameObject().setPosition(startPos);
        Restart();
    }
}
