// One fixed step, as named phases: write the scene in, integrate one substep
// at a time, put calm bodies to rest, read the bodies out, collect the pairs
// touching, sweep triggers, diff against the last step for the events.
#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace physics_detail {
extern PhysicsWorld::Impl* gStepping;
}

void PhysicsWorld::step(double dt) {
    if (!simulated_ || !(dt > 0)) return;
    Impl& im = *impl_;
    im.syncStructure(gravity_);
    im.syncTransformsIn(dt, gravity_);
    im.prepareBodies(dt);
    im.integrate(dt, settings_);
    im.restBodies();
    im.readBodiesOut();
    im.collectContacts();
    im.sweepTriggers();
    im.findInsideMeshTriggers();
    im.diffEvents();
}

// Forces set while a body was out of the world, the game's drag rule, and the
// velocities the step starts from (the ones a hit reports).
void PhysicsWorld::Impl::prepareBodies(double dt) {
    for (auto& b : bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject()) continue;
        RigidBody& rb = *b.rb;
        if (rb.pendingForce_ != Vec3(0)) {
            b.body->applyCentralForce(bt(rb.pendingForce_));
            rb.pendingForce_ = Vec3(0);
        }
        if (rb.drag() > 0)
            b.body->setLinearVelocity(b.body->getLinearVelocity() *
                                      btScalar(std::max(0.0, 1.0 - rb.drag() * dt)));
        if (rb.angularDrag() > 0)
            b.body->setAngularVelocity(b.body->getAngularVelocity() *
                                       btScalar(std::max(0.0, 1.0 - rb.angularDrag() * dt)));
        b.prevPosition = vec(b.body->getWorldTransform().getOrigin());
        b.startVelocity = b.body->getLinearVelocity();
        b.stepVelocity = vec(b.body->getLinearVelocity() - b.carry);
    }
}

// Bullet is stepped one substep at a time with exactly the substep's length.
void PhysicsWorld::Impl::integrate(double dt, const Settings& settings) {
    // A continuous-collision body moves at most a quarter of its radius per
    // substep: it cannot pass through anything, however thin, and it can spin
    // as fast as it rolls.
    int sub = std::max(1, settings.substeps);
    for (const auto& b : bodies) {
        if (!b.rb || !b.body || b.boundRadius <= 0 || b.body->isKinematicObject()) continue;
        const double travel = double(b.body->getLinearVelocity().length()) * dt;
        sub = std::max(sub, int(std::ceil(travel / (0.25 * double(b.boundRadius)))));
    }
    sub = std::min(sub, settings.maxSubsteps);
    world.getSolverInfo().m_restitutionVelocityThreshold = settings.bounceThreshold;
    const btScalar h = btScalar(dt / sub);

    // Kinematic speeds: each mover's over the whole step, the others' zero.
    for (btRigidBody* body : world.moved) {
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
    world.moved.clear();
    for (const Mover& m : movers) {
        btVector3 lin, ang;
        btTransformUtil::calculateVelocity(m.from, m.to, btScalar(dt), lin, ang);
        m.body->setLinearVelocity(lin);
        m.body->setAngularVelocity(ang);
        world.moved.push_back(m.body);
    }

    // Each mover's turn as quaternions, worked out once for all the substeps.
    turns.clear();
    for (const Mover& m : movers) turns.push_back({m.from.getRotation(), m.to.getRotation()});

    world.applyGravity();
    gStepping = this;
    for (int i = 0; i < sub; ++i) {
        // Movers go their way evenly over the substeps, each substep's contacts
        // found where it starts, so what rides on them keeps pace.
        const btScalar a = btScalar(i) / btScalar(sub);
        for (size_t k = 0; k < movers.size(); ++k) {
            const Mover& m = movers[k];
            btTransform t;
            t.setOrigin(m.from.getOrigin().lerp(m.to.getOrigin(), a));
            t.setRotation(turns[k].first.slerp(turns[k].second, a));
            m.body->setWorldTransform(t);
        }
        // A rolling sphere carries old contact points round with its spin, down
        // into the floor, where the solver pushes back and the marble hops.
        // Spheres get fresh contacts every substep instead.
        for (int k = 0; k < dispatcher.getNumManifolds(); ++k) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(k);
            const bool sphere0 = m->getBody0()->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
            const bool sphere1 = m->getBody1()->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
            if (sphere0 != sphere1) m->clearManifold();
        }
        ++substeps;
        world.substep(h);
    }
    gStepping = nullptr;
    world.clearForces();
    for (const Mover& m : movers) {
        if (m.motion) m.motion->setWorldTransform(m.to);
        m.body->setWorldTransform(m.to);
        m.body->setInterpolationWorldTransform(m.to);
    }
}

