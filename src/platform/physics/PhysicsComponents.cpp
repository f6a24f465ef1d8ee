// Colliders and rigid bodies: their settings, passed on to the scene's world.
#include <atomic>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Atomic, so that colliders made on different threads still get different ids.
std::atomic<uint64_t> nextColliderId{1};

// The component must already be on an object in a scene.
PhysicsWorld& worldOf(const Component& c) { return PhysicsWorld::of(c.gameObject().scene()); }

}  // namespace

// ---- colliders ------------------------------------------------------------------

Collider::Collider() : material_(std::make_shared<PhysicMaterial>()), colliderId_(nextColliderId++) {}

void Collider::engineEnable() { worldOf(*this).addCollider(*this); }
void Collider::engineDisable() { worldOf(*this).removeCollider(*this); }
// Outside a world (slot_ below 0) the setting is only stored; it is read when the shape is built
// after joining.
void Collider::shapeChanged() {
    if (slot_ >= 0) worldOf(*this).colliderChanged(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    shapeChanged();
}

// A null material is replaced by a fresh default one, so material_ isn't left empty.
void Collider::setMaterial(std::shared_ptr<PhysicMaterial> m) {
    // Materials are read at every contact: no rebuild needed.
    material_ = m ? std::move(m) : std::make_shared<PhysicMaterial>();
}

void Collider::setMergeable(bool m) {
    if (mergeable_ == m) return;
    mergeable_ = m;
    shapeChanged();
}

// Grows a box from the centre point over the eight transformed corners. A cube with half extents
// of 1 turned 45 degrees about y ends with an x extent of about 1.41.
Bounds Collider::bounds() const {
    const Bounds lb = localBounds();
    const Mat4& m = gameObject().localToWorld();
    Bounds out{Vec3(m * Vec4(lb.center, 1)), Vec3(0)};
    if (dynamic_cast<const SphereCollider*>(this)) {
        // Turning a sphere doesn't change its bounds, and the largest axis scale counts: radius
        // 0.5 at scale (1, 2, -3) gives 1.5.
        out.extents = Vec3(lb.extents.x * maxAbs(gameObject().lossyScale()));
        return out;
    }
    // Each bit of i picks the sign on one axis: i = 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            lb.center + Vec3(i & 1 ? lb.extents.x : -lb.extents.x, i & 2 ? lb.extents.y : -lb.extents.y,
                             i & 4 ? lb.extents.z : -lb.extents.z);
        out.encapsulate(Vec3(m * Vec4(corner, 1)));
    }
    return out;
}

RigidBody* Collider::attachedRigidbody() const { return PhysicsWorld::Impl::liveBodyFor(gameObject()); }

// The shape setters from here on don't compare with the old value, so inside a world each call
// reports a change, even an equal one.
void BoxCollider::setCenter(Vec3 c) {
    center_ = c;
    shapeChanged();
}
void BoxCollider::setSize(Vec3 s) {
    size_ = s;
    shapeChanged();
}
void SphereCollider::setCenter(Vec3 c) {
    center_ = c;
    shapeChanged();
}
void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}
void MeshCollider::setMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}
// Without a mesh this is a default Bounds, so callers needn't test for null.
Bounds MeshCollider::localBounds() const { return mesh_ ? mesh_->bounds() : Bounds{}; }

// ---- rigid bodies ----------------------------------------------------------------

RigidBody::RigidBody() = default;

void RigidBody::engineEnable() { worldOf(*this).addBody(*this); }
void RigidBody::engineDisable() { worldOf(*this).removeBody(*this); }

void RigidBody::setMass(float kg) {
    // Zero and negative masses become 0.0001, which keeps the division in addForce valid and lets
    // buildBody treat the body as dynamic.
    mass_ = std::max(1e-4f, kg);
    if (slot_ >= 0) worldOf(*this).bodyChanged(*this);
}
void RigidBody::setUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    // Gravity and continuous collision are settings of applyFlags, so they need no new shape or
    // inertia, unlike mass and the kinematic switch.
    if (slot_ >= 0) worldOf(*this).bodyFlagsChanged(*this);
}
void RigidBody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    // Turning kinematic stops it; what the game sets while kinematic (velocity,
    // spin) is what it starts with when it turns dynamic again.
    if (on) velocity_ = Vec3(0), angularVelocity_ = Vec3(0);
    // Set before the world is told, because buildBody reads it to choose between the Bullet body's
    // velocity and the stored one.
    kinematic_ = on;
    if (slot_ >= 0) worldOf(*this).bodyChanged(*this);
}
void RigidBody::setContinuousCollision(bool on) {
    if (ccd_ == on) return;
    ccd_ = on;
    if (slot_ >= 0) worldOf(*this).bodyFlagsChanged(*this);
}

// In a world the world answers; the field counts only outside one. The setters and the angular
// pair split the same way.
Vec3 RigidBody::velocity() const { return slot_ >= 0 ? worldOf(*this).velocity(*this) : velocity_; }
void RigidBody::setVelocity(Vec3 v) {
    if (slot_ >= 0)
        worldOf(*this).setVelocity(*this, v);
    else
        velocity_ = v;
}
Vec3 RigidBody::angularVelocity() const {
    return slot_ >= 0 ? worldOf(*this).angularVelocity(*this) : angularVelocity_;
}
void RigidBody::setAngularVelocity(Vec3 w) {
    if (slot_ >= 0)
        worldOf(*this).setAngularVelocity(*this, w);
    else
        angularVelocity_ = w;
}
void RigidBody::addForce(Vec3 f, ForceMode mode) {
    if (slot_ >= 0) {
        worldOf(*this).applyForce(*this, f, mode);
        return;
    }
    if (kinematic_) return;
    // Outside a world, lasting forces add up in pendingForce_ while impulses change the velocity
    // at once. With mass 2, an acceleration of 3 adds a force of 6, and an impulse of 6 adds a
    // velocity of 3.
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        pendingForce_ += mode == ForceMode::Force ? f : f * mass_;
    else
        velocity_ += mode == ForceMode::Impulse ? f / mass_ : f;
}
void RigidBody::addTorque(Vec3 t, ForceMode mode) {
    if (slot_ >= 0) worldOf(*this).applyTorque(*this, t, mode);
}
void RigidBody::wakeUp() {
    if (slot_ >= 0) worldOf(*this).wake(*this);
}
void RigidBody::sleep() {
    if (slot_ >= 0) worldOf(*this).sleep(*this);
}
// A body outside a world counts as awake.
bool RigidBody::isSleeping() const { return slot_ >= 0 && worldOf(*this).sleeping(*this); }
Vec3 RigidBody::position() const { return gameObject().position(); }
