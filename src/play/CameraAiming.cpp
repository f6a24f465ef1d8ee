// CameraControl: the play camera, aiming and throwing, and the marble's rules.
#include <algorithm>
#include <cmath>

#include "elements/ObjectHiding.h"
#include "frontend/Effects.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/system/Device.h"
#include "platform/system/Screen.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "play/CameraControl.h"
#include "play/HintScript.h"
#include "play/MarbleScript.h"
#include "play/PlayTime.h"
#include "progress/AbilityCollection.h"
#include "progress/GameGlobals.h"
#include "progress/LevelData.h"

namespace {

constexpr float kPi = 3.1415f;  // the game's own value, in every degree conversion
// A drag is clamped to 40..260 pointer units and the dead zone subtracted, so speedValue runs from
// 0 to 220. The range must stay equal to longest drag minus dead zone, or full power would no
// longer come out as 1.
constexpr float kDeadZone = 40, kLongestDrag = 260, kPowerRange = 220;

void show(GameObject* o, bool on) {
    if (o) o->setActive(on);
}

bool slotHolds(int ability) { return GameGlobals::abilityA == ability || GameGlobals::abilityB == ability; }

// The first finger wins over the mouse whenever the screen is touched, so dragging and aiming
// share one code path on phone and desktop.
Vec2 pointerPosition() {
    if (Input::touchCount() > 0) return Input::getTouch(0).position;
    return Input::mousePosition();
}

}  // namespace

// ---- marble tests ------------------------------------------------------------

GameObject* CameraControl::marble() const {
    // The cached reference is reused only while it still names an active "Marble"; otherwise the
    // scene is searched again. The result can be null, so callers test it.
    GameObject* m = marble_.get();
    if (!m || m->name() != "Marble" || !m->activeInHierarchy()) {
        m = scene().find("Marble");
        marble_ = m;
    }
    return m;
}

// The ground query is kept for one physics step and one position. Both are compared because the
// marble can be moved within a step, as applySecondChance does, and the old answer would then
// describe another spot. distToGround is the collider's half height, set by resetMarble; 0.1 is
// the slack below it.
bool CameraControl::isOnFlatGround() const {
    GameObject* m = marble();
    if (!m) return false;
    const Vec3 at = m->position();
    if (flatStep_ != Time::fixedStepCount() || at != flatAt_) {
        flat_ = MarblePhysics::flatGroundBelow(at, distToGround + 0.1f);
        flatStep_ = Time::fixedStepCount();
        flatAt_ = at;
    }
    return flat_;
}

// Vertical speed is dropped, so a marble falling straight down counts as not moving.
// stepMotionAndRest therefore tests the ground as well before it treats the marble as at rest.
bool CameraControl::isMoving() const {
    GameObject* marble = this->marble();
    if (!marble) return false;
    auto* body = marble->getComponent<RigidBody>();
    if (!body) return false;
    Vec3 v = body->velocity();
    v.y = 0;
    return glm::length(v) > 0.01f;
}

void CameraControl::moveMarbleTo(Vec3 pos, float offsetY) {
    if (GameObject* marble = this->marble()) marble->setLocalPosition(Vec3(pos.x, pos.y + offsetY, pos.z));
}

void CameraControl::updateLastPosition() {
    if (GameObject* marble = this->marble()) lastPosition = marble->position();
}

// ---- camera ------------------------------------------------------------------

