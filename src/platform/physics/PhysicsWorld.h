// PhysicsWorld: one scene's Bullet world and the bookkeeping that maps it to
// the scene's colliders and bodies. It is the scene's physics system: made the
// first time a collider or query of the scene needs it, stepped by the engine.
// Components talk to it through Physics.h; tests and benchmarks may read its stats.
#pragma once

#include <memory>

#include "platform/core/SceneSystem.h"
#include "platform/physics/Physics.h"

class GameObject;
class Scene;

class PhysicsWorld : public SceneSystem {
public:
    struct Settings {
        int substeps = 2;                     // Bullet steps inside one fixed step, at least
        int maxSubsteps = 32;                 // at most, however fast a body goes
        float bounceThreshold = 1.0f;         // relative speed under which nothing bounces
    };
    struct Stats {
        int bodies = 0;            // rigid bodies in the world
        int soloColliders = 0;     // static or kinematic colliders with a body of their own
        int mergedColliders = 0;   // static colliders inside the merged mesh
        int mergedTriangles = 0;
        int mergedRebuilds = 0;    // times the merged mesh was built
        int sleepingBodies = 0;
    };

    // The scene's world, made on first use.
    static PhysicsWorld& of(Scene& scene);
    // A scene built only to be looked at (a preview) keeps its colliders as
    // data: with simulated false nothing enters a world, no mesh is merged and
    // no event is sent. Set it before the scene's pieces are made; true again
    // puts every live collider and body in.
    static void setSimulated(Scene& scene, bool on);

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    bool simulated() const { return simulated_; }

    // One fixed step: write transforms in, integrate, collect contacts, sweep
    // triggers, diff events. dispatchEvents then calls the hooks.
    void step(double dt);
    void fixedStep(double dt) override { step(dt); }
    void dispatchEvents() override;
    void hierarchyChanged(GameObject& o) override;

    bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers,
                 LayerMask layers = LayerMask::all());
    std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers,
                                       LayerMask layers = LayerMask::all());

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);
    Settings& settings() { return settings_; }
    Stats stats() const;

    // Called by colliders and bodies.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);  // shape, trigger, mergeable, material
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void bodyChanged(RigidBody& rb);       // kinematic, mass, continuous collision
    void bodyFlagsChanged(RigidBody& rb);  // gravity: no new Bullet body needed

    // Body state (valid while the body is in the world).
    Vec3 velocity(const RigidBody& rb) const;
    void setVelocity(RigidBody& rb, Vec3 v);
    Vec3 angularVelocity(const RigidBody& rb) const;
    void setAngularVelocity(RigidBody& rb, Vec3 w);
    void applyForce(RigidBody& rb, Vec3 f, ForceMode mode);
    void applyTorque(RigidBody& rb, Vec3 t, ForceMode mode);
    void wake(RigidBody& rb);
    void sleep(RigidBody& rb);
    bool sleeping(const RigidBody& rb) const;

    struct Impl;

private:
    void setSimulatedNow(bool on);

    Scene& scene_;
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0, -9.81f, 0};
    Settings settings_;
    bool simulated_ = true;
    bool inHierarchyChange_ = false;
};
