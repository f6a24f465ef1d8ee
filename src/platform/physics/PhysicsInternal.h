// The physics module's inside: the world's bookkeeping shared by its source
// files (shapes, merged mesh, bodies, syncing, contact callbacks, the step,
// queries). Nothing outside src/platform/physics includes this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace physics_detail {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }
inline float maxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

extern const PhysicMaterial kDefaultMaterial;

// The roles a Bullet object plays, kept in its user index.
enum Role : int { kRoleBody = 1, kRoleSolo = 2, kRoleMerged = 3 };

// Steps a body must stay calm before it sleeps (one second).
constexpr int kStepsToSleep = 50;
// Under this slip speed at a contact, static friction holds.
constexpr float kStaticSlip = 0.05f;

// Bumped at every change of the collision matrix.
uint64_t layerMatrixVersion();

// How a triangle meets its neighbour along one edge.
enum class Edge : uint8_t {
    Open,     // no neighbour (or several): a real edge
    Flat,     // a neighbour in the same plane: no edge at all
    Convex,   // a ridge
    Concave,  // a valley
};

struct MeshHolder {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::vector<Edge> edges;      // per triangle: v0-v1, v1-v2, v2-v0
    std::vector<int> neighbours;  // the triangle across each edge, -1 for none
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    // Builds from triangles already in the frame the shape is used in, with
    // the edge kinds the sphere contacts walk by (ContactCallbacks.cpp).
    bool build();
};

struct ShapeSet {
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<MeshHolder>> meshes;
    btCollisionShape* root = nullptr;
    void clear() {
        root = nullptr;
        shapes.clear();
        meshes.clear();
    }
};

// A collider's shape in its own frame (centre applied by the caller), scaled.
btCollisionShape* makeShape(Collider& c, Vec3 scale, ShapeSet& set, bool allowMesh);
Vec3 centerOf(const Collider& c);
// World pose of a collider's shape: its object's pose with the centre offset.
btTransform colliderPose(const Collider& c);

// Contact callbacks (seams, materials), installed once.
void installCallbacks();

// Bullet's world, stepped by us one substep at a time (its own stepping keeps
// time in a float accumulator that now and then drops a substep).
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void substep(btScalar h) { internalSingleStepSimulation(h); }
    // A body leaving the world is about to be rebuilt or freed: if it moved in
    // the last step, it stops now instead of at the start of the next.
    void removeRigidBody(btRigidBody* body) override {
        boxes.clear();
        auto it = std::find(moved.begin(), moved.end(), body);
        if (it != moved.end()) {
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            moved.erase(it);
        }
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }
    std::vector<btRigidBody*> moved;  // the last step's movers, whose speed goes back to zero

    // Bullet works out the box of every active object each substep, and
    // kinematic pieces are active for good, though most stand still. One whose
    // pose and shape are as at its last box hands the broadphase that box
    // again: the same call with the same values, so nothing else changes.
    void updateAabbs() override {
        boxes.resize(size_t(m_collisionObjects.size()));
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!o->isActive()) continue;
            Box& box = boxes[size_t(i)];
            btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            if (o->isKinematicObject() && proxy && box.object == o &&
                box.revision == o->getUpdateRevisionInternal()) {
                m_broadphasePairCache->setAabb(proxy, proxy->m_aabbMin, proxy->m_aabbMax, m_dispatcher1);
                continue;
            }
            updateSingleAabb(o);
            box = {o, o->getUpdateRevisionInternal()};
        }
    }
    // Objects coming or going shift the others' places: every box is worked
    // out afresh once.
    void addRigidBody(btRigidBody* body) override {
        boxes.clear();
        btDiscreteDynamicsWorld::addRigidBody(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        boxes.clear();
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    }
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        boxes.clear();
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        boxes.clear();
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }

private:
    struct Box {
        const btCollisionObject* object = nullptr;
        int revision = 0;  // the object's update revision when its box was worked out
    };
    std::vector<Box> boxes;  // by place in the world's object array
};

