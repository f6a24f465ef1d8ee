/*
 * Holds the marble's physics formulas and ground tests, the playable marble's material, look and
 * ability labels, and the preview marble. The formulas turn a rating into a 0-based factor and
 * that factor into bounce, friction and braking. MarbleGhost applies them to its own collider in
 * start() and brakes itself in fixedUpdate(), while MarbleScript takes its physics values through
 * setters.
 */
#include "play/MarbleScript.h"

#include <cmath>

#include "frontend/MarbleLook.h"
#include "platform/assets/Material.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/MarbleCollection.h"

namespace MarblePhysics {

// With a factor from 0 to 1 this runs from 0.2 to 0.8. A rating of 3 gives factor 0.5, hence
// bounciness 0.5, friction 0.3 and brake factor 0.965.
float bounciness(float bounce) { return 0.2f + bounce * 0.6f; }
float friction(float brake) { return 0.1f + brake * 0.4f; }
// A multiplier applied to speed per physics step, so a smaller result brakes harder: 0.99 at
// factor 0, 0.94 at factor 1.
float brakeFactor(float brake) { return 0.99f - brake / 20.0f; }
// Maps rating 1 to 0 and rating 5 to 1; ratings outside that range are not clamped.
float ratingFactor(int rating) { return (float(rating) - 1.0f) * 0.25f; }

void setUpLayers() { Physics::setLayerCollision(kMarbleLayer, kGhostLayer, false); }

namespace {
bool groundHit(Vec3 from, float length, RaycastHit* hit) {
    // Both marble layers are masked out, so a ray starting inside a marble cannot report a marble
    // as ground.
    return Physics::raycast(from, Vec3(0, -1, 0), hit, length,
                            LayerMask::all().without(kMarbleLayer).without(kGhostLayer));
}
}  // namespace

// Tries the centre first, then eight points 45 degrees apart on a circle of radius spread. A
// marble whose centre hangs over an edge can thus still count as grounded.
bool groundBelow(Vec3 from, float length, float spread) {
    if (groundHit(from, length, nullptr)) return true;
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * 45 * kDegToRad;
        if (groundHit(from + spread * Vec3(std::cos(a), 0, std::sin(a)), length, nullptr)) return true;
    }
    return false;
}

bool flatGroundBelow(Vec3 from, float length) {
    RaycastHit hit;
    if (!groundHit(from, length, &hit)) return false;
    const Vec3 n = glm::normalize(hit.normal);
    // Rounding can push the dot product just above 1, where acos gives NaN and level ground would
    // fail the test.
    const float cosAngle = glm::clamp(glm::dot(n, Vec3(0, 1, 0)), -1.0f, 1.0f);
    return std::acos(cosAngle) * kRadToDeg < 0.1f;
}

}  // namespace MarblePhysics

// Also called early by the setters below, so it keeps what is already set. The collider's own
// material is reused if it has one; otherwise a new one is shared with it. Each call blanks and
// hides both ability labels.
void MarbleScript::start() {
    if (!me) me = &gameObject();
    if (!ballMaterial) {
        if (auto* c = getComponent<Collider>()) {
            ballMaterial = c->material() ? c->material() : std::make_shared<PhysicMaterial>();
            c->setMaterial(ballMaterial);
        }
    }
    setAbilityAInfo("");
    setAbilityBInfo("");
    hideAbilityAInfo();
    hideAbilityBInfo();
}

void MarbleScript::setBounciness(float b) {
    if (!ballMaterial) start();
    // Still null when the object has no collider; the value is then dropped.
    if (ballMaterial) ballMaterial->bounciness = b;
}

void MarbleScript::setFriction(float stFriction, float dyFriction) {
    if (!ballMaterial) start();
    if (!ballMaterial) return;
    ballMaterial->dynamicFriction = dyFriction;
    ballMaterial->staticFriction = stFriction;
}