// A body calm for a second sleeps; a sleeping one is held where it lay unless
// the step moved it (a push, a force, the ground gone).
void PhysicsWorld::Impl::restBodies() {
    for (auto& b : bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject()) continue;
        const float threshold = b.rb->sleepThreshold();
        if (threshold <= 0) {
            b.asleep = false;
            b.calmSteps = 0;
            continue;
        }
        // The centre's speed and the rim's speed about it, whichever is more.
        const btScalar speed =
            std::max(b.body->getLinearVelocity().length(),
                     b.body->getAngularVelocity().length() * std::max(b.reach, btScalar(1e-3)));
        // The speed the steps themselves gave it while calm (the game's own
        // changes between steps are not counted): a slope's pull adds up, the
        // jitter of a resting contact does not. Asleep, it is counted over
        // about the last second, so a body sleeps, and stays asleep, only
        // where its surface could not bring it to the threshold within the
        // second it takes to fall asleep.
        const btVector3 gained = b.body->getLinearVelocity() - b.startVelocity;
        if (b.asleep)
            b.pull = b.pull * btScalar(1.0 - 1.0 / kStepsToSleep) + gained;
        else if (b.calmSteps == 0)
            b.pull = gained;
        else
            b.pull += gained;
        if (std::max(speed, b.pull.length()) >= threshold) {
            b.asleep = false;
            b.calmSteps = 0;
            continue;
        }
        if (!b.asleep && ++b.calmSteps >= kStepsToSleep) {
            b.asleep = true;
            b.restPose = b.body->getWorldTransform();
        }
        if (b.asleep) {
            b.body->setWorldTransform(b.restPose);
            b.body->setInterpolationWorldTransform(b.restPose);
            b.body->setLinearVelocity(btVector3(0, 0, 0));
            b.body->setAngularVelocity(btVector3(0, 0, 0));
            world.updateSingleAabb(b.body.get());
        }
    }
}

