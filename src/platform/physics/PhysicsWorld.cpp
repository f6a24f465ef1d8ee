// The world's face to the scene and to the components: colliders and bodies
// coming and going, body state, rest, the preview mode.
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

// The lookup comes first so that repeated calls share one world. Only when the scene has none is
// one made and handed over to it.
PhysicsWorld& PhysicsWorld::of(Scene& scene) {
    if (auto* w = scene.findSystem<PhysicsWorld>()) return *w;
    return scene.addSystem(std::make_unique<PhysicsWorld>(scene));
}

// On a scene without a world this makes one just to hold the flag, so that colliders added later
// already find it set.
void PhysicsWorld::setSimulated(Scene& scene, bool on) { of(scene).setSimulatedNow(on); }

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    installCallbacks();
}

PhysicsWorld::~PhysicsWorld() = default;

// Both lists are gathered before anything changes, and only from components that are active and
// enabled. Calling it with the current state does nothing.
void PhysicsWorld::setSimulatedNow(bool on) {
    if (on == simulated_) return;
    std::vector<Collider*> liveColliders;
    std::vector<RigidBody*> liveBodies;
    for (GameObject* o : scene_.allObjects(true)) {
        for (Collider* c : o->getComponents<Collider>())
            if (c->isActiveAndEnabled()) liveColliders.push_back(c);
        for (RigidBody* rb : o->getComponents<RigidBody>())
            if (rb->isActiveAndEnabled()) liveBodies.push_back(rb);
    }
    // The pair and event lists are emptied before the removals, since removeCollider also ends the
    // pairs of the collider it takes out.
    if (!on) {
        // Quietly: a preview sends no events.
        impl_->events.clear();
        impl_->triggersPrev.clear();
        impl_->triggersNow.clear();
        impl_->collisionsPrev.clear();
        impl_->collisionsNow.clear();
        impl_->exitedTriggers.clear();
        impl_->exitedCollisions.clear();
        for (RigidBody* rb : liveBodies) removeBody(*rb);
        for (Collider* c : liveColliders) {
            // removeCollider marks a merged collider as evicted, which is meant for pieces that
            // switch themselves. Leaving the simulation is no such switch, so the earlier value is
            // put back.
            const bool evicted = c->evicted_;
            removeCollider(*c);
            c->evicted_ = evicted;
        }
        simulated_ = false;
        return;
    }
    // The flag must be set before the loops, because addCollider and addBody return early while it
    // is false. A collider that the walk started by addBody meets again is not added twice: its
    // slot is already set.
    simulated_ = true;
    for (Collider* c : liveColliders) addCollider(*c);
    for (RigidBody* rb : liveBodies) addBody(*rb);
}

// Each body in use is marked flagsDirty as well, the lighter mark that bodyFlagsChanged uses, so a
// change of gravity does not ask for new Bullet bodies.
void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(bt(g));
    for (auto& b : impl_->bodies)
        if (b.rb) b.flagsDirty = true;
}

// Counts by walking the slots. Freed slots hold an empty state and add nothing, and a body that is
// registered but not yet in the Bullet world is left out too.
PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    for (const auto& b : impl_->bodies) {
        s.bodies += b.rb && b.inWorld;
        s.sleepingBodies += b.rb && b.inWorld && b.asleep;
    }
    for (const auto& so : impl_->solos) s.soloColliders += so.body != nullptr;
    for (const auto& c : impl_->colliders) s.mergedColliders += c.c && c.mode == Impl::Mode::Merged;
    s.mergedTriangles = int(impl_->merged.triangleOwner.size());
    s.mergedRebuilds = impl_->merged.rebuilds;
    return s;
}

namespace {
// Looks at the object itself and then at each parent up to the root, so one NoPhysics high in the
// tree keeps everything below it out.
bool dataOnly(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        if (g->getComponent<NoPhysics>()) return true;
    return false;
}
}  // namespace