void CameraControl::stepCamera() {
    // Runs once per physics step from fixedUpdate and rebuilds the camera's place from heading,
    // distance and height around the target. Nothing is eased, so a change to target, as
    // computeLevelExtents makes, shows on the next step.
    targetPosition = target->position();
    directionVector = glm::normalize(Vec3(std::cos(headingAngle), 0, std::sin(headingAngle)));
    if (Device::isTouchDevice()) {
        if (Input::touchCount() != 2) {
            firstDoubleTouch = true;
        } else {
            const float d = glm::distance(Input::getTouch(0).position, Input::getTouch(1).position);
            // The first step of a pinch only records the finger distance. Without this the zoom
            // would jump by the difference from the previous pinch.
            if (firstDoubleTouch) {
                firstDoubleTouch = false;
            } else {
                // Spreading the fingers makes d grow, so the camera comes closer. The divisor is a
                // sixteenth of the screen height: on a screen 1600 high, 100 units of spread bring
                // it 1 unit nearer.
                distanceFromTarget += (refDoubleTouchDistance - d) / (float(Screen::height()) * 0.0625f);
                distanceFromTarget = std::clamp(distanceFromTarget, 3.0f, 20.0f);
            }
            refDoubleTouchDistance = d;
        }
    } else {
        // One wheel step counts as 120 units of scroll, as desktop wheels report.
        distanceFromTarget += wheel_ * 120.0f * 0.005f;
        // A wheel step changes the distance by 0.6, so about 29 steps cross the whole range from 3
        // to 20.
        distanceFromTarget = std::clamp(distanceFromTarget, 3.0f, 20.0f);
    }
    float d = distanceFromTarget;
    // The zoom-out is added on top of distanceFromTarget without changing it. At 0.02 a step, a
    // maxZoomDistance of 30 takes about 1500 steps, after which the camera stays at the far end.
    if (zoomingOut) {
        if (zoomDistance < maxZoomDistance) {
            zoomDistance += 0.02f;
            d = zoomDistance + distanceFromTarget;
        } else {
            d = maxZoomDistance + distanceFromTarget;
        }
    }
    // Only the horizontal part scales with d; the height is set on its own by dragging or by
    // computeLevelExtents. The position must be set before lookAt, which aims from where the
    // camera stands.
    distanceVector = Vec3(directionVector.x * d, heightAboveGround, directionVector.z * d);
    gameObject().setPosition(targetPosition + distanceVector);
    gameObject().lookAt(targetPosition);
}

// fixedUpdate calls this before stepMotionAndRest, so a press off the marble has already set
// cameraTracking when stepAim looks at it, and one press cannot both turn the camera and aim.
// controlEnabled is not tested, so the view can be turned while the player has no control.
bool CameraControl::stepCameraDrag() {
    const bool held = Input::getMouseButton(0);
    if (!mouseTracking && !cameraTracking && !menuOn && pointerWentDown_ && !onMarble()) {
        const Vec2 p = pointerPosition();
        cameraTrackingFirstRun = true;
        cameraTracking = true;
        mouseStartX = p.x, mouseStartY = p.y;
        // Heading and height are worked out from these start values plus the whole drag so far,
        // not added up step by step, so dragging back to the start restores the view exactly.
        headingStartAngle = headingAngle;
        cameraStartHeight = heightAboveGround;
    }
    if (!cameraTracking) return true;
    if (held) {
        const Vec2 p = pointerPosition();
        const float dx = p.x - mouseStartX, dy = p.y - mouseStartY;
        // A press without movement leaves the view alone until the pointer first leaves its start
        // point.
        if (cameraTrackingFirstRun) {
            if (dx == 0 && dy == 0) return true;
            cameraTrackingFirstRun = false;
            cameraTrackingX = cameraTrackingY = true;
        }
        // 100 pointer units turn the camera by one radian, so a drag of 157 is roughly a quarter
        // turn. 25 units change the height by 1.
        headingAngle = headingStartAngle + dx / 100.0f;
        heightAboveGround = std::clamp(cameraStartHeight + dy / 25.0f, 0.1f, 50.0f);
    } else {
        cameraTrackingFirstRun = true;
        cameraTracking = false;
    }
    return true;
}

void CameraControl::startOrbitingAroundTarget() {
    // This only sets the flag and stores the heading; fixedUpdate does the turning, and
    // stopOrbitingAroundTarget puts the stored heading back.
    orbitingAroundTarget = true;
    saveHeading = headingAngle;
    // The occlusion hiding stands down for the final view.
    ObjectHidingScript* hiding = nullptr;
    if (GameObject* o = scene().find("ObjectHiding")) hiding = o->getComponent<ObjectHidingScript>();
    if (!hiding) hiding = scene().findObjectOfType<ObjectHidingScript>();
    if (hiding) hiding->hidingEnabled = false;
}

void CameraControl::stopOrbitingAroundTarget() {
    orbitingAroundTarget = false;
    headingAngle = saveHeading;
}

// stepCamera carries out the zoom step by step. The extents are computed here because they supply
// the limit it runs to.
void CameraControl::startZoomOut() {
    zoomDistance = 0;
    zoomingOut = true;
    computeLevelExtents();
    if (auto* fader = getComponent<FadeCameraScript>()) fader->startFadeOut();
}

