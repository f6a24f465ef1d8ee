// Rigid-body physics on Bullet, behind the game's own types. Uses core and
// assets only.
//
// A RigidBody simulates its object; the colliders on that object and on its
// descendants without a body of their own are its shape. A collider without a
// body is static: boxes and meshes are merged into one triangle mesh per scene,
// so a marble rolls across the seams of flush pieces without hopping (a
// sphere's contacts are taken from the surface's real shape: a face only when
// the sphere is over it, an edge only where the surface has one). A piece
// that will move or switch stays a body of its own from the start: its collider
// says so (setMergeable(false)) or a component on it or above it does
// (Component::movesObject). One that moves anyway leaves the mesh once.
//
// Materials: two touching materials combine bounciness and friction (rolling
// friction with it) by the mode of either (average, minimum, multiply,
// maximum; the later one in that list wins); static friction holds while the
// contact does not slip.
// Rest: a body whose centre, and whose rim about it, move slower than its
// sleepThreshold (0.01 units per second: what the game calls not moving) for a
// second is put to sleep and stays exactly where it is until something wakes
// it (a velocity or pose set by the game, a force or a push that moves it, a
// change of its settings or of the pieces around).
// Layers: each object's layer (0 to 31); Physics::setLayerCollision makes the
// matrix of which layers touch, and every ray cast takes a LayerMask.
// Events: triggers report enter, stay and exit, collisions enter, stay and
// exit, on both sides (and on the body that owns a child's collider).
// Previews: PhysicsWorld::setSimulated(scene, false) keeps a scene's colliders
// as data only: no world, no merged mesh, no events; ray casts hit nothing. A
// NoPhysics component does the same for one object and everything below it
// (a level preview built inside a menu scene).
// The engine steps each scene's world once per fixed step (Time.h).
//
// Units: world units, seconds, kilograms; angular velocity in radians per second.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/assets/Mesh.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class GameObject;
class RigidBody;
class PhysicsWorld;

struct PhysicMaterial {
    // How two touching materials' values combine. Where the two differ, the
    // later mode in this list wins.
    enum class Combine { Average, Minimum, Multiply, Maximum };

    float bounciness = 0.0f;       // 0 no bounce .. 1 elastic
    float staticFriction = 0.6f;   // while the contact does not slip
    float dynamicFriction = 0.6f;  // while it slides
    // Rolling resistance: a torque against rolling of this many units times the
    // contact force, so a ball on it comes to rest (0: it rolls for ever). A
    // ball of radius r slows by about 5/7 * rollingFriction * g / r.
    float rollingFriction = 0.0f;
    Combine frictionCombine = Combine::Average;
    Combine bounceCombine = Combine::Average;
    // A post or a pole: its contacts push only across gravity, so a body
    // meeting its foot or its side is turned aside, never lifted.
    bool upright = false;

    static float combine(float a, Combine ma, float b, Combine mb);
};

// Which layers a query sees: bit n for layer n.
struct LayerMask {
    uint32_t bits = ~0u;
    static constexpr LayerMask all() { return {~0u}; }
    static constexpr LayerMask only(int layer) { return {1u << layer}; }
    constexpr LayerMask without(int layer) const { return {bits & ~(1u << layer)}; }
    constexpr bool contains(int layer) const { return (bits >> layer) & 1u; }
};

class Collider : public Component {
public:
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);

    // Shared: changing the material changes every collider that holds it.
    const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
    void setMaterial(std::shared_ptr<PhysicMaterial> m);

    // Whether this static collider may join the scene's merged mesh. Pieces that
    // are known to move or switch can say no up front and skip a later rebuild.
    bool mergeable() const { return mergeable_; }
    void setMergeable(bool m);

    Bounds bounds() const;  // world-space box around the collider
    RigidBody* attachedRigidbody() const;
    uint64_t colliderId() const { return colliderId_; }

    // Shape in the object's local space (before its scale).
    virtual Bounds localBounds() const = 0;

protected:
    Collider();
    void engineEnable() override;
    void engineDisable() override;
    void shapeChanged();

