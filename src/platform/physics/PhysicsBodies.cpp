// Which Bullet object holds each collider (the merged mesh, a solo body of its
// own, or a rigid body's compound), and building those objects.
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Static and kinematic objects never touch each other (as Bullet's own filter
// has it), and the layer matrix decides the rest.
struct LayerFilter : btOverlapFilterCallback {
    // Once a filter callback is set, Bullet asks it in place of its own group and mask test, so
    // the static and kinematic rule has to be repeated here. Bullet's user indices start at -1;
    // the clamp makes an object without a layer count as layer 0.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) return false;
        return Physics::layersCollide(std::max(0, o0->getUserIndex3()), std::max(0, o1->getUserIndex3()));
    }
};
// The pair cache keeps only a raw pointer to it. It holds no state, so one static instance serves
// every world and outlives the objects that use it.
LayerFilter gLayerFilter;

}  // namespace

PhysicsWorld::Impl::Impl() {
    // Static objects never move; moved ones go through updateSingleAabb.
    world.setForceUpdateAllAabbs(false);
    // This is the world's starting gravity. The bodies get theirs from applyFlags, with the value
    // passed to syncStructure.
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet drops the bounce of contacts closing more slowly than this: a hit at 0.8 gets none,
    // one at 1.5 does. Without it resting bodies would jitter.
    world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
    world.getPairCache()->setOverlapFilterCallback(&gLayerFilter);
    // Starting from the current version keeps the first syncStructure from taking the matrix as
    // changed.
    layerVersion = layerMatrixVersion();
}

// The members holding the bodies are declared after the world and so are destroyed before it.
// Everything is taken out here first, or the world would be left with pointers to freed bodies.
PhysicsWorld::Impl::~Impl() {
    // A rigid body can exist without being in the world, hence the extra flag; a solo body is
    // added as soon as it is built.
    for (auto& b : bodies)
        if (b.body && b.inWorld) world.removeRigidBody(b.body.get());
    for (auto& s : solos)
        if (s.body) world.removeRigidBody(s.body.get());
    if (merged.body) world.removeRigidBody(merged.body.get());
}

// The user index tells the role and user index 2 the slot in that role's list. What
// triangleOrChild means depends on the role, and the caller must be ready for null.
Collider* PhysicsWorld::Impl::colliderOfObject(const btCollisionObject* o, int triangleOrChild) const {
    switch (o->getUserIndex()) {
        case kRoleBody: {
            const BodyState& b = bodies[size_t(o->getUserIndex2())];
            if (b.colliders.empty()) return nullptr;
            // With several colliders the index is a compound child: for three colliders, 1 gives
            // the second. With one collider it may be a triangle of its mesh instead, so it is
            // ignored. An index out of range falls back to the first collider.
            if (triangleOrChild >= 0 && triangleOrChild < int(b.colliders.size()) && b.colliders.size() > 1)
                return colliders[size_t(b.colliders[size_t(triangleOrChild)])].c;
            return colliders[size_t(b.colliders.front())].c;
        }
        case kRoleSolo:
            return colliders[size_t(solos[size_t(o->getUserIndex2())].collider)].c;
        case kRoleMerged:
            // The merged mesh has no collider of its own, only an owner per triangle, so without a
            // valid triangle there is no answer.
            if (triangleOrChild >= 0 && triangleOrChild < int(merged.triangleOwner.size()))
                return colliders[size_t(merged.triangleOwner[size_t(triangleOrChild)])].c;
            return nullptr;
    }
    return nullptr;
}

// Falls back to the default material when no collider is found or it has none. The reference
// points into the collider's current material, so don't keep it past a setMaterial call.
const PhysicMaterial& PhysicsWorld::Impl::materialOf(const btCollisionObject* o, int triangleOrChild) const {
    const Collider* c = colliderOfObject(o, triangleOrChild);
    return c && c->material() ? *c->material() : kDefaultMaterial;
}