void CameraControl::computeLevelExtents() {
    // The bounds start inverted, so the first tagged object replaces both corners whatever its
    // position.
    Vec3 mn(100000.0f), mx(-100000.0f);
    for (GameObject* o : scene().findAllWithTag("HideObject")) {
        mn = glm::min(mn, o->position());
        mx = glm::max(mx, o->position());
    }
    if (GameObject* center = scene().find("Center")) {
        center->setPosition((mn + mx) * 0.5f);
        // From here the camera follows the level's centre instead of the marble. resetMarble then
        // returns at once, since it needs a target named "Marble".
        target = center;
        // The larger horizontal side sets the view: a level 20 by 12 gives a maxZoomDistance of 30
        // and a height of 7.5.
        const float w = std::max(mx.x - mn.x, mx.z - mn.z);
        maxZoomDistance = 1.5f * w;
        heightAboveGround = 0.25f * maxZoomDistance;
    }
}

// ---- aiming ------------------------------------------------------------------

bool CameraControl::onMarble() const {
    // On a touch device the hit is tested against MarbleHS, the screen target that
    // placeTouchTarget keeps over the marble. On desktop a physics ray is cast from the camera.
    // All hits are looked through in both cases, so something in front of the marble does not
    // block the grab.
    const Vec2 p = pointerPosition();
    if (Device::isTouchDevice()) {
        if (!ca_Raycaster) return false;
        for (const RaycastResult& r : ca_Raycaster->raycast(p))
            if (r.gameObject && r.gameObject->name() == "MarbleHS") return true;
        return false;
    }
    auto* cam = getComponent<Camera>();
    if (!cam) return false;
    const Ray ray = cam->screenPointToRay(p);
    for (const RaycastHit& hit : Physics::raycastAll(gameObject().position(), ray.direction, 100.0f))
        if (hit.gameObject() && hit.gameObject()->name() == "Marble") return true;
    return false;
}

// Maps drag power 0..1 to speed 0..1, rising over the whole range but steeper at the start: 0
// gives 0, 0.5 gives 0.7 and 1 gives 1. Both the throw and the path preview use it.
float CameraControl::speedTransform(float v) { return -0.20000005f * v * v * v - 0.5f * v * v + 1.7f * v; }

// The box stands for the whole gauge, so box, arrow and line have to be shown and hidden together.
bool CameraControl::gaugeShown() const { return launcherBox && launcherBox->activeSelf(); }

void CameraControl::hideGauge() {
    if (launcherBox) launcherBox->setActive(false);
    if (launcherArrow) launcherArrow->setActive(false);
    if (launcherLine) launcherLine->setEnabled(false);
}

void CameraControl::stepOverlays() {
    GameObject* marble = this->marble();
    if (!marble) return;
    if (slotHolds(AbilityCollection::ViewAngle) && angleObject)
        angleObject->setPosition(marble->position() - Vec3(0, 0.49f, 0));
}

void CameraControl::stepTimerText() {
    // A stopped timer returns before anything is written, which leaves the time that checkFreeze
    // put on screen in place.
    if (!timerRunning) return;
    currentTime = float(PlayTime::since(startDeltaTime));
    Color c = Color::red();
    // Green means the marble is at rest and may be thrown; rolling or without control, the time is
    // red.
    if (!isMoving()) c = controlEnabled ? Color::green() : Color::red();
    updateTime2(currentTime, timerText, c);
}

// A marble can sit still off flat ground for good: lying across the seam
// where a tile meets a tilted one, with no ground straight below it, or
// wedged against a wall. After a second so, it counts as at rest where it is,
// so the player can throw again rather than restart. A marble that rolls,
// however slowly, off a slight tilt leaves the spot long before, and one in
// the air has no ground below it.
bool CameraControl::heldStill(GameObject* marble, bool moving, bool flat) {
    constexpr float kStillDistance = 0.002f, kStillSeconds = 1.0f;
    // stillAt_ is moved only when the wait starts over, so slow creep adds up against it until it
    // passes 0.002 and resets the second.
    if (!marble || moving || flat || glm::distance(marble->position(), stillAt_) > kStillDistance) {
        stillFor_ = 0;
        stillAt_ = marble ? marble->position() : Vec3(0);
        return false;
    }
    stillFor_ += Time::fixedDeltaTime();
    return stillFor_ >= kStillSeconds && MarblePhysics::groundBelow(stillAt_, distToGround + 0.1f, 0.3f);
}

