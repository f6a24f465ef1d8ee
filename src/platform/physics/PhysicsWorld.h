// PhysicsWorld: one scene's Bullet world and the bookkeeping that maps it to
// the scene's colliders and bodies. Components talk to it through Physics.h;
// the engine steps it; tests and benchmarks may read its stats.
#pragma once

#include "platform/physics/Physics.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class GameObject;
class btCollisionObject;
class btRigidBody;

class PhysicsWorld {
public:
    struct Settings {
        int substeps = 2;                     // Bullet steps inside one 0.02 s fixed step, at least
        int maxSubsteps = 32;                 // at most, however fast a body goes
        float bounceThreshold = 1.0f;         // relative speed under which nothing bounces
    };
    struct Stats {
        int bodies = 0;            // rigid bodies in the world
        int soloColliders = 0;     // static or kinematic colliders with a body of their own
        int mergedColliders = 0;   // static colliders inside the merged mesh
        int mergedTriangles = 0;
        int mergedRebuilds = 0;    // times the merged mesh was built
    };

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void step(double dt);    // one fixed step: write transforms in, simulate, read back, find contacts
    void dispatchEvents();   // the trigger and collision hooks of the last step

    bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers);
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers);

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);
    Settings& settings() { return settings_; }
    Stats stats() const;

    // Called by colliders, bodies and objects.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);  // shape, trigger, mergeable
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void bodyChanged(RigidBody& rb);    // kinematic, gravity, mass, continuous collision
    void hierarchyChanged(GameObject& o);

    // Body state (valid while the body is in the world).
    Vec3 velocity(const RigidBody& rb) const;
    void setVelocity(RigidBody& rb, Vec3 v);
    Vec3 angularVelocity(const RigidBody& rb) const;
    void setAngularVelocity(RigidBody& rb, Vec3 w);
    void applyForce(RigidBody& rb, Vec3 f, ForceMode mode);
    void applyTorque(RigidBody& rb, Vec3 t, ForceMode mode);
    void wake(RigidBody& rb);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0, -9.81f, 0};
    Settings settings_;
};