// The search starts at the object itself and goes up, so the nearest live body wins. A disabled
// body is passed over, and its colliders then count for the next live one above.
RigidBody* PhysicsWorld::Impl::liveBodyFor(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        if (RigidBody* rb =
                g->findComponent<RigidBody>([](const RigidBody& b) { return b.isActiveAndEnabled(); }))
            return rb;
    return nullptr;
}

// Asks the object and all its ancestors, since a moving parent carries its children along. Whether
// the component is enabled isn't asked, so a mover that is switched off still keeps the collider
// out of the merged mesh.
bool PhysicsWorld::Impl::movedByComponent(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        for (const auto& comp : g->components())
            if (comp->movesObject()) return true;
    return false;
}

// ---- solo colliders ----------------------------------------------------------

void PhysicsWorld::Impl::buildSolo(int soloSlot) {
    SoloState& s = solos[size_t(soloSlot)];
    ColliderState& cs = colliders[size_t(s.collider)];
    Collider& c = *cs.c;
    // Works on a fresh slot and on a used one. Bullet holds raw pointers to the body and its
    // shapes, so the body leaves the world first, then is freed, and only then are its shapes.
    if (s.body) world.removeRigidBody(s.body.get());
    s.body.reset();
    s.shapes.clear();
    const GameObject& o = c.gameObject();
    s.scale = o.lossyScale();
    s.version = o.transformVersion();
    btCollisionShape* shape = makeShape(c, s.scale, s.shapes, true);
    // A collider without a shape keeps its slot but has no body, which is why other code tests
    // s.body.
    if (!shape) return;
    const btTransform pose = colliderPose(c);
    s.motion = std::make_unique<btDefaultMotionState>(pose);
    // Zero mass makes the body immovable for the solver. With the kinematic flag below, Bullet
    // reads its pose from the motion state each step.
    btRigidBody::btRigidBodyConstructionInfo ci(0, s.motion.get(), shape);
    s.body = std::make_unique<btRigidBody>(ci);
    int flags = s.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // A trigger's contacts are still found and can be reported, but they push nothing.
    if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.body->setCollisionFlags(flags);
    s.body->setActivationState(DISABLE_DEACTIVATION);
    s.body->setUserIndex(kRoleSolo);
    s.body->setUserIndex2(soloSlot);
    s.body->setUserIndex3(o.layer());
    s.body->setUserPointer(&c);
    // Added last, because the layer filter may run during insertion and reads the collision flags
    // and the layer set above.
    world.addRigidBody(s.body.get());
}

void PhysicsWorld::Impl::freeSolo(int soloSlot) {
    SoloState& s = solos[size_t(soloSlot)];
    if (s.body) world.removeRigidBody(s.body.get());
    // The emptied slot stays in the vector so that other slots keep their indices; allocSlot hands
    // it out again.
    s = SoloState{};
    freeSolos.push_back(soloSlot);
}

// ---- rigid bodies ------------------------------------------------------------