void CameraControl::stepMotionAndRest(bool held) {
    GameObject* marble = this->marble();
    const bool moving = isMoving();
    const bool rawFlat = isOnFlatGround();
    // heldStill comes first in the || so that it runs on every step. The other way round, flat
    // ground would skip the call and its counter would not be reset there.
    const bool flat = heldStill(marble, moving, rawFlat) || rawFlat;
    if (!moving) show(marbleHS, controlEnabled);
    // Rolling or off the ground, the marble can only be braked and timed; the return keeps stepAim
    // from running.
    if (!flat || moving) {
        if (moving && gaugeShown()) hideGauge();
        if (moving && flat && rb) {
            // The brake multiplies the velocities once per step, and each only below its own
            // limit, so a fast marble rolls freely and a slow one comes to a stop sooner.
            const float k = MarblePhysics::brakeFactor(marbleMaxBrake);
            if (glm::length(rb->velocity()) < brakeVelocity) rb->setVelocity(rb->velocity() * k);
            if (glm::length(rb->angularVelocity()) < brakeAngularVelocity)
                rb->setAngularVelocity(rb->angularVelocity() * k);
        }
        stepTimerText();
        rest_ = false;
        return;
    }
    // checkFreeze goes before the timer text: if it stops the clock, stepTimerText returns at once
    // and the white time stays.
    checkFreeze();
    stepTimerText();
    // Place and time are stored once per rest, and doThrow clears the flag for the next one.
    // lastPosition is thus the spot the current throw left from, which applySecondChance returns
    // to.
    if (!lastTimeSet && marble) {
        lastPosition = marble->position();
        lastTime = currentTime;
        lastTimeSet = true;
    }
    rest_ = true;
    stepAim(held);
}

void CameraControl::stepAim(bool held) {
    // Aiming begins on a held button, not only on a fresh press, so a press made on a rolling
    // marble starts the aim once it rests under the pointer. The later steps of the aim no longer
    // need the pointer to be on the marble.
    if (!mouseTracking && !cameraTracking && controlEnabled && !menuOn && held && onMarble()) startAim();
    if (mouseTracking && held && controlEnabled) {
        whileAiming();
    } else if (mouseTracking) {
        release();
    }
}

void CameraControl::startAim() {
    GameObject* marble = this->marble();
    if (mScript) mScript->startLauncherUpSound();
    if (slotHolds(AbilityCollection::ViewAngle) && angleObject) angleObject->setActive(true);
    if (mScript) mScript->showAbilityAInfo(), mScript->showAbilityBInfo();
    mouseTracking = true;
    // This point is the origin of the drag; whileAiming measures length and angle from it, not
    // from the marble's place on screen.
    const Vec2 p = pointerPosition();
    mouseStartX = p.x, mouseStartY = p.y;
    if (launcherBox && !gaugeShown() && marble) {
        const Vec3 at = marble->position() - Vec3(0, 0.4f, 0);
        launcherBox->setPosition(at);
        show(launcherBox, true);
        if (launcherArrow) launcherArrow->setPosition(at), launcherArrow->setActive(true);
        if (launcherLine) launcherLine->setEnabled(true);
        if (launcherMaterial) launcherMaterial->setColor(Color::green());
        Log::info("LAUNCHER UP");
    }
    if (mScript && launcherMaterial) mScript->setAbilityAColor(launcherMaterial->color());
}