// Pairs touching after this step, from Bullet's contact manifolds.
void PhysicsWorld::Impl::collectContacts() {
    triggersNow.clear();
    collisionsNow.clear();
    auto velocityOf = [&](const btCollisionObject* o) {
        if (o->getUserIndex() == kRoleBody) {
            const BodyState& b = bodies[size_t(o->getUserIndex2())];
            if (b.body && !b.body->isKinematicObject()) return b.stepVelocity;
        }
        const btRigidBody* r = btRigidBody::upcast(o);
        return r ? vec(r->getLinearVelocity()) : Vec3(0);
    };
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trig =
            (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        int deepest = -1;
        float depth = trig ? 0.0f : 0.01f;
        for (int k = 0; k < n; ++k) {
            const float dist = m->getContactPoint(k).getDistance();
            if (dist < depth) {
                depth = dist;
                deepest = k;
            }
        }
        if (deepest < 0) continue;
        const btManifoldPoint& pt = m->getContactPoint(deepest);
        Collider* c0 = colliderOfObject(o0, pt.m_index0);
        Collider* c1 = colliderOfObject(o1, pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (trig) {
            Collider* t = c0->isTrigger() ? c0 : c1;
            Collider* other = t == c0 ? c1 : c0;
            triggersNow[{t->colliderId(), other->colliderId()}] = {t, other};
            continue;
        }
        const bool swap = c0->colliderId() > c1->colliderId();
        Collider* a = swap ? c1 : c0;
        Collider* b = swap ? c0 : c1;
        CollisionPair p{a, b, {}, {}, {}};
        const Vec3 v0 = velocityOf(o0), v1 = velocityOf(o1);
        p.relativeVelocity = swap ? v1 - v0 : v0 - v1;
        const btRigidBody* r0 = btRigidBody::upcast(o0);
        const btRigidBody* r1 = btRigidBody::upcast(o1);
        const Vec3 now0 = r0 ? vec(r0->getLinearVelocity()) : Vec3(0),
                   now1 = r1 ? vec(r1->getLinearVelocity()) : Vec3(0);
        p.velocityAfter = swap ? now1 - now0 : now0 - now1;
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& q = m->getContactPoint(k);
            if (q.getDistance() > 0.01f) continue;
            // Bullet's normal points from body1 toward body0.
            const Vec3 nrm = swap ? -vec(q.m_normalWorldOnB) : vec(q.m_normalWorldOnB);
            p.contactsOnA.push_back(
                {vec(swap ? q.getPositionWorldOnB() : q.getPositionWorldOnA()), nrm, q.getDistance()});
        }
        auto [it, added] = collisionsNow.emplace(PairKey{a->colliderId(), b->colliderId()}, p);
        if (!added)  // several manifolds (children of one body): one pair with every point
            it->second.contactsOnA.insert(it->second.contactsOnA.end(), p.contactsOnA.begin(),
                                          p.contactsOnA.end());
    }
}

namespace {

// Collects every object a swept shape touches on its way.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    bool wantTriggers;  // triggers (a body's sweep) or bodies (a trigger's sweep)
    std::vector<const btCollisionObject*> hits;
    SweepCollector(const btCollisionObject* s, bool triggers) : self(s), wantTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        if (!Physics::layersCollide(std::max(0, o->getUserIndex3()), std::max(0, self->getUserIndex3())))
            return false;
        const bool sensor = o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (wantTriggers) return sensor;
        return !sensor && o->getUserIndex() == kRoleBody && !o->isStaticOrKinematicObject();
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (std::find(hits.begin(), hits.end(), r.m_hitCollisionObject) == hits.end())
            hits.push_back(r.m_hitCollisionObject);
        return m_closestHitFraction;  // keep looking: everything along the path counts
    }
};

}  // namespace

// Between two steps a fast sphere may cross a thin trigger, and a fast trigger
// may pass a body; both paths are swept.
void PhysicsWorld::Impl::sweepTriggers() {
    for (auto& b : bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject() || b.sweepRadius <= 0 || b.colliders.empty())
            continue;
        const Vec3 now = vec(b.body->getWorldTransform().getOrigin());
        if (glm::length(now - b.prevPosition) < b.sweepRadius) continue;
        btSphereShape probe(b.sweepRadius);
        SweepCollector cb(b.body.get(), true);
        btTransform from = b.body->getWorldTransform(), to = from;
        from.setOrigin(bt(b.prevPosition));
        world.convexSweepTest(&probe, from, to, cb);
        Collider* self = colliders[size_t(b.colliders.front())].c;
        for (const btCollisionObject* hit : cb.hits) {
            Collider* t = colliderOfObject(hit, -1);
            if (t && t->isTrigger())
                triggersNow.try_emplace({t->colliderId(), self->colliderId()}, TriggerPair{t, self});
        }
    }
    for (const Mover& m : movers) {
        if (!m.trigger || !m.body->getCollisionShape()->isConvex()) continue;
        if ((m.to.getOrigin() - m.from.getOrigin()).length2() < 1e-12f &&
            m.to.getRotation().dot(m.from.getRotation()) > 1 - 1e-9f)
            continue;
        SweepCollector cb(m.body, false);
        world.convexSweepTest(static_cast<const btConvexShape*>(m.body->getCollisionShape()), m.from, m.to,
                              cb);
        Collider* t = colliderOfObject(m.body, -1);
        if (!t) continue;
        for (const btCollisionObject* hit : cb.hits) {
            Collider* other = colliderOfObject(hit, -1);
            if (other && other != t)
                triggersNow.try_emplace({t->colliderId(), other->colliderId()}, TriggerPair{t, other});
        }
    }
}