// Only registers the collider: it gets a slot and structureDirty is raised, but no shape is made
// here. A slot_ of -1 means not registered, which makes a second call harmless.
void PhysicsWorld::addCollider(Collider& c) {
    if (c.slot_ >= 0 || !simulated_ || dataOnly(c.gameObject())) return;
    const int slot = Impl::allocSlot(impl_->colliders, impl_->freeColliders);
    impl_->colliders[size_t(slot)] = Impl::ColliderState{};
    impl_->colliders[size_t(slot)].c = &c;
    c.slot_ = slot;
    impl_->structureDirty = true;
}

// The order matters: the mode is read and unassign runs while the slot still describes the
// collider. Only then is the state reset and the index put on the free list for another collider.
void PhysicsWorld::removeCollider(Collider& c) {
    if (c.slot_ < 0) return;
    Impl& im = *impl_;
    const int slot = c.slot_;
    // A piece that switches its collider would rebuild the merged mesh each time.
    if (im.colliders[size_t(slot)].mode == Impl::Mode::Merged) c.evicted_ = true;
    im.unassign(slot);
    im.colliders[size_t(slot)] = Impl::ColliderState{};
    im.freeColliders.push_back(slot);
    c.slot_ = -1;
    im.structureDirty = true;
    im.endPairsOf(c);
}

// The collider keeps its slot, so indices held elsewhere stay valid. Unlike a removal, this does
// not mark it as evicted.
void PhysicsWorld::colliderChanged(Collider& c) {
    if (c.slot_ < 0) return;
    Impl::ColliderState& cs = impl_->colliders[size_t(c.slot_)];
    // Rebuild whatever holds it.
    impl_->unassign(c.slot_);
    cs.dirty = true;
    impl_->structureDirty = true;
}

void PhysicsWorld::addBody(RigidBody& rb) {
    if (rb.slot_ >= 0 || !simulated_ || dataOnly(rb.gameObject())) return;
    const int slot = Impl::allocSlot(impl_->bodies, impl_->freeBodies);
    impl_->bodies[size_t(slot)] = Impl::BodyState{};
    impl_->bodies[size_t(slot)].rb = &rb;
    // Must be set before hierarchyChanged, whose walk takes an enabled body without a slot for one
    // still to be added.
    rb.slot_ = slot;
    hierarchyChanged(rb.gameObject());
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    Impl& im = *impl_;
    Impl::BodyState& b = im.bodies[size_t(rb.slot_)];
    if (b.body) {
        // A dynamic body's motion is kept for when it comes back; a kinematic
        // one keeps what the game set.
        if (!b.body->isStaticOrKinematicObject() && !rb.isKinematic()) {
            // The speed lent by a moving parent is taken off before saving. A body at 5 along x
            // with a carry of 3 keeps 2, its own motion.
            rb.velocity_ = vec(b.body->getLinearVelocity() - b.carry);
            rb.angularVelocity_ = vec(b.body->getAngularVelocity());
        }
        // Bullet holds a plain pointer to the body, so it must leave the world before the state
        // that owns it is reset below.
        if (b.inWorld) im.world.removeRigidBody(b.body.get());
    }
    // The body's colliders stay registered but lose their owner. Marked dirty, with structureDirty
    // raised below, they can be assigned anew.
    for (int cslot : b.colliders) {
        im.colliders[size_t(cslot)].mode = Impl::Mode::None;
        im.colliders[size_t(cslot)].owner = -1;
        im.colliders[size_t(cslot)].dirty = true;
    }
    rb.gameObject().setKeepsShape(false);
    const int slot = rb.slot_;
    im.bodies[size_t(slot)] = Impl::BodyState{};
    im.freeBodies.push_back(slot);
    rb.slot_ = -1;
    im.structureDirty = true;
    // Anything that rested on the removed body may have lost its support.
    im.wakeAll();
}

void PhysicsWorld::bodyChanged(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    // Kinematic, mass and response changes need a new Bullet body; it keeps the
    // motion and the forces of the old one.
    impl_->bodies[size_t(rb.slot_)].shapeDirty = true;
}