void CameraControl::whileAiming() {
    GameObject* marble = this->marble();
    const Vec2 p = pointerPosition();
    const float dx = p.x - mouseStartX, dy = p.y - mouseStartY;
    // Example: a drag of 120 by 90 is 150 long, so speedValue becomes 110 and the read-out shows
    // 50 percent.
    const float k = std::clamp(std::sqrt(dx * dx + dy * dy), kDeadZone, kLongestDrag);
    speedValue = k - kDeadZone;
    const int percent = int(speedValue / kPowerRange * 100.0f);
    // Power read-out.
    if (!slotHolds(AbilityCollection::ViewPower)) {
        if (mScript) mScript->setAbilityAInfo("");
    } else {
        if (mScript) mScript->setAbilityAInfo(std::to_string(percent));
        Text* slot = GameGlobals::abilityA == AbilityCollection::ViewPower ? abilityAText : abilityBText;
        if (slot) slot->setText(std::to_string(percent));
    }
    // Path preview.
    if (slotHolds(AbilityCollection::SimulatePath) && ghostMarble && marble) {
        // A running preview lasts two seconds and is then ended; if the drag still has power, the
        // next step starts another with the angle of that moment.
        if (ghostActivated || percent < 1) {
            if (PlayTime::after(ghostActivationTime, 2.0)) endPreview();
        } else {
            ghostActivated = true;
            ghostActivationTime = Time::time();
            ghostMarble->setPosition(marble->position());
            if (ghostTrail) ghostTrail->clear();
            // The ghost starts at the marble's own position, so the marble is held still with its
            // collider off for the preview. endPreview must undo both before the marble can roll
            // again.
            if (rb) rb->setKinematic(true);
            if (auto* c = marble->getComponent<Collider>()) c->setEnabled(false);
            ghostMarble->setActive(true);
            const float a = throwingAngle * kPi / 180.0f;
            const Vec3 dir = glm::normalize(Vec3(std::sin(a), 0.1f, std::cos(a)));
            if (auto* g = ghostMarble->getComponent<RigidBody>()) {
                // The speed formula matches the one in doThrow; a change to one belongs in the
                // other too, or the preview would show a different throw.
                g->setVelocity(dir * speedTransform(speedValue / kPowerRange) * 100.0f *
                               (1.0f + marbleMaxSpeed));
                g->setAngularVelocity(Vec3(0));
                g->wakeUp();
            }
        }
    }
    // Gauge colour.
    const Color c = speedValue >= 1 ? Color(speedValue / kPowerRange, 1 - speedValue / kPowerRange, 0, 1)
                                    : Color(0, 0.5f, 1, 1);
    // The colour goes from green to red with power, for example (0.5, 0.5, 0) at half. Blue marks
    // a drag inside the dead zone, and release uses the same limit of 1 to decide that nothing is
    // thrown.
    if (launcherMaterial) launcherMaterial->setFloat("_Mode", 0), launcherMaterial->setColor(c);
    if (lineMaterial) lineMaterial->setColor(c);
    if (mScript) mScript->setAbilityAColor(c);
    // Angle.
    const float r = 360.0f - std::atan2(dy, dx) * 180.0f / kPi - headingAngle * 180.0f / kPi;
    throwingAngle = r;
    const int shown = int(std::fabs(r)) % 360;
    if (slotHolds(AbilityCollection::ViewAngle)) {
        if (mScript) mScript->setAbilityBInfo(std::to_string(shown));
        Text* slot = GameGlobals::abilityA == AbilityCollection::ViewAngle ? abilityAText : abilityBText;
        if (slot) slot->setText(std::to_string(shown));
        // The disc is built as a new mesh, so this is done only when the whole degree changes.
        if (shown != oldAngle) {
            createAngularMesh(float(shown), 2.5f, 60);
            oldAngle = shown;
        }
        if (angleObject && marble) angleObject->setPosition(marble->position() - Vec3(0, 0.49f, 0));
    } else if (mScript) {
        mScript->setAbilityBInfo("");
    }
    // Up to here the angle is that of the drag; half a turn more makes the throw go the opposite
    // way, like a slingshot. With heading 0 and a drag along +x, the read-out is 0, the angle
    // becomes 540 and the direction is about (0, 0, -1).
    throwingAngle += 180.0f;
    // Gauge geometry: the arrow points the way of the throw, the line trails back.
    if (launcherBox && launcherArrow) {
        // len runs from 130 to 350, so the gauge is visible even without power. A drag of 150
        // gives 240 and puts the arrow 4.8 units from the box.
        const float len = k + 90.0f;
        const float a = throwingAngle * kPi / 180.0f;
        const Vec3 u(std::sin(a), 0, std::cos(a));
        launcherBox->setLocalScale(Vec3(0.006f, 0.001f, len / 5000.0f));
        launcherBox->setEulerAngles(Vec3(0, throwingAngle, 0));
        launcherArrow->setEulerAngles(Vec3(0, throwingAngle, 0));
        launcherArrow->setLocalScale(Vec3(0.008f, 0.001f, 0.02f));
        const Vec3 bar = launcherBox->position();
        launcherArrow->setPosition(bar + u * len / 50.0f);
        if (launcherLine) {
            // Both ends are lifted by 0.01 over the box. start() has already given the line its
            // two points.
            launcherLine->setPosition(0, bar + Vec3(0, 0.01f, 0));
            launcherLine->setPosition(1, bar - u * len / 50.0f + Vec3(0, 0.01f, 0));
        }
    }
}

void CameraControl::endPreview() {
    ghostActivated = false;
    GameObject* marble = this->marble();
    if (rb) rb->setKinematic(false);
    if (marble)
        if (auto* c = marble->getComponent<Collider>()) c->setEnabled(true);
    if (ghostMarble) ghostMarble->setActive(false);
}

