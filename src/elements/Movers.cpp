/*
 * Moves platforms, path followers, swinging objects and a walker in physics steps, and makes
 * copies of a template around a point. PlatformScript runs a cycle of set off, travel, wait,
 * return, wait, while PlatformColliderScript parents the marble to the platform so that it rides
 * along. A platform's restart() also clears a rider that was taken elsewhere. Random draws are
 * seeded from set positions, so a restart repeats the same choices.
 */
#include "elements/Movers.h"

#include <algorithm>
#include <cmath>

#include "elements/ElementTime.h"
#include "elements/Tiles.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animation.h"

namespace {
// Just under pi, where the cosine reaches its lowest point and the travel ends.
constexpr float kPhaseEnd = 3.1415f;

bool near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; }
}  // namespace

// ---- PlatformScript ----------------------------------------------------------

void PlatformScript::start() { restart(); }

void PlatformScript::restart() {
    // The same "random" phase at every attempt: the draw is seeded by the platform's own track.
    random_.reseed(startPosition + endPosition * 3.0f, 11);
    // A draw of 90 gives a phase of about 1.57, half way along the track. The highest draw, 179,
    // stays below kPhaseEnd.
    platformAlpha = randomStart ? float(random_.wholeNumber(0, 179)) * 3.1415f / 180.0f : 0.0f;
    // A marble riding at a level restart has been taken back to the start.
    for (PlatformColliderScript* c : gameObject().getComponentsInChildren<PlatformColliderScript>(true))
        c->forgetTakenRider();
    if (!platformActive) return;
    platformState = 0;
    // Worked out only here, so the eased motion follows a changed endPosition only after another
    // restart().
    travelVector = endPosition - startPosition;
    gameObject().setPosition(startPosition);
}

bool PlatformScript::moveTowards(Vec3 target) {
    const Vec3 at = gameObject().position();
    const Vec3 d = target - at;
    const float dist = glm::length(d);
    const float step = linearSpeed * Time::fixedDeltaTime();
    // The last step lands on the target instead of passing it. It also catches a distance of zero,
    // which the division below could not take. With linearSpeed 2 and a step of 0.02 s, anything
    // within 0.04 arrives now.
    if (dist <= step) {
        gameObject().setPosition(target);
    } else {
        gameObject().setPosition(at + d / dist * step);
    }
    if (glm::length(target - gameObject().position()) < 0.001f) {
        gameObject().setPosition(target);
        return true;
    }
    return false;
}

void PlatformScript::fixedUpdate() {
    if (!platformActive) return;
    const double now = Time::time();
    if (linearMotion) {
        switch (platformState) {
            case 0:
                platformState = 1;
                break;
            case 1:
                if (moveTowards(endPosition)) startTime = now, platformState = 2;
                break;
            case 2:
                // The waiting time counts from the step of arrival, which set startTime.
                if (ElementTime::reached(now, startTime, sleepTime)) platformState = 3;
                break;
            case 3:
                if (moveTowards(startPosition)) startTime = now, platformState = 4;
                break;
            case 4:
                if (ElementTime::reached(now, startTime, sleepTime)) platformState = 0;
                break;
            default:
                break;
        }
        return;
    }
    auto place = [&] {
        // The cosine factor runs from 1 down to 0: phase 0 is endPosition, a phase of about 1.57
        // is half way and kPhaseEnd is startPosition. Motion is slowest near both ends.
        gameObject().setPosition(startPosition + travelVector * (std::cos(platformAlpha) + 1) * 0.5f);
    };
    switch (platformState) {
        case 0:
            platformState = 1;
            break;
        case 1:
            place();
            platformAlpha += dampedSpeed;
            // Clamped so that the way back starts from the exact end of the phase. That value is
            // first placed when state 3 begins, since place() ran before the phase grew. A
            // dampedSpeed of 0.01 takes 315 steps from phase 0.
            if (platformAlpha > kPhaseEnd) platformAlpha = kPhaseEnd, startTime = now, platformState = 2;
            break;
        case 2:
            if (ElementTime::reached(now, startTime, sleepTime)) platformState = 3;
            break;
        case 3:
            place();
            platformAlpha -= dampedSpeed;
            if (platformAlpha < 0) platformAlpha = 0, startTime = now, platformState = 4;
            break;
        case 4:
            if (ElementTime::reached(now, startTime, sleepTime)) platformState = 0;
            break;
        default:
            break;
    }
}