private:
    friend class PhysicsWorld;
    bool trigger_ = false;
    bool mergeable_ = true;
    std::shared_ptr<PhysicMaterial> material_;
    uint64_t colliderId_;
    int slot_ = -1;         // the world's index for it
    bool evicted_ = false;  // it moved or switched after joining the merged mesh: never again
};

class BoxCollider : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    Bounds localBounds() const override { return {center_, size_ * 0.5f}; }

private:
    Vec3 center_{0};
    Vec3 size_{1};
};

class SphereCollider : public Collider {
public:
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    float radius() const { return radius_; }
    void setRadius(float r);
    Bounds localBounds() const override { return {center_, Vec3(radius_)}; }

private:
    Vec3 center_{0};
    float radius_ = 0.5f;
};

// A triangle mesh: static, or moved by its transform (kinematic). Dynamic
// bodies use boxes and spheres.
class MeshCollider : public Collider {
public:
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<Mesh> mesh);
    Bounds localBounds() const override;

private:
    friend class PhysicsWorld;
    std::shared_ptr<Mesh> mesh_;
};

// Colliders and bodies on this object and below it stay data only: they never
// enter the world (a preview of a level, rebuilt at every selection step).
// Add it before the pieces under it are made.
class NoPhysics : public Component {};

enum class ForceMode {
    Force,           // continuous, mass-dependent: spread over the next physics step
    Acceleration,    // continuous, ignores mass
    Impulse,         // instant, mass-dependent
    VelocityChange,  // instant, ignores mass
};

class RigidBody : public Component {
public:
    RigidBody();

    float mass() const { return mass_; }
    void setMass(float kg);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    float drag() const { return drag_; }  // linear damping: v *= max(0, 1 - drag * dt) per step
    void setDrag(float d) { drag_ = d; }
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d) { angularDrag_ = d; }
    float maxAngularVelocity() const { return maxAngularVelocity_; }  // radians per second
    void setMaxAngularVelocity(float w) { maxAngularVelocity_ = w; }
    // Continuous collision: a fast small body cannot pass through thin pieces.
    bool continuousCollision() const { return ccd_; }
    void setContinuousCollision(bool on);

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 w);
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // Rest: a body whose centre and rim move slower than this (units per second)
    // for a whole second sleeps; 0 never sleeps.
    float sleepThreshold() const { return sleepThreshold_; }
    void setSleepThreshold(float speed) { sleepThreshold_ = std::max(0.0f, speed); }
    void wakeUp();
    void sleep();  // at rest now: velocities zero, the pose held
    bool isSleeping() const;

    Vec3 position() const;  // the body's position (the object's, between steps)

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    friend class PhysicsWorld;
    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool kinematic_ = false;
    bool ccd_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = 500.0f;
    float sleepThreshold_ = 0.01f;
    // Kept here while the body is out of the world or kinematic, so values set then stick.
    Vec3 velocity_{0}, angularVelocity_{0};
    Vec3 pendingForce_{0}, pendingTorque_{0};
    int slot_ = -1;
};

struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0};  // pointing from the other collider toward this one
    float separation = 0;
};

struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // its body, if any
    GameObject* gameObject = nullptr;
    // This side's velocity minus the other's as they met, before the hit changed
    // them (on enter); on stay the current one; zero on exit.
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;  // empty on exit
};

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    RigidBody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

// Queries against the active scene's world. Triggers are skipped unless asked.
namespace Physics {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit = nullptr, float maxDistance = kInfinity,
             bool hitTriggers = false);
bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask layers,
             bool hitTriggers = false);
// Every collider the ray crosses, nearest first.
std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   bool hitTriggers = false);
std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layers,
                                   bool hitTriggers = false);
Vec3 gravity();
void setGravity(Vec3 g);

// The collision matrix, for every scene: whether objects on layers a and b
// touch (and trigger each other). All pairs do until told otherwise.
constexpr int kLayers = 32;
void setLayerCollision(int a, int b, bool collide);
bool layersCollide(int a, int b);
void resetLayerCollisions();

}  // namespace Physics