void CameraControl::release() {
    // The preview has to end first, so that the body is no longer kinematic when doThrow gives it
    // its velocity.
    if (ghostActivated) endPreview();
    if (abilityAText) abilityAText->setText("");
    if (abilityBText) abilityBText->setText("");
    if (mScript) mScript->hideAbilityAInfo(), mScript->hideAbilityBInfo();
    mouseTracking = false;
    show(angleObject, false);
    if (gaugeShown()) {
        hideGauge();
        Log::info("LAUNCHER DOWN");
    }
    // A drag that stayed in the dead zone cancels the aim: no move is counted and the touch target
    // comes back.
    if (speedValue >= 1) {
        doThrow();
    } else {
        if (mScript) mScript->startLauncherDownSound();
        show(marbleHS, true);
    }
}

void CameraControl::updateMovesIcon() {
    if (!movesIcon) return;
    // Outside the 100 numbered levels, as in a challenge where levelNum is -1, the icon is bronze
    // whatever the count.
    if (levelNum < 0 || levelNum > 99) {
        movesIcon->setTexture(GameGlobals::bronzeIconTexture);
        return;
    }
    const int medal = medalFor(movesCount);
    movesIcon->setTexture(medal == 1   ? GameGlobals::goldIconTexture
                          : medal == 2 ? GameGlobals::silverIconTexture
                                       : GameGlobals::bronzeIconTexture);
}

void CameraControl::doThrow() {
    lastTimeSet = false;
    // The count goes up before updateMovesIcon and before the timer test below, as both depend on
    // this throw being included.
    movesCount += 1;
    if (movesCountText) movesCountText->setText(std::to_string(movesCount));
    show(marbleHS, false);
    updateMovesIcon();
    GameGlobals::noThrows += 1;
    if (marbleShockwave)
        if (auto* sp = marbleShockwave->getComponent<StartParticles>()) sp->startParticles();
    const float a = throwingAngle * kPi / 180.0f;
    throwDirectionVector = glm::normalize(Vec3(std::sin(a), 0.01f, std::cos(a)));
    const float p = speedTransform(speedValue / kPowerRange);
    if (rb) {
        rb->setVelocity(throwDirectionVector * p * 100.0f * (1.0f + marbleMaxSpeed));
        rb->wakeUp();
    }
    speedValue = 0;
    if (!timerRunning) {
        timerRunning = true;
        // On the first throw the clock starts now. Later, a clock stopped by checkFreeze goes on
        // from its reading: frozen at 7 s and thrown at time 130, the start becomes 123.
        startDeltaTime = movesCount == 1 ? Time::time() : Time::time() - double(currentTime);
    }
}

void CameraControl::createAngularMesh(float angleDegrees, float radius, int noVertices) {
    if (!angleObject) return;
    angularMesh = std::make_shared<Mesh>("AngularMesh");
    // Vertex 0 is the centre, 1 lies on the x axis and i + 1 at i steps round. With 60 steps there
    // are 62 vertices, and an angle of 90 degrees makes steps of 1.5.
    std::vector<Vec3> v(size_t(noVertices) + 2);
    v[0] = Vec3(0);
    v[1] = Vec3(radius, 0, 0);
    for (int i = 1; i <= noVertices; ++i) {
        const float a = float(i) * (angleDegrees / float(noVertices)) / 180.0f * kPi;
        v[size_t(i) + 1] = Vec3(std::cos(a) * radius, 0, std::sin(a) * radius);
    }
    std::vector<uint32_t> tris;
    for (int i = 0; i < noVertices; ++i) {
        tris.push_back(0);
        // The later rim point comes before the earlier one so that the faces point up; swapping
        // them would turn the disc's normals down.
        tris.push_back(uint32_t(i + 2));
        tris.push_back(uint32_t(i + 1));
    }
    angularMesh->setVertices(std::move(v));
    angularMesh->setUV(std::vector<Vec2>(size_t(noVertices) + 2, Vec2(0)));
    angularMesh->setTriangles(std::move(tris));
    angularMesh->recalculateNormals();
    angularMesh->recalculateBounds();
    if (auto* r = angleObject->getComponent<MeshRenderer>()) r->setMesh(angularMesh);
}

void CameraControl::placeTouchTarget() {
    if (!marbleHS || !marbleHS->activeSelf()) return;
    GameObject* marble = this->marble();
    auto* cam = getComponent<Camera>();
    auto* rect = marbleHS->getComponent<RectTransform>();
    if (!marble || !cam || !rect) return;
    const Vec3 s = cam->worldToScreenPoint(marble->position());
    // A marble behind the camera has no usable screen point, so the target then keeps its last
    // place.
    if (s.z > 0) rect->setScreenPosition(Vec2(s.x, s.y));
}