void PhysicsWorld::bodyFlagsChanged(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    impl_->bodies[size_t(rb.slot_)].flagsDirty = true;
}

// Walks the subtree with a stack of its own. On each object bodies are handled before colliders,
// and components are added, removed or just marked dirty depending on dataOnly and on whether they
// hold a slot.
void PhysicsWorld::hierarchyChanged(GameObject& o) {
    if (!simulated_) return;
    // addBody comes back here for its own object; the walk below is enough once.
    if (inHierarchyChange_) return;
    inHierarchyChange_ = true;
    // Every collider in the subtree may now belong to another body, or sit on
    // another layer; the bodies there are rebuilt.
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // Moved under a NoPhysics object (or out from under one): out of the
        // world (or into it).
        const bool data = dataOnly(*g);
        for (RigidBody* rb : g->getComponents<RigidBody>()) {
            if (data && rb->slot_ >= 0)
                removeBody(*rb);
            else if (!data && rb->slot_ < 0 && rb->isActiveAndEnabled())
                addBody(*rb);
            else if (rb->slot_ >= 0)
                impl_->bodies[size_t(rb->slot_)].shapeDirty = true;
        }
        for (Collider* c : g->getComponents<Collider>()) {
            if (data && c->slot_ >= 0)
                removeCollider(*c);
            else if (!data && c->slot_ < 0 && c->isActiveAndEnabled())
                addCollider(*c);
            // Tested again after the branches above: a collider just removed has no slot left and
            // is skipped, while one just added is marked like the rest.
            if (c->slot_ >= 0) {
                impl_->colliders[size_t(c->slot_)].dirty = true;
                impl_->structureDirty = true;
            }
        }
        for (GameObject* ch : g->children()) stack.push_back(ch);
    }
    inHierarchyChange_ = false;
}

// Until a Bullet body exists, and for kinematic bodies, the value stored on the component is the
// answer.
Vec3 PhysicsWorld::velocity(const RigidBody& rb) const {
    if (rb.slot_ < 0) return rb.velocity_;
    const auto& b = impl_->bodies[size_t(rb.slot_)];
    if (!b.body || rb.isKinematic() || b.body->isStaticOrKinematicObject()) return rb.velocity_;
    return vec(b.body->getLinearVelocity());
}

// The component's copy is written first, so a speed set before the Bullet body exists, or on a
// kinematic body, is not lost.
void PhysicsWorld::setVelocity(RigidBody& rb, Vec3 v) {
    rb.velocity_ = v;
    if (rb.slot_ < 0) return;
    auto& b = impl_->bodies[size_t(rb.slot_)];
    if (!b.body || rb.isKinematic() || b.body->isStaticOrKinematicObject()) return;
    // The carry goes on top because readBodiesOut takes it off after the step. Setting 2 with a
    // carry of 3 gives Bullet 5, and 2 remains if nothing else acts on the body.
    b.body->setLinearVelocity(bt(v) + b.carry);
    b.body->activate(true);
    // Only a speed at or above the threshold ends the recorded rest; a slower one leaves asleep
    // and calmSteps as they are.
    if (glm::length(v) >= rb.sleepThreshold()) b.asleep = false, b.calmSteps = 0;
}

Vec3 PhysicsWorld::angularVelocity(const RigidBody& rb) const {
    if (rb.slot_ < 0) return rb.angularVelocity_;
    const auto& b = impl_->bodies[size_t(rb.slot_)];
    if (!b.body || rb.isKinematic() || b.body->isStaticOrKinematicObject()) return rb.angularVelocity_;
    return vec(b.body->getAngularVelocity());
}

