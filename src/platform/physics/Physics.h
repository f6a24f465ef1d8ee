// Rigid-body physics on Bullet, behind the game's own types.
//
// A RigidBody simulates its object; the colliders on that object and on its
// descendants without a body of their own are its shape. A collider without a
// body is static: boxes and meshes are merged into one triangle mesh per scene,
// so a marble rolls across the seams of flush pieces without hopping. A static
// collider that moves or switches later becomes a body of its own, driven by its
// transform. Triggers report enter, stay and exit; two touching materials
// combine bounciness and friction by their average.
//
// Units: world units, seconds, kilograms; angular velocity in radians per second.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/assets/Mesh.h"

#include <limits>
#include <memory>
#include <vector>

class GameObject;
class RigidBody;
class PhysicsWorld;

struct PhysicMaterial {
    float bounciness = 0.0f;       // 0 no bounce .. 1 elastic
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;  // the one used while touching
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
    void wakeUp();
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
    // Kept here while the body is out of the world, so values set then stick.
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
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;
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
// Every collider the ray crosses, nearest first.
std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   bool hitTriggers = false);
Vec3 gravity();
void setGravity(Vec3 g);

}  // namespace Physics