// ---- PlatformColliderScript --------------------------------------------------

void PlatformColliderScript::onTriggerEnter(Collider& other) {
    GameObject& m = other.gameObject();
    if (m.name() != "Marble" || entered || !platform) return;
    // Must be read before parenting, since leaving the platform puts this value back.
    scale = m.localScale();
    m.setRotation(platform->rotation());
    m.setParent(platform.get(), true);
    // Riding does not change the marble's size, whatever the platform's scale.
    const Vec3 ps = platform->lossyScale();
    // Divides the platform's scale out per axis: a marble of scale 1 on a platform of (2, 1, 2)
    // gets (0.5, 1, 0.5), which multiplies back to 1.
    m.setLocalScale(scale / ps);
    rider_ = &m;
    entered = true;
}

void PlatformColliderScript::onTriggerExit(Collider& other) {
    GameObject& m = other.gameObject();
    if (m.name() != "Marble" || !entered) return;
    // Only off this platform: a marble taken elsewhere (a restart) may ride something else by now.
    if (m.parent() == platform.get()) m.setParent(nullptr, true);
    m.setLocalScale(scale);
    rider_ = nullptr;
    entered = false;
}

// A disabled zone may get no exit event, and the marble would stay a child with the adjusted
// scale.
void PlatformColliderScript::onDisable() { letGo(); }

void PlatformColliderScript::letGo() {
    if (!entered) return;
    // Cleared before the marble is detached, so an exit event raised meanwhile finds nothing left
    // to do.
    entered = false;
    GameObject* m = rider_.get();
    rider_ = nullptr;
    if (!m) return;
    if (platform && m->parent() == platform.get()) m->setParent(nullptr, true);
    m->setLocalScale(scale);
}

void PlatformColliderScript::forgetTakenRider() {
    GameObject* m = rider_.get();
    // A marble that is still a child of this platform is really riding and is kept; only one that
    // was moved to another parent, or is gone, is dropped.
    if (!entered || (m && platform && m->parent() == platform.get())) return;
    letGo();
}

// ---- PathFollower ------------------------------------------------------------

void PathFollower::start() {
    if (!Player) Player = &gameObject();
    CurrentNode = 0;
    CheckNode();
}

void PathFollower::CheckNode() {
    // Begins a leg: the present pose becomes its start and the node's pose its target. An invalid
    // or empty node leaves the earlier target in place.
    Timer = 0;
    GameObject* p = Player.get();
    if (!p) return;
    startPosition = p->position();
    startRotation = p->eulerAngles();
    startScale = p->localScale();
    if (CurrentNode < 0 || CurrentNode >= int(PathNode.size()) || !PathNode[size_t(CurrentNode)]) return;
    const GameObject& n = *PathNode[size_t(CurrentNode)];
    CurrentPositionHolder = n.position();
    CurrentRotationHolder = n.eulerAngles();
    CurrentScaleHolder = n.localScale();
}

void PathFollower::fixedUpdate() {
    GameObject* p = Player.get();
    if (!p || PathNode.empty()) return;
    // Timer is the share of the leg done, so MoveSpeed counts legs per second: 0.5 takes two
    // seconds however far the node is.
    Timer += Time::fixedDeltaTime() * MoveSpeed;
    if (near(p->position(), CurrentPositionHolder) && near(p->eulerAngles(), CurrentRotationHolder) &&
        near(p->localScale(), CurrentScaleHolder)) {
        CurrentNode = (CurrentNode + 1) % int(PathNode.size());
        CheckNode();
        return;
    }
    const float k = std::clamp(Timer, 0.0f, 1.0f);
    p->setPosition(startPosition + (CurrentPositionHolder - startPosition) * k);
    p->setEulerAngles(startRotation + (CurrentRotationHolder - startRotation) * k);
    p->setLocalScale(startScale + (CurrentScaleHolder - startScale) * k);
}

// ---- ObjectOscillator --------------------------------------------------------

void ObjectOscillator::start() {
    rot = Vec3(0);
    alpha = 0;
}

void ObjectOscillator::fixedUpdate() {
    // The sine is summed up, not used as the angle itself, so the swing is far wider than the
    // amplitude: with amplitude 1 and alphaStep 0.01 the angle climbs to about 200 degrees and
    // returns.
    rot += Vec3(AmplitudeX, AmplitudeY, AmplitudeZ) * std::sin(alpha);
    gameObject().setLocalEulerAngles(rot);
    alpha += alphaStep;
    if (alpha > 6.28f) alpha = 0;
}