void PhysicsWorld::setAngularVelocity(RigidBody& rb, Vec3 w) {
    rb.angularVelocity_ = w;
    if (rb.slot_ < 0) return;
    auto& b = impl_->bodies[size_t(rb.slot_)];
    if (!b.body || rb.isKinematic() || b.body->isStaticOrKinematicObject()) return;
    b.body->setAngularVelocity(bt(w));
    b.body->activate(true);
    // The threshold is a linear speed, so the spin is multiplied by the body's reach: 2 rad/s at a
    // reach of 0.5 counts as 1. The lower bound keeps a body of no reach from counting as still at
    // any spin.
    if (glm::length(w) * float(std::max(b.reach, btScalar(1e-3))) >= rb.sleepThreshold())
        b.asleep = false, b.calmSteps = 0;
}

void PhysicsWorld::applyForce(RigidBody& rb, Vec3 f, ForceMode mode) {
    auto* b = rb.slot_ >= 0 ? &impl_->bodies[size_t(rb.slot_)] : nullptr;
    // Without a dynamic Bullet body the push is stored on the component. Forces add up in
    // pendingForce_, an acceleration of 3 on mass 2 as 6, while impulses and velocity changes go
    // straight into velocity_. The floor under the mass avoids dividing by zero.
    if (!b || !b->body || b->body->isStaticOrKinematicObject()) {
        if (rb.isKinematic()) return;  // forces do not move a kinematic body
        if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
            rb.pendingForce_ += mode == ForceMode::Force ? f : f * rb.mass();
        else
            rb.velocity_ += mode == ForceMode::Impulse ? f / std::max(1e-6f, rb.mass()) : f;
        return;
    }
    // From here Bullet does the work. Forces act through the centre over the step, while an
    // impulse or velocity change alters the speed at once: an impulse of 6 on mass 2 adds 3.
    btRigidBody* body = b->body.get();
    // A sleeping body is not woken here: if the force moves it, the step does.
    switch (mode) {
        case ForceMode::Force:
            body->applyCentralForce(bt(f));
            break;
        case ForceMode::Acceleration:
            body->applyCentralForce(bt(f * rb.mass()));
            break;
        case ForceMode::Impulse:
            body->applyCentralImpulse(bt(f));
            break;
        case ForceMode::VelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + bt(f));
            break;
    }
    // This is Bullet's own activation; the rest kept in asleep and calmSteps is not touched.
    body->activate(true);
}

void PhysicsWorld::applyTorque(RigidBody& rb, Vec3 t, ForceMode mode) {
    if (rb.slot_ < 0 || !impl_->bodies[size_t(rb.slot_)].body) return;
    btRigidBody* body = impl_->bodies[size_t(rb.slot_)].body.get();
    if (body->isStaticOrKinematicObject()) return;
    switch (mode) {
        case ForceMode::Force:
            body->applyTorque(bt(t));
            break;
        case ForceMode::Acceleration:
            body->applyTorque(bt(t * rb.mass()));
            break;
        case ForceMode::Impulse:
            body->applyTorqueImpulse(bt(t));
            break;
        // Added directly to the spin whatever the body's inertia, whereas the impulse above is
        // scaled by it.
        case ForceMode::VelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + bt(t));
            break;
    }
    body->activate(true);
}

// Clears the recorded rest even when the Bullet body is not built yet, and wakes Bullet's side if
// it is.
void PhysicsWorld::wake(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    auto& b = impl_->bodies[size_t(rb.slot_)];
    b.asleep = false;
    b.calmSteps = 0;
    if (b.body) b.body->activate(true);
}

// Sets the counter to its sleeping value along with the flag so that the two agree, notes the pose
// the body rests in, and stops it. Static and kinematic bodies cannot be put to sleep.
void PhysicsWorld::sleep(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    auto& b = impl_->bodies[size_t(rb.slot_)];
    if (!b.body || b.body->isStaticOrKinematicObject()) return;
    b.asleep = true;
    b.calmSteps = kStepsToSleep;
    b.pull.setZero();
    b.restPose = b.body->getWorldTransform();
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
}

// Reports the rest recorded here, not Bullet's activation state. A body without a slot is never
// asleep.
bool PhysicsWorld::sleeping(const RigidBody& rb) const {
    return rb.slot_ >= 0 && impl_->bodies[size_t(rb.slot_)].asleep;
}