// Bullet's default pools hold 4096 contact manifolds and algorithms, some
// megabytes written on every world's creation (every scene load); a level has
// a few dozen touching pairs at most, and past the pool Bullet takes the heap.
inline btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{physics_detail::poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    physics_detail::SteppedWorld world{&dispatcher, &broadphase, &solver, &config};

    enum class Mode { None, Merged, Solo, InBody };
    struct ColliderState {
        Collider* c = nullptr;
        Mode mode = Mode::None;
        int owner = -1;       // body slot (InBody) or solo slot (Solo)
        int childIndex = -1;  // compound child index inside its body
        bool dirty = true;
        uint64_t version = 0;  // transform version when it was placed
    };
    struct BodyState {
        RigidBody* rb = nullptr;
        std::unique_ptr<btRigidBody> body;
        physics_detail::ShapeSet shapes;
        std::vector<int> colliders;  // slots, in child order
        bool shapeDirty = true;
        bool flagsDirty = true;
        bool inWorld = false;
        uint64_t version = 0;
        uint64_t localVersion = 0;
        Vec3 scale{1};
        Vec3 prevPosition{0};
        Vec3 stepVelocity{0};      // linear velocity as the step began, before the solve
        btVector3 carry{0, 0, 0};  // velocity lent for riding a moving parent this step
        float sweepRadius = 0;     // a lone sphere's radius, for the trigger sweep
        btScalar boundRadius = 0;  // set for continuous-collision bodies
        btScalar reach = 0;        // bounding radius, for the rest test
        int calmSteps = 0;         // steps in a row under the sleep threshold
        btVector3 startVelocity{0, 0, 0};  // linear velocity as this step began
        btVector3 pull{0, 0, 0};           // what the steps gave it since it became calm
        bool asleep = false;
        btTransform restPose;  // held while asleep
    };
    struct SoloState {
        int collider = -1;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btDefaultMotionState> motion;
        physics_detail::ShapeSet shapes;
        uint64_t version = 0;
        Vec3 scale{1};
    };
    struct Merged {
        std::unique_ptr<btRigidBody> body;
        // Shared with other worlds that merged the very same triangles (the
        // same level loaded again): the edges and the tree are built once.
        std::shared_ptr<physics_detail::MeshHolder> mesh;
        std::vector<int> triangleOwner;  // collider slot per triangle
        bool dirty = false;
        int rebuilds = 0;
    };

    struct TriggerPair {
        Collider* trigger;
        Collider* other;
    };
    struct CollisionPair {
        Collider* a;
        Collider* b;
        Vec3 relativeVelocity{0};               // a's minus b's as the step began (before the solve)
        Vec3 velocityAfter{0};                  // the same after the step
        std::vector<ContactPoint> contactsOnA;  // normals pointing toward a
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    std::vector<ColliderState> colliders;
    std::vector<int> freeColliders;
    std::vector<BodyState> bodies;
    std::vector<int> freeBodies;
    std::vector<SoloState> solos;
    std::vector<int> freeSolos;
    Merged merged;
    bool structureDirty = false;
    uint64_t layerVersion = 0;
    struct Mover {
        btRigidBody* body;
        btDefaultMotionState* motion;  // solos keep their pose here too
        btTransform from, to;
        bool trigger;
    };
    std::vector<Mover> movers;        // kinematic bodies moving during this step
    std::vector<std::pair<btQuaternion, btQuaternion>> turns;  // each mover's rotation at each end
    uint64_t substeps = 0;  // substeps run in this world, for the contact callbacks' cache

    std::map<PairKey, TriggerPair> triggersPrev, triggersNow;
    std::map<PairKey, CollisionPair> collisionsPrev, collisionsNow;
    struct Event {
        enum Kind {
            TriggerEnter,
            TriggerStay,
            TriggerExit,
            CollisionEnter,
            CollisionStay,
            CollisionExit
        } kind;
        PairKey key;
    };
    std::vector<Event> events;
    std::map<PairKey, TriggerPair> exitedTriggers;  // pairs of the events' exits
    std::map<PairKey, CollisionPair> exitedCollisions;

    Impl();
    ~Impl();

    // -- lookups --
    Collider* colliderOfObject(const btCollisionObject* o, int triangleOrChild) const;
    const PhysicMaterial& materialOf(const btCollisionObject* o, int triangleOrChild) const;
    static RigidBody* liveBodyFor(const GameObject& o);
    static bool movedByComponent(const GameObject& o);

    template <class T>
    static int allocSlot(std::vector<T>& v, std::vector<int>& freeList) {
        if (!freeList.empty()) {
            const int s = freeList.back();
            freeList.pop_back();
            return s;
        }
        v.emplace_back();
        return int(v.size() - 1);
    }

    // -- the merged static mesh (MergedMesh.cpp) --
    void rebuildMerged();

    // -- bodies and their assignment (PhysicsBodies.cpp) --
    void buildSolo(int soloSlot);
    void freeSolo(int soloSlot);
    void buildBody(int slot, Vec3 gravity);
    void applyFlags(BodyState& b, Vec3 gravity);
    void applyFilter(btRigidBody& body, int layer);
    void unassign(int slot);
    void assign(int slot);
    void syncStructure(Vec3 gravity);
    void wakeAll();

    // -- transforms in and out (PhysicsSync.cpp) --
    void syncTransformsIn(double dt, Vec3 gravity);
    void moveKinematic(btRigidBody& body, btDefaultMotionState& motion, const btTransform& pose, double dt,
                       bool trigger);
    static bool markTeleport(btRigidBody& body, double dt);
    void readBodiesOut();

    // -- the step's phases (PhysicsStep.cpp) --
    void prepareBodies(double dt);
    void integrate(double dt, const Settings& settings);
    void restBodies();
    void collectContacts();
    void sweepTriggers();
    void findInsideMeshTriggers();
    void diffEvents();

    // -- events (PhysicsEvents.cpp) --
    void sendTrigger(Event::Kind kind, Collider& trigger, Collider& other);
    void sendCollision(Event::Kind kind, const CollisionPair& pair);
    // Ends every pair a leaving collider was part of, telling both sides.
    void endPairsOf(Collider& c);
};