// ---- OscillatingCubes --------------------------------------------------------

void OscillatingCubes::start() { defaultPos = gameObject().localPosition(); }

void OscillatingCubes::fixedUpdate() {
    const float len = glm::length(defaultPos);
    // Points from the parent's origin through the resting place. The offset along it runs from 0
    // to 4, so the cube only moves outward; one resting at the origin has no direction and stays
    // put.
    direction = len > 0 ? defaultPos / len : Vec3(0);
    alpha += alphaStep;
    gameObject().setLocalPosition(defaultPos + direction * (std::sin(alpha) + 1) * 2.0f);
}

// ---- ObjectGenerator ---------------------------------------------------------

void ObjectGenerator::start() {
    random_.reseed(genCenter, 23);
    startTime = Time::time();
    retime_ = true;
}

void ObjectGenerator::restart() {
    // Out of the world at once, not at the end of the frame: the attempt starts without them.
    for (auto& ref : made_)
        if (GameObject* o = ref.get()) {
            o->setActive(false);
            scene().destroy(o);
        }
    made_.clear();
    numObjects = 0;
    // The same seed as in start(), so each attempt gets the same points in the same order.
    random_.reseed(genCenter, 23);
    startTime = Time::time();
    retime_ = true;
}

void ObjectGenerator::fixedUpdate() {
    const double now = Time::time();
    // Counts the first wait from the first physics step after a start or restart, not from the
    // moment of the call.
    if (retime_) startTime = now, retime_ = false;
    // genQuantity limits the copies made since the last restart, not those still present. A
    // genFrequency of 0.5 with steps of 0.02 s gives the first copy after 0.52 s.
    if (!ElementTime::after(now, startTime, genFrequency) || numObjects >= genQuantity) return;
    GameObject* copy = scene().instantiate(myObject);
    if (!copy) {
        numObjects = genQuantity;  // a missing template makes nothing, once
        return;
    }
    // Drawn in three statements on purpose: as arguments of one call their order would be up to
    // the compiler, and the points could differ between builds.
    const float x = random_.uniform(-genRadius, genRadius);
    const float y = random_.uniform(-genRadius, genRadius);
    const float z = random_.uniform(-genRadius, genRadius);
    copy->setPosition(genCenter + Vec3(x, y, z));
    if (auto* fall = copy->getComponent<DelayedFall>()) {
        fall->randomDelayMin = 0.01f;
        fall->active = true;
        fall->randomDelay = true;
        fall->randomDelayMax = genFrequency;
        // Read after setPosition(), so it is the drawn point.
        fall->startPos = copy->position();
        startTime = now;
    }
    made_.emplace_back(copy);
    numObjects += 1;
}

// ---- RobotSphereScript -------------------------------------------------------

void RobotSphereScript::aim() {
    const Vec3 d = targetPos - currentPosition;
    const float len = glm::length(d);
    // A fixed 1/30 unit per step, whatever the length of the leg. It must stay well below the
    // arrival distance of 0.1, or the walker could step past its target.
    delta = len > 0 ? d / len / 30.0f : Vec3(0);
}

void RobotSphereScript::start() {
    index = 0;
    if (positions.size() < 2) {
        active = false;  // a loop needs two points
        return;
    }
    currentPosition = positions[0];
    gameObject().setPosition(currentPosition);
    targetPos = positions[1];
    aim();
}

void RobotSphereScript::fixedUpdate() {
    if (active && positions.size() >= 2) {
        currentPosition += delta;
        gameObject().setPosition(currentPosition);
        if (glm::distance(currentPosition, targetPos) < 0.1f) {
            // Snapping to the point keeps small errors from adding up round after round.
            currentPosition = targetPos;
            gameObject().setPosition(currentPosition);
            const size_t n = positions.size();
            // index is the point last left, so index + 1 has just been reached and index + 2 comes
            // next. With four points and index 3, point 0 was reached and point 1 follows.
            const size_t next = (size_t(index) + 2) % n;
            targetPos = positions[next];
            aim();
            index = int((size_t(index) + 1) % n);
        }
    }
    // Stands outside the test of active, so it also runs for a walker that does not move.
    if (myAnimator && Input::getKey('a')) {
        myAnimator->play("anim_Walk_Loop");
        myAnimator->setSpeed(0.5f);
    }
}