void PhysicsWorld::Impl::buildBody(int slot, Vec3 gravity) {
    BodyState& b = bodies[size_t(slot)];
    RigidBody& rb = *b.rb;
    // What the body was doing carries over: its motion while it stays dynamic,
    // else what the game set while it was kinematic or out; forces of this step too.
    Vec3 keepV = rb.velocity_, keepW = rb.angularVelocity_;
    btVector3 keepForce(0, 0, 0), keepTorque(0, 0, 0);
    if (b.body) {
        if (!b.body->isStaticOrKinematicObject() && !rb.isKinematic()) {
            // The lent velocity is taken off, since carry is cleared below: a body moving at 5
            // with a carry of 2 keeps 3 as its own.
            keepV = vec(b.body->getLinearVelocity() - b.carry);
            keepW = vec(b.body->getAngularVelocity());
        }
        if (!b.body->isStaticOrKinematicObject()) {
            keepForce = b.body->getTotalForce();
            keepTorque = b.body->getTotalTorque();
        }
        // Removal zeroes the speed of a body in the world's moved list, so the velocities have to
        // be read before this.
        if (b.inWorld) world.removeRigidBody(b.body.get());
    }
    b.body.reset();
    b.inWorld = false;
    b.shapes.clear();
    b.sweepRadius = 0;
    const GameObject& o = rb.gameObject();
    b.scale = o.lossyScale();
    b.version = o.transformVersion();
    b.localVersion = o.localTransformVersion();
    b.carry = btVector3(0, 0, 0);
    const btTransform bodyPose = bt(o.position(), o.rotation());

    std::vector<std::pair<btCollisionShape*, btTransform>> parts;
    std::vector<int> kept;
    for (int cslot : b.colliders) {
        Collider& c = *colliders[size_t(cslot)].c;
        // Triangle meshes are allowed only for a kinematic body, as Bullet's BVH mesh shape can't
        // be used on a dynamic one.
        btCollisionShape* shape = makeShape(c, c.gameObject().lossyScale(), b.shapes, rb.isKinematic());
        if (!shape) continue;
        // The shape's pose in the body's frame: with an unrotated body at x = 10 and a collider at
        // x = 12, the offset is 2.
        const btTransform rel = bodyPose.inverse() * colliderPose(c);
        parts.push_back({shape, rel});
        kept.push_back(cslot);
        colliders[size_t(cslot)].version = c.gameObject().transformVersion();
    }
    // Colliders that gave no shape drop out, so a position in this list equals the compound's
    // child index, which colliderOfObject relies on.
    b.colliders = kept;
    for (size_t i = 0; i < b.colliders.size(); ++i) colliders[size_t(b.colliders[i])].childIndex = int(i);

    btCollisionShape* root = nullptr;
    // A lone shape goes in without a compound only if it sits at the body's origin (within 1e-6,
    // hence 1e-12 squared) and isn't turned. Both w = 1 and w = -1 mean no rotation, so the sign
    // is dropped.
    const bool single = parts.size() == 1 && parts[0].second.getOrigin().length2() < 1e-12f &&
                        std::abs(std::abs(parts[0].second.getRotation().w()) - 1) < 1e-6f;
    if (single) {
        root = parts[0].first;
        // Stays 0 for everything but a lone, centred sphere.
        if (auto* sph = dynamic_cast<btSphereShape*>(root)) b.sweepRadius = sph->getRadius();
    } else if (!parts.empty()) {
        // The compound doesn't own its children; b.shapes owns both, and they live until the next
        // clear.
        auto compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
        for (auto& [shape, rel] : parts) compound->addChildShape(rel, shape);
        root = compound.get();
        b.shapes.shapes.push_back(std::move(compound));
    } else {
        // Bullet needs some shape on a body, so one without colliders gets an empty one. It is
        // kept kinematic below, having nothing to take an inertia from.
        b.shapes.shapes.push_back(std::make_unique<btEmptyShape>());
        root = b.shapes.shapes.back().get();
    }
    b.shapes.root = root;
    // How far the body reaches from its centre: a rim speed for the rest test.
    b.reach = b.sweepRadius;
    if (b.reach <= 0 && !parts.empty()) {
        btVector3 center;
        root->getBoundingSphere(center, b.reach);  // the box round it: generous
        // The sphere may be off the body's origin: radius 1 with its centre 0.5 away gives a reach
        // of 1.5.
        b.reach += center.length();
    }

    const bool dynamic = !rb.isKinematic() && rb.mass() > 0 && !parts.empty();
    btVector3 inertia(0, 0, 0);
    const float mass = dynamic ? rb.mass() : 0.0f;
    if (dynamic) root->calculateLocalInertia(mass, inertia);
    // There is no motion state here, unlike for solos: the pose lives in the Bullet body and
    // starts from m_startWorldTransform.
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, root, inertia);
    ci.m_linearDamping = 0;
    ci.m_angularDamping = 0;
    ci.m_startWorldTransform = bodyPose;
    b.body = std::make_unique<btRigidBody>(ci);
    b.body->setUserIndex(kRoleBody);
    b.body->setUserIndex2(slot);
    b.body->setUserIndex3(o.layer());
    b.body->setUserPointer(b.colliders.empty() ? nullptr : colliders[size_t(b.colliders.front())].c);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    // Every body takes part in the material rules of the contact callback.
    int flags = b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.body->setCollisionFlags(flags);
    // A new Bullet body starts at rest with no forces, so what was saved above is put back, for a
    // dynamic body only.
    if (dynamic) {
        b.body->setLinearVelocity(bt(keepV));
        b.body->setAngularVelocity(bt(keepW));
        b.body->applyCentralForce(keepForce);
        b.body->applyTorque(keepTorque);
    }
    rb.gameObject().setKeepsShape(dynamic);
    b.shapeDirty = false;
    b.flagsDirty = true;
    b.asleep = false;
    b.calmSteps = 0;
    b.prevPosition = o.position();
    world.addRigidBody(b.body.get());
    b.inWorld = true;
    // This has to follow addRigidBody, which gives a dynamic body the world's own gravity and
    // would overwrite the one set here.
    applyFlags(b, gravity);
}