// A body wholly inside a closed mesh trigger touches none of its triangles:
// count the crossings of rays from its centre (odd: inside).
void PhysicsWorld::Impl::findInsideMeshTriggers() {
    for (const SoloState& s : solos) {
        if (!s.body || !(s.body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
        if (s.body->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
        Collider* t = colliders[size_t(s.collider)].c;
        btVector3 tMin, tMax;
        s.body->getAabb(tMin, tMax);
        const btScalar reach = (tMax - tMin).length() * 2 + 1;
        for (const BodyState& b : bodies) {
            if (!b.rb || !b.body || b.body->isKinematicObject() || b.colliders.empty()) continue;
            if (!Physics::layersCollide(std::max(0, s.body->getUserIndex3()),
                                        std::max(0, b.body->getUserIndex3())))
                continue;
            Collider* other = colliders[size_t(b.colliders.front())].c;
            if (triggersNow.count({t->colliderId(), other->colliderId()})) continue;
            const btVector3 c = b.body->getWorldTransform().getOrigin();
            if (c.x() < tMin.x() || c.y() < tMin.y() || c.z() < tMin.z() || c.x() > tMax.x() ||
                c.y() > tMax.y() || c.z() > tMax.z())
                continue;
            // Three rays in unrelated directions vote, so one that runs
            // through an edge or a corner (and counts a face twice) is outvoted.
            static const btVector3 kDirections[3] = {btVector3(0.2673f, 0.8018f, 0.5345f),
                                                     btVector3(-0.7071f, 0.1f, 0.7f).normalized(),
                                                     btVector3(0.577f, -0.61f, -0.543f).normalized()};
            int odd = 0;
            for (const btVector3& d : kDirections) {
                const btVector3 to = c + d * reach;
                btCollisionWorld::AllHitsRayResultCallback cb(c, to);
                btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), c),
                                                btTransform(btQuaternion::getIdentity(), to), s.body.get(),
                                                s.body->getCollisionShape(), s.body->getWorldTransform(), cb);
                std::vector<btScalar> f(size_t(cb.m_hitFractions.size()));
                for (int i = 0; i < cb.m_hitFractions.size(); ++i) f[size_t(i)] = cb.m_hitFractions[i];
                std::sort(f.begin(), f.end());
                int crossings = 0;
                for (size_t i = 0; i < f.size(); ++i)
                    if (i == 0 || f[i] - f[i - 1] > 1e-5f) ++crossings;
                odd += crossings % 2;
            }
            if (odd >= 2)
                triggersNow.try_emplace({t->colliderId(), other->colliderId()}, TriggerPair{t, other});
        }
    }
}

// Enter, stay and exit against the previous step. The pairs that ended are
// kept until their exits are sent.
void PhysicsWorld::Impl::diffEvents() {
    events.clear();
    exitedTriggers.clear();
    exitedCollisions.clear();
    for (const auto& [k, p] : triggersNow)
        events.push_back({triggersPrev.count(k) ? Event::TriggerStay : Event::TriggerEnter, k});
    for (const auto& [k, p] : triggersPrev)
        if (!triggersNow.count(k)) {
            events.push_back({Event::TriggerExit, k});
            exitedTriggers.emplace(k, p);
        }
    for (const auto& [k, p] : collisionsNow)
        events.push_back({collisionsPrev.count(k) ? Event::CollisionStay : Event::CollisionEnter, k});
    for (const auto& [k, p] : collisionsPrev)
        if (!collisionsNow.count(k)) {
            events.push_back({Event::CollisionExit, k});
            exitedCollisions.emplace(k, p);
        }
    triggersPrev = triggersNow;
    collisionsPrev = collisionsNow;
}