void MarbleScript::setMarbleType(int t) {
    // Stored even before start() has set me, though the look is applied only once me exists.
    marbleType = t;
    if (me) MarbleLook::apply(*me, marbleShaders, marbleParticles, t);
}

std::shared_ptr<Material> MarbleScript::getCurrentShader() const {
    // The range check turns an unknown type into a null material, which getCurrentScale() answers
    // with a scale of 1.
    if (marbleType >= 0 && marbleType < int(marbleShaders.size())) return marbleShaders[size_t(marbleType)];
    return nullptr;
}

Vec2 MarbleScript::getCurrentScale() const {
    auto m = getCurrentShader();
    return m ? m->mainTextureScale() : Vec2(1);
}

void MarbleScript::setAbilityAInfo(const std::string& txt) {
    if (abilityAInfo) abilityAInfo->setText(txt);
}
void MarbleScript::setAbilityBInfo(const std::string& txt) {
    if (abilityBInfo) abilityBInfo->setText(txt);
}
void MarbleScript::setAbilityAColor(Color col) {
    if (abilityAInfo) abilityAInfo->setColor(col);
}
void MarbleScript::showAbilityAInfo() {
    if (abilityAInfo) abilityAInfo->setEnabled(true);
}
void MarbleScript::hideAbilityAInfo() {
    if (abilityAInfo) abilityAInfo->setEnabled(false);
}
void MarbleScript::showAbilityBInfo() {
    if (abilityBInfo) abilityBInfo->setEnabled(true);
}
void MarbleScript::hideAbilityBInfo() {
    if (abilityBInfo) abilityBInfo->setEnabled(false);
}
void MarbleScript::startLauncherUpSound() {
    if (launcherUp && GameSettings::efxEnabled) launcherUp->play();
}
void MarbleScript::startLauncherDownSound() {
    if (launcherDown && GameSettings::efxEnabled) launcherDown->play();
}

// ---- the preview marble ----------------------------------------------------

void MarbleGhost::start() {
    rb = getComponent<RigidBody>();
    // Without a matching entry for the selected marble, the factors keep their present values.
    if (const marbleData* m = MarbleCollection::get(GameGlobals::marbleSelected)) {
        marbleMaxBrake = MarblePhysics::ratingFactor(m->brake);
        marbleMaxBounce = MarblePhysics::ratingFactor(m->bounce);
    }
    if (auto* c = getComponent<Collider>()) {
        if (!ballMaterial) ballMaterial = std::make_shared<PhysicMaterial>();
        c->setMaterial(ballMaterial);
    }
    setBounciness(MarblePhysics::bounciness(marbleMaxBounce));
    const float f = MarblePhysics::friction(marbleMaxBrake);
    setFriction(f, f);
}

void MarbleGhost::setBounciness(float b) {
    if (ballMaterial) ballMaterial->bounciness = b;
}

void MarbleGhost::setFriction(float stFriction, float dyFriction) {
    if (!ballMaterial) return;
    ballMaterial->staticFriction = stFriction;
    ballMaterial->dynamicFriction = dyFriction;
}

bool MarbleGhost::isOnFlatGround() const {
    auto* c = getComponent<Collider>();
    const float half = c ? c->bounds().extents.y : 0.5f;
    // The ray reaches 0.1 beyond the collider's lower edge: with a half height of 0.5 it is 0.6
    // long.
    return MarblePhysics::flatGroundBelow(gameObject().position(), half + 0.1f);
}

void MarbleGhost::fixedUpdate() {
    if (!rb || !isOnFlatGround()) return;
    const float k = MarblePhysics::brakeFactor(marbleMaxBrake);
    if (glm::length(rb->velocity()) < brakeVelocity) rb->setVelocity(rb->velocity() * k);
    if (glm::length(rb->angularVelocity()) < brakeAngularVelocity)
        rb->setAngularVelocity(rb->angularVelocity() * k);
}