void PhysicsWorld::Impl::applyFlags(BodyState& b, Vec3 gravity) {
    b.flagsDirty = false;
    RigidBody& rb = *b.rb;
    btRigidBody* body = b.body.get();
    if (!body) return;
    if (rb.useGravity() && !rb.isKinematic()) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(bt(gravity));
    } else {
        // The flag keeps Bullet from putting the world's gravity back on the body.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    // Fast bodies are kept from tunnelling by finer substeps (see integrate), not
    // by Bullet's swept contacts, which skip the seam handling of the merged mesh.
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
    // Zero means no continuous collision; otherwise this is the radius of a sphere round the whole
    // shape.
    b.boundRadius = 0;
    if (rb.continuousCollision() && b.shapes.root) {
        btVector3 center;
        b.shapes.root->getBoundingSphere(center, b.boundRadius);
    }
    // A changed setting may set a resting body moving, so it wakes and its calm count starts
    // again.
    b.asleep = false;
    b.calmSteps = 0;
}

// Resetting the count as well means each body must be calm for the full kStepsToSleep steps before
// it sleeps again.
void PhysicsWorld::Impl::wakeAll() {
    for (auto& b : bodies) {
        b.asleep = false;
        b.calmSteps = 0;
    }
}

// ---- assignment of colliders to Bullet objects ---------------------------------

void PhysicsWorld::Impl::unassign(int slot) {
    ColliderState& cs = colliders[size_t(slot)];
    switch (cs.mode) {
        case Mode::Merged:
            // Only marked here: syncStructure rebuilds the mesh once, however many pieces left or
            // joined.
            merged.dirty = true;
            break;
        case Mode::Solo:
            freeSolo(cs.owner);
            break;
        case Mode::InBody: {
            BodyState& b = bodies[size_t(cs.owner)];
            b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), slot), b.colliders.end());
            b.shapeDirty = true;
            break;
        }
        case Mode::None:
            break;
    }
    cs.mode = Mode::None;
    cs.owner = -1;
    cs.childIndex = -1;
    // Whatever rested on it may fall now.
    wakeAll();
}

