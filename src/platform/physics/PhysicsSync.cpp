// Poses between the scene's objects and Bullet: moved objects in before a
// step (kinematic movers with their speed, teleports without), simulated
// bodies out after it.
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

void PhysicsWorld::Impl::syncTransformsIn(double dt, Vec3 gravity) {
    if (dt > 0) movers.clear();
    for (int slot = 0; slot < int(solos.size()); ++slot) {
        SoloState& s = solos[size_t(slot)];
        if (!s.body) continue;
        const Collider& c = *colliders[size_t(s.collider)].c;
        const GameObject& o = c.gameObject();
        if (o.transformVersion() == s.version) continue;
        if (glm::any(glm::epsilonNotEqual(o.lossyScale(), s.scale, 1e-6f))) {
            buildSolo(slot);
            continue;
        }
        if (dt > 0) s.version = o.transformVersion();  // a query leaves the move to the step
        moveKinematic(*s.body, *s.motion, colliderPose(c), dt, c.isTrigger());
    }
    for (int slot = 0; slot < int(bodies.size()); ++slot) {
        BodyState& b = bodies[size_t(slot)];
        if (!b.rb || !b.body) continue;
        const GameObject& o = b.rb->gameObject();
        bool rebuild = glm::any(glm::epsilonNotEqual(o.lossyScale(), b.scale, 1e-6f));
        // A collider on a child that moved relative to the body reshapes it.
        for (int cslot : b.colliders) {
            const GameObject& co = colliders[size_t(cslot)].c->gameObject();
            if (&co != &o && co.transformVersion() != colliders[size_t(cslot)].version) {
                colliders[size_t(cslot)].version = co.transformVersion();
                rebuild = true;
            }
        }
        if (rebuild) {
            buildBody(slot, gravity);
            continue;
        }
        if (o.transformVersion() == b.version) continue;
        const bool carried = !b.body->isKinematicObject() && o.localTransformVersion() == b.localVersion;
        if (carried && dt <= 0) continue;  // queries between steps leave riders to the step
        const btTransform pose = bt(o.position(), o.rotation());
        if (b.body->isKinematicObject()) {
            // A query between steps shows the new pose; the step still moves it
            // from where the last step left it, with its speed.
            if (dt > 0) b.version = o.transformVersion();
            const btTransform before = b.body->getInterpolationWorldTransform();
            b.body->setWorldTransform(pose);
            if (dt > 0 && !markTeleport(*b.body, dt))
                movers.push_back({b.body.get(), nullptr, before, pose, false});
            world.updateSingleAabb(b.body.get());
            continue;
        }
        b.version = o.transformVersion();
        b.asleep = false;
        b.calmSteps = 0;
        if (carried) {
            // Carried by a moving parent: lend the body the parent's motion as
            // velocity for this step, so what it rides on does not shove it.
            const btVector3 own = b.body->getLinearVelocity() - b.carry;
            b.carry = (pose.getOrigin() - b.body->getWorldTransform().getOrigin()) / btScalar(dt);
            b.body->setLinearVelocity(own + b.carry);
            btTransform t = b.body->getWorldTransform();
            t.setRotation(pose.getRotation());
            b.body->setWorldTransform(t);
            b.body->activate(true);
        } else {
            b.localVersion = o.localTransformVersion();
            b.carry = btVector3(0, 0, 0);
            b.body->setWorldTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
        }
        world.updateSingleAabb(b.body.get());
    }
}

void PhysicsWorld::Impl::moveKinematic(btRigidBody& body, btDefaultMotionState& motion,
                                       const btTransform& pose, double dt, bool trigger) {
    // Bullet leaves the pose of the last step in the interpolation transform.
    const btTransform before = body.getInterpolationWorldTransform();
    motion.setWorldTransform(pose);
    body.setWorldTransform(pose);
    if (dt > 0 && !markTeleport(body, dt)) movers.push_back({&body, &motion, before, pose, trigger});
    world.updateSingleAabb(&body);
}

bool PhysicsWorld::Impl::markTeleport(btRigidBody& body, double dt) {
    const btTransform& before = body.getInterpolationWorldTransform();
    if ((body.getWorldTransform().getOrigin() - before.getOrigin()).length() <= 200.0 * dt) return false;
    body.setInterpolationWorldTransform(body.getWorldTransform());
    return true;
}

void PhysicsWorld::Impl::readBodiesOut() {
    for (auto& b : bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject()) continue;
        btVector3 w = b.body->getAngularVelocity();
        const float maxW = b.rb->maxAngularVelocity();
        if (w.length() > maxW) b.body->setAngularVelocity(w * (maxW / w.length()));
        if (!b.carry.isZero()) {
            b.body->setLinearVelocity(b.body->getLinearVelocity() - b.carry);
            b.carry = btVector3(0, 0, 0);
        }
        const btTransform& t = b.body->getWorldTransform();
        GameObject& o = b.rb->gameObject();
        o.setPose(vec(t.getOrigin()), quat(t.getRotation()));
        b.version = o.transformVersion();
        b.localVersion = o.localTransformVersion();
        // Colliders on children moved with it; they are not moved relative to it.
        for (int cslot : b.colliders)
            colliders[size_t(cslot)].version = colliders[size_t(cslot)].c->gameObject().transformVersion();
    }
}