// The first rule that fits wins. A trigger goes solo even under a rigid body, then a live body
// takes the collider, then the merged mesh, and whatever is left goes solo.
void PhysicsWorld::Impl::assign(int slot) {
    ColliderState& cs = colliders[size_t(slot)];
    cs.dirty = false;
    Collider& c = *cs.c;
    RigidBody* rb = liveBodyFor(c.gameObject());
    Mode mode;
    int owner = -1;
    if (c.isTrigger()) {
        mode = Mode::Solo;
    } else if (rb && rb->slot_ >= 0) {
        mode = Mode::InBody;
        owner = rb->slot_;
    } else if (c.mergeable() && !c.evicted_ && !dynamic_cast<SphereCollider*>(&c) &&
               c.gameObject().layer() == 0 && !movedByComponent(c.gameObject())) {
        // The merged mesh is one Bullet object and so has a single layer, which is why only layer
        // 0 gets here.
        mode = Mode::Merged;
    } else {
        mode = Mode::Solo;
    }
    // A solo collider goes on even if nothing about its place changed, because its shape is built
    // right here: switching its trigger flag frees the slot and builds it anew.
    if (mode == cs.mode && (mode != Mode::InBody || owner == cs.owner) && mode != Mode::Solo) return;
    unassign(slot);
    cs.mode = mode;
    switch (mode) {
        case Mode::Merged:
            merged.dirty = true;
            break;
        case Mode::InBody: {
            cs.owner = owner;
            auto& list = bodies[size_t(owner)].colliders;
            list.push_back(slot);
            // Sorting by slot makes the child order independent of the order in which colliders
            // joined.
            std::sort(list.begin(), list.end());
            bodies[size_t(owner)].shapeDirty = true;
            break;
        }
        case Mode::Solo: {
            // The allocation may grow solos and move its elements, so an index is passed on and
            // not a reference.
            const int s = allocSlot(solos, freeSolos);
            solos[size_t(s)].collider = slot;
            cs.owner = s;
            buildSolo(s);
            break;
        }
        case Mode::None:
            break;
    }
}

// The order matters: moved pieces are marked first, then colliders are assigned, which marks
// bodies and the merged mesh dirty, and only then are those built. Each is so rebuilt at most once
// per call.
void PhysicsWorld::Impl::syncStructure(Vec3 gravity) {
    // A changed collision matrix: every object joins the broadphase again.
    if (layerVersion != layerMatrixVersion()) {
        layerVersion = layerMatrixVersion();
        for (auto& s : solos)
            if (s.body) {
                // The filter is asked when a pair forms, so existing pairs would keep the old
                // answer. Leaving the world drops them; rigid bodies get the same through their
                // rebuild.
                world.removeRigidBody(s.body.get());
                world.addRigidBody(s.body.get());
            }
        for (auto& b : bodies)
            if (b.rb) b.shapeDirty = true;
    }
    // A merged collider that moved is taken out of the mesh for good. That
    // costs a rebuild of the mesh, which a mark on the piece would have saved.
    for (int slot = 0; slot < int(colliders.size()); ++slot) {
        ColliderState& cs = colliders[size_t(slot)];
        if (cs.c && cs.mode == Mode::Merged && !merged.dirty &&
            cs.c->gameObject().transformVersion() != cs.version) {
            Log::warning("Piece " + cs.c->gameObject().name() +
                         " moved after joining the merged mesh; it leaves it (one rebuild). Mark its mover "
                         "(Component::movesObject) or its collider (setMergeable(false)).");
            // The flag bars assign from merging it again, and the two dirty marks get it
            // reassigned in the pass just below.
            cs.c->evicted_ = true;
            cs.dirty = true;
            structureDirty = true;
        }
    }
    if (structureDirty) {
        structureDirty = false;
        for (int slot = 0; slot < int(colliders.size()); ++slot)
            if (colliders[size_t(slot)].c && colliders[size_t(slot)].dirty) assign(slot);
    }
    for (int slot = 0; slot < int(bodies.size()); ++slot) {
        BodyState& b = bodies[size_t(slot)];
        if (!b.rb) continue;
        if (b.shapeDirty)
            buildBody(slot, gravity);
        else if (b.flagsDirty)
            applyFlags(b, gravity);
    }
    if (merged.dirty) rebuildMerged();
}
