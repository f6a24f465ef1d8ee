/*
 * Runs a scene's rigid bodies, colliders, triggers and ray casts on Bullet. Components register
 * into slots, and their changes mark state dirty; syncStructure, called by step and raycastAll,
 * then places each dirty collider in the merged static mesh, in a rigid body's shape or in a
 * Bullet body of its own. syncTransformsIn copies moved objects into Bullet. After that, step
 * simulates, writes poses back and compares the touching pairs with those last dispatched, and
 * dispatchEvents delivers the differences to components. During the simulation, contact callbacks
 * rewrite a sphere's contacts on static and kinematic pieces so that it rolls over seams.
 */
#include "platform/physics/Physics.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

// ---- conversions -----------------------------------------------------------

namespace {

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's quaternion takes x, y, z, w, while the Quat constructor takes w first, so the two
// conversions list the parts in different orders. The identity is (0, 0, 0, 1) on the Bullet side
// and Quat(1, 0, 0, 0) on this side.
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform bt(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }

// Ids count up from 1 and are not handed out again, unlike slots, which are reused. That is why
// the pair maps and events are keyed by id. The atomic counter keeps ids distinct even when
// colliders are constructed on several threads.
std::atomic<uint64_t> nextColliderId{1};

PhysicsWorld* worldOf(const Component& c) { return &c.gameObject().scene().physics(); }

// Used where a Bullet object has no collider behind its user pointer, as with the merged body, or
// where the collider has no material.
const PhysicMaterial kDefaultMaterial{};

// The roles a Bullet object plays, kept in its user index.
enum Role : int { kRoleBody = 1, kRoleSolo = 2, kRoleMerged = 3 };

// Gives the largest scale factor by magnitude: (-2, 1, 0.5) yields 2. A Bullet sphere cannot be
// stretched, so makeShape and Collider::bounds both take this factor and agree on the radius.
float maxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

// ---- the world's bookkeeping ----------------------------------------------

struct MeshHolder {
    // The Bullet array holds raw pointers into vertices and indices, and the shape points at the
    // array. Neither vector may grow after build, or those pointers dangle. The declaration order
    // matters too: members are destroyed last to first, so info, shape and array go before the
    // data they read.
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btTriangleInfoMap> info;

    // Builds from triangles already in the frame the shape is used in.
    bool build(bool withEdgeInfo) {
        // Fewer than three indices means there is no triangle. The shape then stays null, and
        // callers take false to mean that there is nothing to collide with.
        if (indices.size() < 3) return false;
        array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(),
                                                             int(3 * sizeof(int)), int(vertices.size() / 3),
                                                             vertices.data(), int(3 * sizeof(btScalar)));
        // The tree is built once from the vertices as they are now. New geometry therefore needs a
        // new MeshHolder instead of an edit to this one.
        shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        if (withEdgeInfo) {
            info = std::make_unique<btTriangleInfoMap>();
            // Bullet records the angles at edges shared by neighbouring triangles and hangs the
            // map on the shape, where btAdjustInternalEdgeContacts finds it during a contact. The
            // map must therefore live as long as the shape. The merged mesh asks for it; meshes
            // made by makeShape do not.
            btGenerateInternalEdgeInfo(shape.get(), info.get());
        }
        return true;
    }
};

// Owns what one Bullet body's shape is made of. Bullet keeps raw pointers to shapes, compound
// children included, so a set must stay alive while its body is in the world. The root may point
// into either list and is not owned separately.
struct ShapeSet {
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<MeshHolder>> meshes;
    btCollisionShape* root = nullptr;
    // Call this after the body has left the world. The shapes list goes first because a compound
    // in it may hold pointers to mesh shapes owned by the second list.
    void clear() {
        root = nullptr;
        shapes.clear();
        meshes.clear();
    }
};

// Holds the Bullet world and the slot tables that tie it to components. The dispatcher,
// broadphase, solver and configuration are declared before the world because the world is
// constructed with pointers to them and must be destroyed before them.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    // Says where a collider currently lives: None is not placed yet, Merged is part of the one
    // static mesh, Solo has a kinematic Bullet body of its own, and InBody is a part of a
    // RigidBody's shape. The choice is made in assign and undone in unassign.
    enum class Mode { None, Merged, Solo, InBody };
    struct ColliderState {
        Collider* c = nullptr;
        Mode mode = Mode::None;
        int owner = -1;       // body slot (InBody) or solo slot (Solo)
        int childIndex = -1;  // compound child index inside its body
        bool dirty = true;
        // While the collider is merged or inside a body, a transform version that differs from
        // this one means its object has moved since its geometry was placed.
        uint64_t version = 0;  // transform version when it was placed
    };
    // Bullet's side of one RigidBody. With shapeDirty set, the whole Bullet body is built anew at
    // the next sync; with flagsDirty alone, applyFlags updates the existing one.
    struct BodyState {
        RigidBody* rb = nullptr;
        std::unique_ptr<btRigidBody> body;
        ShapeSet shapes;
        // After buildBody, the position in this list equals the compound child index, which is how
        // colliderOfObject turns a contact's index back into a collider.
        std::vector<int> colliders;  // slots, in child order
        std::vector<Mat4> childPoses;  // collider pose relative to the body, per child
        bool shapeDirty = true;
        bool flagsDirty = true;
        bool inWorld = false;
        uint64_t version = 0;
        // Compared together with version to tell who moved the object. If the world version
        // changed and the local one did not, a parent carried it; if both changed, its own
        // transform was set.
        uint64_t localVersion = 0;
        Vec3 scale{1};
        Vec3 prevPosition{0};
        btVector3 carry{0, 0, 0};  // velocity lent for riding a moving parent this step
        float sweepRadius = 0;  // a lone sphere's radius, for the trigger sweep
        btScalar boundRadius = 0;  // set for continuous-collision bodies
    };
    // A collider with a Bullet body to itself: triggers, spheres without a rigid body, and static
    // pieces that are not or no longer merged. The body reads its pose from the motion state, so
    // both live here together.
    struct SoloState {
        int collider = -1;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btDefaultMotionState> motion;
        ShapeSet shapes;
        uint64_t version = 0;
        Vec3 scale{1};
    };
    // The single static body for merged colliders. The two vectors run parallel to the mesh's
    // triangles: entry i describes the triangle that Bullet reports with index i.
    struct Merged {
        std::unique_ptr<btRigidBody> body;
        MeshHolder mesh;
        std::vector<int> triangleOwner;  // collider slot per triangle
        // These are raw pointers to materials owned by the colliders. Replacing a material or
        // removing a collider marks the mesh dirty, and the rebuild at the next sync refreshes the
        // table before a simulation reads it.
        std::vector<const PhysicMaterial*> triangleMaterial;  // read by the contact callback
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
        Vec3 relativeVelocity{0};
        std::vector<ContactPoint> contactsOnA;  // normals pointing toward a
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    // Components store indices into these vectors, not pointers, because growing a vector moves
    // its elements. A freed entry stays in place, and its index goes on the matching free list for
    // reuse.
    std::vector<ColliderState> colliders;
    std::vector<int> freeColliders;
    std::vector<BodyState> bodies;
    std::vector<int> freeBodies;
    std::vector<SoloState> solos;
    std::vector<int> freeSolos;
    Merged merged;
    bool structureDirty = false;
    // The path of one kinematic body during the current step. The pointer is not owned;
    // syncTransformsIn fills the list and step empties it once the simulation is over.
    struct Mover {
        btRigidBody* body;
        btTransform from, to;
    };
    std::vector<Mover> movers;  // kinematic bodies moving during this step
    int substep = 0, substeps = 1;

    // The Prev maps hold the pairs as of the last dispatchEvents, the Now maps those found by the
    // latest step. The differences between them become the events.
    std::map<PairKey, TriggerPair> triggersPrev, triggersNow;
    std::map<PairKey, CollisionPair> collisionsPrev, collisionsNow;
    struct Event {
        enum Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter } kind;
        PairKey key;
    };
    // An event carries a key and no pointers, so dispatchEvents looks the pair up again and
    // notices when a hook has removed it in the meantime.
    std::vector<Event> events;

    Impl() {
        // The last argument makes this a pre-tick callback: it runs at the start of a substep,
        // before Bullet looks for collisions. That lets it place the kinematic movers and empty
        // old manifolds in time.
        world.setInternalTickCallback(&Impl::beforeSubstep, this, true);
        // Static objects never move; moved ones go through updateSingleAabb.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        // A starting value; step overwrites it with the world's bounceThreshold setting before it
        // simulates.
        world.getSolverInfo().m_restitutionVelocityThreshold = 1.0f;
    }

    ~Impl() {
        // Bodies, solos and the merged body are declared after the world and so are destroyed
        // before it. Without these removals the world would still hold pointers to freed bodies
        // while it shuts down.
        for (auto& b : bodies)
            if (b.body && b.inWorld) world.removeRigidBody(b.body.get());
        for (auto& s : solos)
            if (s.body) world.removeRigidBody(s.body.get());
        if (merged.body) world.removeRigidBody(merged.body.get());
    }

    // A rolling sphere carries old contact points round with its spin, down into
    // the floor, where the solver pushes back and the marble hops. Spheres get
    // fresh contacts every substep instead.
    static void beforeSubstep(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        // Bullet puts a kinematic body at its new pose for the whole step; move it
        // there evenly over the substeps (each starts where the last one ended)
        // so what rides on it keeps pace.
        const btScalar a = btScalar(self->substep) / btScalar(std::max(1, self->substeps));
        // The fraction is taken before the counter goes up. With 4 substeps the movers stand at 0,
        // 1/4, 1/2 and 3/4 of their way, and step puts them at the end pose after the simulation.
        ++self->substep;
        for (const Mover& m : self->movers) {
            btTransform t;
            t.setOrigin(m.from.getOrigin().lerp(m.to.getOrigin(), a));
            t.setRotation(m.from.getRotation().slerp(m.to.getRotation(), a));
            m.body->setWorldTransform(t);
        }
        btDispatcher* d = w->getDispatcher();
        for (int i = 0; i < d->getNumManifolds(); ++i) {
            btPersistentManifold* m = d->getManifoldByIndexInternal(i);
            const bool sphere0 = m->getBody0()->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
            const bool sphere1 = m->getBody1()->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
            // Manifolds are emptied when exactly one side is a plain sphere; a pair of spheres
            // keeps its points. The test looks at the body's top shape, so a sphere inside a
            // compound does not count as one here.
            if (sphere0 != sphere1) m->clearManifold();
        }
    }

    // -- lookups --

    Collider* colliderOfObject(const btCollisionObject* o, int triangleOrChild) const {
        switch (o->getUserIndex()) {
            case kRoleBody: {
                // The second user index is the slot that buildBody stored. In a compound the
                // contact's index picks the child; for a single shape it is ignored and the lone
                // collider is returned. A body whose colliders gave no shape yields null.
                const BodyState& b = bodies[o->getUserIndex2()];
                if (b.colliders.empty()) return nullptr;
                if (triangleOrChild >= 0 && triangleOrChild < int(b.colliders.size()) && b.colliders.size() > 1)
                    return colliders[b.colliders[triangleOrChild]].c;
                return colliders[b.colliders.front()].c;
            }
            case kRoleSolo: return colliders[solos[o->getUserIndex2()].collider].c;
            case kRoleMerged:
                // The triangle index leads to the slot of the collider that supplied the triangle.
                // An index outside the table, such as the -1 passed when there is none, gives
                // null.
                if (triangleOrChild >= 0 && triangleOrChild < int(merged.triangleOwner.size()))
                    return colliders[merged.triangleOwner[triangleOrChild]].c;
                return nullptr;
        }
        return nullptr;
    }

    static const PhysicMaterial& materialOf(const btCollisionObject* o) {
        // The user pointer holds a Collider for bodies and solos and is null for the merged body,
        // which then gets the default here. A compound body is represented by its first collider,
        // whose material counts for the whole body.
        const auto* c = static_cast<const Collider*>(o->getUserPointer());
        return c && c->material() ? *c->material() : kDefaultMaterial;
    }

    static RigidBody* liveBodyFor(const GameObject& o) {
        // Starts at the object itself and climbs, so the nearest active and enabled body wins over
        // one further up. Disabled bodies are passed over as if they were absent.
        for (const GameObject* g = &o; g; g = g->parent()) {
            for (RigidBody* rb : g->getComponents<RigidBody>())
                if (rb->isActiveAndEnabled()) return rb;
        }
        return nullptr;
    }

    // -- slots --

    template <class T> static int allocSlot(std::vector<T>& v, std::vector<int>& freeList) {
        // The slot freed last is reused first. A slot from the free list comes back with whatever
        // was left in it, so the caller must have reset it or do so now. Growing the vector
        // invalidates references into it.
        if (!freeList.empty()) {
            const int s = freeList.back();
            freeList.pop_back();
            return s;
        }
        v.emplace_back();
        return int(v.size() - 1);
    }

    // -- shapes --

    // A collider's shape in its own frame (centre applied by the caller), scaled.
    btCollisionShape* makeShape(Collider& c, Vec3 scale, ShapeSet& set, bool allowMesh) {
        if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
            // The absolute value makes a mirrored scale give a positive size, and the floor of
            // 1e-4 below keeps a flat box from having zero thickness.
            const Vec3 he = glm::abs(box->size() * scale) * 0.5f;
            const float minHe = std::max(1e-4f, std::min({he.x, he.y, he.z}));
            auto s = std::make_unique<btBoxShape>(bt(glm::max(he, Vec3(1e-4f))));
            // The margin is a fifth of the thinnest half extent, at most 0.04, so that thin boxes
            // keep a core. A half thickness of 0.05 gives 0.01; a half extent of 0.5 would give
            // 0.1 and is capped at 0.04.
            s->setMargin(std::min(0.04f, minHe * 0.2f));
            set.shapes.push_back(std::move(s));
            return set.shapes.back().get();
        }
        if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
            set.shapes.push_back(std::make_unique<btSphereShape>(std::max(1e-4f, sphere->radius() * maxAbs(scale))));
            return set.shapes.back().get();
        }
        if (auto* mc = dynamic_cast<MeshCollider*>(&c)) {
            if (!allowMesh) {
                // Bullet's triangle mesh shape is meant for static and kinematic bodies and has no
                // usable inertia as a moving one. Null makes buildBody leave this collider out of
                // the shape.
                Log::warning("MeshCollider on " + c.gameObject().name() +
                             " cannot move under a dynamic body; use boxes and spheres");
                return nullptr;
            }
            if (!mc->mesh() || mc->mesh()->triangleCount() == 0) return nullptr;
            auto h = std::make_unique<MeshHolder>();
            for (const Vec3& v : mc->mesh()->vertices()) {
                // The scale is baked into the vertices because a Bullet pose holds only rotation
                // and position. This is why a change of scale makes syncTransformsIn rebuild the
                // shape instead of moving it.
                const Vec3 s = v * scale;
                h->vertices.insert(h->vertices.end(), {s.x, s.y, s.z});
            }
            // Triangles that name a vertex beyond the list are left out, since Bullet would read
            // past the end of the buffer when it builds the tree.
            const auto n = uint32_t(mc->mesh()->vertices().size());
            const auto& t = mc->mesh()->triangles();
            for (size_t i = 0; i + 2 < t.size(); i += 3)
                if (t[i] < n && t[i + 1] < n && t[i + 2] < n) h->indices.insert(h->indices.end(), {int(t[i]), int(t[i + 1]), int(t[i + 2])});
            if (!h->build(false)) return nullptr;
            btCollisionShape* s = h->shape.get();
            set.meshes.push_back(std::move(h));
            return s;
        }
        return nullptr;
    }

    static Vec3 centerOf(const Collider& c) {
        if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return b->center();
        if (auto* s = dynamic_cast<const SphereCollider*>(&c)) return s->center();
        return Vec3(0);
    }

    // World pose of a collider's shape: its object's pose with the centre offset.
    static btTransform colliderPose(const Collider& c) {
        const GameObject& o = c.gameObject();
        // The centre goes through the full transform, scale included: a centre of (0, 1, 0) on an
        // unrotated object scaled by 2 lies 2 above its origin. The pose itself carries no scale;
        // makeShape has put that into the shape.
        return bt(o.transformPoint(centerOf(c)), o.rotation());
    }

    // -- merged static mesh --

    void rebuildMerged() {
        merged.dirty = false;
        // The body leaves the world before the mesh it uses is replaced below, so Bullet is not
        // left with a pointer to a freed shape.
        if (merged.body) {
            world.removeRigidBody(merged.body.get());
            merged.body.reset();
        }
        merged.mesh = MeshHolder{};
        merged.triangleOwner.clear();
        merged.triangleMaterial.clear();

        struct VKey {
            int64_t x, y, z;
            bool operator<(const VKey& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
        };
        std::map<VKey, int> weld;
        std::vector<btScalar>& verts = merged.mesh.vertices;
        auto vertex = [&](Vec3 p) {
            // Positions are welded on a grid of 1e-4 units. An x of 1.00003 rounds to 10000 and
            // shares a vertex with 1.0, while 1.00007 rounds to 10001 and stays apart. The first
            // point in a cell sets the position for later ones, so touching pieces get exactly
            // equal corners.
            const VKey k{std::llround(double(p.x) * 1e4), std::llround(double(p.y) * 1e4), std::llround(double(p.z) * 1e4)};
            auto [it, added] = weld.try_emplace(k, int(verts.size() / 3));
            if (added) verts.insert(verts.end(), {p.x, p.y, p.z});
            return it->second;
        };
        struct Tri {
            int a, b, c, owner;
            int face;  // box face id, -1 for mesh triangles
        };
        std::vector<Tri> tris;
        // Box faces that meet back to back inside a run of flush boxes are dropped:
        // the marble can only ever touch them along the seam, where they would
        // throw it upwards.
        std::map<std::array<int, 4>, std::vector<int>> faces;
        int faceCount = 0;

        for (int slot = 0; slot < int(colliders.size()); ++slot) {
            // Slots are visited in order, so the same set of colliders gives the same vertices and
            // triangles in the same order.
            ColliderState& cs = colliders[slot];
            if (!cs.c || cs.mode != Mode::Merged) continue;
            const GameObject& o = cs.c->gameObject();
            const Mat4& m = o.localToWorld();
            // Remembers the transform that the triangles were made from. When it changes later,
            // syncStructure takes the collider out of the mesh.
            cs.version = o.transformVersion();
            if (auto* box = dynamic_cast<BoxCollider*>(cs.c)) {
                const Vec3 c = box->center(), h = box->size() * 0.5f;
                int idx[8];
                for (int i = 0; i < 8; ++i) {
                    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
                    // Corner 5, binary 101, is +x, -y, +z. The quad table below relies on this
                    // numbering; its first row, 1, 3, 7, 5, holds the corners with bit 0 set, the
                    // +x face.
                    const Vec3 corner = c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
                    idx[i] = vertex(Vec3(m * Vec4(corner, 1)));
                }
                // Faces as corner quads, wound so cross(b - a, c - a) points out.
                static const int quads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                                {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
                // A negative determinant means the transform mirrors the piece, which turns the
                // winding inside out. Swapping the second and fourth corners reverses the loop, so
                // the normals still point outward as the edge data needs.
                const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
                for (const auto& q : quads) {
                    int a = idx[q[0]], b = idx[q[1]], cc = idx[q[2]], d = idx[q[3]];
                    if (mirrored) std::swap(b, d);
                    std::array<int, 4> key{a, b, cc, d};
                    // Two boxes sharing a face list its four welded corners in opposite winding,
                    // so the ids are sorted to give both the same key. The face has to match
                    // corner for corner; a partial overlap gives different keys and both faces
                    // stay.
                    std::sort(key.begin(), key.end());
                    const int face = faceCount++;
                    faces[key].push_back(face);
                    tris.push_back({a, b, cc, slot, face});
                    tris.push_back({a, cc, d, slot, face});
                }
            } else if (auto* mc = dynamic_cast<MeshCollider*>(cs.c)) {
                if (!mc->mesh()) continue;
                const auto& mv = mc->mesh()->vertices();
                const auto& mt = mc->mesh()->triangles();
                std::vector<int> map(mv.size());
                // Maps the mesh's own vertex numbers to welded ones. Vertices are moved to world
                // space here, so the merged body can sit at the identity pose.
                for (size_t i = 0; i < mv.size(); ++i) map[i] = vertex(Vec3(m * Vec4(mv[i], 1)));
                const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
                for (size_t i = 0; i + 2 < mt.size(); i += 3) {
                    if (mt[i] >= mv.size() || mt[i + 1] >= mv.size() || mt[i + 2] >= mv.size()) continue;
                    int a = map[mt[i]], b = map[mt[i + 1]], c = map[mt[i + 2]];
                    if (mirrored) std::swap(b, c);
                    // Face -1 keeps mesh triangles out of the hidden-face test, which works on
                    // whole box faces.
                    tris.push_back({a, b, c, slot, -1});
                }
            }
        }
        // Faces can be judged only after the last box has been added, because the partner of a
        // face may come from a later slot. For boxes spanning x 0 to 1 and 1 to 2 with equal y and
        // z, the two faces at x = 1 share a key and both go.
        std::set<int> hiddenFaces;
        for (const auto& [key, list] : faces)
            if (list.size() >= 2)
                for (int f : list) hiddenFaces.insert(f);

        auto& idx = merged.mesh.indices;
        for (const Tri& t : tris) {
            if (t.face >= 0 && hiddenFaces.count(t.face)) continue;
            // Welding can pull two corners of a small triangle onto one vertex. Such slivers, and
            // those whose cross product is almost zero, have no usable normal and would upset the
            // edge data.
            if (t.a == t.b || t.b == t.c || t.a == t.c) continue;
            const Vec3 pa(verts[3 * t.a], verts[3 * t.a + 1], verts[3 * t.a + 2]);
            const Vec3 pb(verts[3 * t.b], verts[3 * t.b + 1], verts[3 * t.b + 2]);
            const Vec3 pc(verts[3 * t.c], verts[3 * t.c + 1], verts[3 * t.c + 2]);
            if (glm::length(glm::cross(pb - pa, pc - pa)) < 1e-10f) continue;
            // Index triple, owner and material are added together, once per surviving triangle.
            // Skipping one of the three pushes would shift the later entries and credit contacts
            // to the wrong collider.
            idx.insert(idx.end(), {t.a, t.b, t.c});
            merged.triangleOwner.push_back(t.owner);
            merged.triangleMaterial.push_back(colliders[t.owner].c->material().get());
        }
        // Without a single triangle there is no merged body, and merged.body stays null until a
        // later rebuild finds some.
        if (!merged.mesh.build(true)) return;
        // Lets contactAdded reach the material table from the shape alone. The address stays good
        // because the vector is a member of Impl; rebuilding changes its contents, not its place.
        merged.mesh.shape->setUserPointer(&merged.triangleMaterial);
        ++merged.rebuilds;
        // Mass 0 makes the body static. The vertices are already in world space, so the default
        // identity pose is the right one. The material callback flag set below is what makes
        // Bullet call contactAdded for this body.
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, merged.mesh.shape.get());
        merged.body = std::make_unique<btRigidBody>(ci);
        merged.body->setCollisionFlags(merged.body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                                       btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        merged.body->setUserIndex(kRoleMerged);
        merged.body->setUserIndex2(0);
        merged.body->setUserPointer(nullptr);
        merged.body->setFriction(kDefaultMaterial.dynamicFriction);
        world.addRigidBody(merged.body.get());
    }

    // -- solo colliders --

    void buildSolo(int soloSlot) {
        SoloState& s = solos[soloSlot];
        ColliderState& cs = colliders[s.collider];
        Collider& c = *cs.c;
        // Also used to rebuild an existing solo after a change of scale, so the old body is taken
        // out of the world and destroyed before its shapes are cleared.
        if (s.body) world.removeRigidBody(s.body.get());
        s.body.reset();
        s.shapes.clear();
        const GameObject& o = c.gameObject();
        s.scale = o.lossyScale();
        s.version = o.transformVersion();
        btCollisionShape* shape = makeShape(c, s.scale, s.shapes, true);
        // A mesh collider without a mesh or triangles ends here with no body. The slot stays
        // reserved, and the other methods skip solos whose body is null.
        if (!shape) return;
        const btTransform pose = colliderPose(c);
        s.motion = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo ci(0, s.motion.get(), shape);
        s.body = std::make_unique<btRigidBody>(ci);
        // The flags go on before addRigidBody, because Bullet chooses the collision group from
        // them on entry: a kinematic body joins the static group and is paired with dynamic
        // bodies, not with other static or kinematic ones.
        int flags = s.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                    btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (c.isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.body->setCollisionFlags(flags);
        // A sleeping kinematic body is skipped when Bullet works out speeds from movement. Turning
        // deactivation off before the body enters the world keeps it included.
        s.body->setActivationState(DISABLE_DEACTIVATION);
        s.body->setUserIndex(kRoleSolo);
        s.body->setUserIndex2(soloSlot);
        s.body->setUserPointer(&c);
        world.addRigidBody(s.body.get());
    }

    void freeSolo(int soloSlot) {
        SoloState& s = solos[soloSlot];
        if (s.body) world.removeRigidBody(s.body.get());
        // Resetting the slot destroys the body, so it must have left the world first. It also
        // leaves a clean state for allocSlot to hand out again.
        s = SoloState{};
        freeSolos.push_back(soloSlot);
    }

    // -- bodies --

    void buildBody(int slot, Vec3 gravity) {
        BodyState& b = bodies[slot];
        RigidBody& rb = *b.rb;
        // A rebuilt body keeps the speed it had in Bullet. On the first build there is no Bullet
        // body, and the values stored in the component, such as those removeBody saved, are used
        // instead.
        Vec3 keepV = rb.velocity_, keepW = rb.angularVelocity_;
        if (b.body) {
            keepV = vec(b.body->getLinearVelocity());
            keepW = vec(b.body->getAngularVelocity());
            if (b.inWorld) world.removeRigidBody(b.body.get());
        }
        b.body.reset();
        b.inWorld = false;
        b.shapes.clear();
        b.childPoses.clear();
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
            Collider& c = *colliders[cslot].c;
            // Mesh shapes are allowed when the body is kinematic. The collider's own world scale
            // goes into the shape, so the pose relative to the body needs rotation and offset
            // only.
            btCollisionShape* shape = makeShape(c, c.gameObject().lossyScale(), b.shapes, rb.isKinematic());
            if (!shape) continue;
            const btTransform rel = bodyPose.inverse() * colliderPose(c);
            parts.push_back({shape, rel});
            kept.push_back(cslot);
            colliders[cslot].version = c.gameObject().transformVersion();
        }
        // Colliders that gave no shape are dropped from the list. Otherwise the compound's child
        // numbers and the list positions would drift apart, and contacts would name the wrong
        // collider.
        b.colliders = kept;
        for (size_t i = 0; i < b.colliders.size(); ++i) colliders[b.colliders[i]].childIndex = int(i);

        btCollisionShape* root = nullptr;
        // A lone shape sitting exactly on the body is used directly, without a compound. The
        // rotation test takes the absolute value of w, since a quaternion and its negative are the
        // same rotation. A lone sphere handled this way is recognised as a sphere by beforeSubstep
        // and by the trigger sweep in step.
        const bool single = parts.size() == 1 && parts[0].second.getOrigin().length2() < 1e-12f &&
                            std::abs(std::abs(parts[0].second.getRotation().w()) - 1) < 1e-6f;
        if (single) {
            root = parts[0].first;
            if (auto* sph = dynamic_cast<btSphereShape*>(root)) b.sweepRadius = sph->getRadius();
        } else if (!parts.empty()) {
            auto compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
            for (auto& [shape, rel] : parts) compound->addChildShape(rel, shape);
            root = compound.get();
            b.shapes.shapes.push_back(std::move(compound));
        } else {
            // A body without usable colliders still needs a shape for Bullet, so it gets an empty
            // one. Below it also becomes kinematic and loses its contact response.
            b.shapes.shapes.push_back(std::make_unique<btEmptyShape>());
            root = b.shapes.shapes.back().get();
        }
        b.shapes.root = root;

        const bool dynamic = !rb.isKinematic() && rb.mass() > 0 && !parts.empty();
        btVector3 inertia(0, 0, 0);
        // Mass 0 tells Bullet that forces do not move the body. That applies to kinematic bodies
        // and to bodies without a shape, for which no inertia is computed.
        const float mass = dynamic ? rb.mass() : 0.0f;
        if (dynamic) root->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, root, inertia);
        // Bullet's own damping is off because step applies the component's drag itself; leaving
        // both on would slow the body twice.
        ci.m_linearDamping = 0;
        ci.m_angularDamping = 0;
        ci.m_startWorldTransform = bodyPose;
        b.body = std::make_unique<btRigidBody>(ci);
        b.body->setUserIndex(kRoleBody);
        b.body->setUserIndex2(slot);
        b.body->setUserPointer(b.colliders.empty() ? nullptr : colliders[b.colliders.front()].c);
        // With deactivation off the body does not fall asleep, which is why RigidBody::isSleeping
        // can answer false without asking Bullet.
        b.body->setActivationState(DISABLE_DEACTIVATION);
        int flags = b.body->getCollisionFlags();
        if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        if (parts.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.body->setCollisionFlags(flags);
        if (dynamic) {
            b.body->setLinearVelocity(bt(keepV));
            b.body->setAngularVelocity(bt(keepW));
        }
        b.shapeDirty = false;
        b.flagsDirty = true;
        b.prevPosition = o.position();
        world.addRigidBody(b.body.get());
        b.inWorld = true;
        // This has to come after addRigidBody, because Bullet hands the world's gravity to a
        // dynamic body as it enters and would overwrite a body that has gravity turned off.
        applyFlags(b, gravity);
    }

    void applyFlags(BodyState& b, Vec3 gravity) {
        b.flagsDirty = false;
        RigidBody& rb = *b.rb;
        btRigidBody* body = b.body.get();
        if (!body) return;
        // With the disable flag set, a later world.setGravity leaves the body alone. Clearing the
        // body's own gravity is needed as well, since Bullet stores the value in each body.
        if (rb.useGravity() && !rb.isKinematic()) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(bt(gravity));
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        // Fast bodies are kept from tunnelling by finer substeps (see step), not by
        // Bullet's swept contacts, which skip the seam handling of the merged mesh.
        body->setCcdMotionThreshold(0);
        body->setCcdSweptSphereRadius(0);
        b.boundRadius = 0;
        if (rb.continuousCollision() && b.shapes.root) {
            btVector3 center;
            // The bounding radius is what step uses to choose the number of substeps. It stays 0
            // for bodies without continuous collision, which step then ignores in that
            // calculation.
            b.shapes.root->getBoundingSphere(center, b.boundRadius);
        }
    }

    // -- assignment of colliders to Bullet objects --

    void unassign(int slot) {
        ColliderState& cs = colliders[slot];
        switch (cs.mode) {
            // Leaving the merged mesh or a body marks the holder for a rebuild at the next sync;
            // leaving a solo destroys its Bullet body at once. The mode must still be the old one
            // here, so callers unassign before they reset the slot.
            case Mode::Merged: merged.dirty = true; break;
            case Mode::Solo: freeSolo(cs.owner); break;
            case Mode::InBody: {
                BodyState& b = bodies[cs.owner];
                b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), slot), b.colliders.end());
                b.shapeDirty = true;
                break;
            }
            case Mode::None: break;
        }
        cs.mode = Mode::None;
        cs.owner = -1;
        cs.childIndex = -1;
    }

    void assign(int slot) {
        ColliderState& cs = colliders[slot];
        cs.dirty = false;
        Collider& c = *cs.c;
        RigidBody* rb = liveBodyFor(c.gameObject());
        Mode mode;
        int owner = -1;
        // The order of the tests is the rule. A trigger gets its own body even beneath a
        // RigidBody, because the missing contact response applies to a whole Bullet object. Next
        // comes the nearest registered body. Merging is left for static boxes and meshes that have
        // not been evicted, and the rest go solo.
        if (c.isTrigger()) {
            mode = Mode::Solo;
        } else if (rb && rb->slot_ >= 0) {
            mode = Mode::InBody;
            owner = rb->slot_;
        } else if (c.mergeable() && !c.evicted_ && !dynamic_cast<SphereCollider*>(&c)) {
            mode = Mode::Merged;
        } else {
            mode = Mode::Solo;
        }
        // hierarchyChanged marks whole subtrees dirty, so many colliders arrive here with nothing
        // changed. Returning early saves a costly rebuild of the mesh or body. A solo collider
        // does not return and is built anew.
        if (mode == cs.mode && (mode != Mode::InBody || owner == cs.owner) && mode != Mode::Solo) return;
        unassign(slot);
        cs.mode = mode;
        switch (mode) {
            case Mode::Merged: merged.dirty = true; break;
            case Mode::InBody:
                cs.owner = owner;
                bodies[owner].colliders.push_back(slot);
                // Sorting by slot makes the child order independent of the order in which
                // colliders were assigned.
                std::sort(bodies[owner].colliders.begin(), bodies[owner].colliders.end());
                bodies[owner].shapeDirty = true;
                break;
            case Mode::Solo: {
                const int s = allocSlot(solos, freeSolos);
                solos[s].collider = slot;
                cs.owner = s;
                buildSolo(s);
                break;
            }
            case Mode::None: break;
        }
    }

    void syncStructure(Vec3 gravity) {
        // A merged collider that moved is taken out of the mesh for good.
        for (int slot = 0; slot < int(colliders.size()); ++slot) {
            // While a rebuild is pending the test is skipped: the rebuild will read the new poses
            // anyway, and a newly merged collider has no valid version until then. The loop itself
            // does not set merged.dirty, so several pieces that moved together are caught in one
            // pass.
            ColliderState& cs = colliders[slot];
            if (cs.c && cs.mode == Mode::Merged && !merged.dirty &&
                cs.c->gameObject().transformVersion() != cs.version) {
                cs.c->evicted_ = true;
                cs.dirty = true;
                structureDirty = true;
            }
        }
        if (structureDirty) {
            structureDirty = false;
            for (int slot = 0; slot < int(colliders.size()); ++slot)
                if (colliders[slot].c && colliders[slot].dirty) assign(slot);
        }
        // Bodies and the mesh come after the assignments because assign only marks them dirty.
        // However many colliders changed hands, a body and the merged mesh are built once per
        // sync.
        for (int slot = 0; slot < int(bodies.size()); ++slot) {
            BodyState& b = bodies[slot];
            if (!b.rb) continue;
            if (b.shapeDirty) buildBody(slot, gravity);
            else if (b.flagsDirty) applyFlags(b, gravity);
        }
        if (merged.dirty) rebuildMerged();
    }

    // Writes moved objects into Bullet. Kinematic movers go through their motion
    // state so the contact solver sees their speed; a jump that fast is a teleport.
    void syncTransformsIn(double dt, Vec3 gravity) {
        for (int slot = 0; slot < int(solos.size()); ++slot) {
            SoloState& s = solos[slot];
            if (!s.body) continue;
            const GameObject& o = colliders[s.collider].c->gameObject();
            if (o.transformVersion() == s.version) continue;
            // The scale is part of the shape, so a change means a rebuild. The rebuilt body starts
            // at its new pose with no speed from the jump.
            if (glm::any(glm::epsilonNotEqual(o.lossyScale(), s.scale, 1e-6f))) {
                buildSolo(slot);
                continue;
            }
            s.version = o.transformVersion();
            moveKinematic(*s.body, *s.motion, colliderPose(*colliders[s.collider].c), dt);
        }
        for (int slot = 0; slot < int(bodies.size()); ++slot) {
            BodyState& b = bodies[slot];
            if (!b.rb || !b.body) continue;
            const GameObject& o = b.rb->gameObject();
            bool rebuild = glm::any(glm::epsilonNotEqual(o.lossyScale(), b.scale, 1e-6f));
            // A collider on a child that moved relative to the body reshapes it.
            for (int cslot : b.colliders) {
                const GameObject& co = colliders[cslot].c->gameObject();
                // Colliders on the body's own object are left out, since they move with it and
                // their version changes whenever it moves. Those on children count as moved here
                // because step refreshes their stored version after it has moved the body itself.
                if (&co != &o && co.transformVersion() != colliders[cslot].version) {
                    colliders[cslot].version = co.transformVersion();
                    rebuild = true;
                }
            }
            if (rebuild) {
                buildBody(slot, gravity);
                continue;
            }
            if (o.transformVersion() == b.version) continue;
            // A dynamic body whose world pose changed while its local one did not was taken along
            // by a parent. If the local pose changed too, the game placed the object, and the last
            // branch puts the body there directly while keeping its velocity.
            const bool carried = !b.body->isKinematicObject() && o.localTransformVersion() == b.localVersion;
            if (carried && dt <= 0) continue;  // queries between steps leave riders to the step
            b.version = o.transformVersion();
            const btTransform pose = bt(o.position(), o.rotation());
            if (b.body->isKinematicObject()) {
                const btTransform before = b.body->getWorldTransform();
                b.body->setWorldTransform(pose);
                // The pose is set in full for now, so Bullet can work out the speed for the whole
                // step; beforeSubstep then spreads the movement over the substeps. A teleport is
                // not recorded and stays at its new pose.
                if (dt > 0 && !markTeleport(*b.body, dt)) movers.push_back({b.body.get(), before, pose});
            } else if (carried) {
                // Carried by a moving parent: lend the body the parent's motion as
                // velocity for this step, so what it rides on does not shove it.
                const btVector3 own = b.body->getLinearVelocity() - b.carry;
                // The parent's shift becomes a speed: 0.02 units in a dt of 0.01 lends 2 units per
                // second. The position is left to the solver, while the rotation is copied at
                // once. After the simulation, step takes the loan back.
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
            // Automatic updates of bounding boxes are off for inactive objects, so the broadphase
            // is told directly about the new place.
            world.updateSingleAabb(b.body.get());
        }
    }

    void moveKinematic(btRigidBody& body, btDefaultMotionState& motion, const btTransform& pose, double dt) {
        const btTransform before = body.getWorldTransform();
        motion.setWorldTransform(pose);
        body.setWorldTransform(pose);
        // The motion state has been given the new pose as well, because Bullet reads a kinematic
        // body's pose from there when a step begins and would otherwise put the old one back.
        if (dt > 0 && !markTeleport(body, dt)) movers.push_back({&body, before, pose});
        world.updateSingleAabb(&body);
    }

    // Bullet gives a kinematic body the speed of its move over the step; a jump
    // faster than any piece moves is a teleport and must not hit with that speed.
    static bool markTeleport(btRigidBody& body, double dt) {
        // The interpolation pose is where the body stood at the last step, and Bullet measures
        // speed from it. With a dt of 0.01 the limit is 2 units; a longer move copies the new pose
        // over the old one, so the measured speed is zero.
        const btTransform& before = body.getInterpolationWorldTransform();
        if ((body.getWorldTransform().getOrigin() - before.getOrigin()).length() <= 200.0 * dt) return false;
        body.setInterpolationWorldTransform(body.getWorldTransform());
        return true;
    }
};

// The world being stepped, for the seam test inside the contact callback.
static btCollisionWorld* gSteppingWorld = nullptr;

// The surface right under the sphere (along gravity), if there is one within
// its reach: the plane it rests on.
static bool supportBelow(const btVector3& center, btScalar radius, const btCollisionObject* sphere,
                         btVector3& normal, btVector3& point) {
    // Set only while step is simulating. Outside of it there is no world to ask, and the contact
    // stays as Bullet made it.
    if (!gSteppingWorld) return false;
    struct Below : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        Below(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The ray starts at the sphere's centre and would meet the sphere itself first.
            // Triggers are left out as well, because nothing can rest on them.
            if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    btVector3 down = static_cast<btDynamicsWorld*>(gSteppingWorld)->getGravity();
    // Falls back to straight down when there is no gravity. The ray reaches 0.1 past the surface,
    // so a sphere of radius 0.5 finds ground up to 0.6 below its centre.
    down = down.length2() > 1e-12f ? down.normalized() : btVector3(0, -1, 0);
    const btVector3 to = center + down * (radius + 0.1f);
    Below cb(center, to, sphere);
    gSteppingWorld->rayTest(center, to, cb);
    if (!cb.hasHit() || cb.m_hitNormalWorld.length2() < 1e-12f) return false;
    normal = cb.m_hitNormalWorld.normalized();
    point = cb.m_hitPointWorld;
    return true;
}

// A sphere touches a plane right under its centre. Contacts with a flat piece
// are put there. At a seam between flush pieces Bullet reports an edge, ahead
// of the centre and tilted; the spin drives that point into the face and the
// solver lifts the marble. An edge contact whose point lies on the plane the
// sphere rests on is such a seam; any other edge (the end of the track, a step)
// keeps its contact.
static void smoothSphereContact(btManifoldPoint& cp, bool staticIsA, const btCollisionObjectWrapper* staticW,
                                const btCollisionObjectWrapper* sphereW) {
    if (sphereW->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return;
    const btTransform& st = staticW->getWorldTransform();
    const btVector3 c = sphereW->getWorldTransform().getOrigin();
    // The normal on B points toward A: from the piece toward the sphere when the piece is B.
    const btVector3 towardSphere = staticIsA ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB;
    btVector3 face, onFace;
    const int type = staticW->getCollisionShape()->getShapeType();
    if (type == TRIANGLE_SHAPE_PROXYTYPE) {
        const auto* tri = static_cast<const btTriangleShape*>(staticW->getCollisionShape());
        const btVector3 v0 = st * tri->m_vertices1[0], v1 = st * tri->m_vertices1[1], v2 = st * tri->m_vertices1[2];
        // The cross product gives the triangle's normal, but its side depends on the winding, so
        // it is flipped towards the sphere's centre. Triangles with almost no area have no
        // direction to offer and are left alone.
        face = (v1 - v0).cross(v2 - v0);
        if (face.length2() < 1e-20f) return;
        face.normalize();
        if ((c - v0).dot(face) < 0) face = -face;
        onFace = v0;
    } else if (type == BOX_SHAPE_PROXYTYPE) {
        // The box face that faces the contact most.
        const btVector3 half = static_cast<const btBoxShape*>(staticW->getCollisionShape())->getHalfExtentsWithMargin();
        btScalar best = -2;
        for (int axis = 0; axis < 3; ++axis)
            for (btScalar sign : {btScalar(1), btScalar(-1)}) {
                // Tries both directions of the box's three axes and keeps the one closest to the
                // contact normal. The start value of -2 lies below the dot product of two unit
                // vectors, so the first try is taken.
                const btVector3 n = st.getBasis().getColumn(axis) * sign;
                if (n.dot(towardSphere) > best) {
                    best = n.dot(towardSphere);
                    face = n;
                    onFace = st.getOrigin() + n * half[axis];
                }
            }
    } else {
        return;
    }
    // A dot product of 0.9999 is an angle of about 0.8 degrees. A contact closer to the face
    // normal than that is a plain face contact and skips the ray test.
    if (towardSphere.dot(face) < 0.9999f) {
        // An edge or a corner: a seam only if it lies on the plane under the sphere.
        btVector3 n, p;
        if (!supportBelow(c, 0.0f + static_cast<const btSphereShape*>(sphereW->getCollisionShape())->getRadius(),
                          sphereW->getCollisionObject(), n, p))
            return;
        const btVector3 contact = staticIsA ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
        // The contact counts as a seam when its normal is within 60 degrees of the supporting
        // plane's normal and its point lies within 0.002 units of that plane. The far end of a
        // track or the edge of a step fails one of the two and keeps its own contact.
        if (n.dot(towardSphere) < 0.5f || std::abs((contact - p).dot(n)) > 2e-3f) return;
        face = n;
        onFace = p;
    }
    const btScalar r = static_cast<const btSphereShape*>(sphereW->getCollisionShape())->getRadius();
    // The gap between sphere and plane, negative when they overlap. With a radius of 0.5 and the
    // centre 0.49 above the plane, dist is -0.01: onSphere lies 0.5 below the centre, and onPiece
    // 0.49 below it, on the plane.
    const btScalar dist = (c - onFace).dot(face) - r;
    const btVector3 onSphere = c - face * r;
    const btVector3 onPiece = c - face * (r + dist);
    cp.m_distance1 = dist;
    if (staticIsA) {
        // Bullet's normal points from B to A, so its sign depends on which side the piece is. The
        // local points are written with the world ones because Bullet recomputes positions and
        // distance from them when it refreshes a manifold, which would otherwise undo the change.
        cp.m_normalWorldOnB = -face;
        cp.m_positionWorldOnA = onPiece;
        cp.m_positionWorldOnB = onSphere;
        cp.m_localPointA = st.invXform(onPiece);
        cp.m_localPointB = sphereW->getWorldTransform().invXform(onSphere);
    } else {
        cp.m_normalWorldOnB = face;
        cp.m_positionWorldOnA = onSphere;
        cp.m_positionWorldOnB = onPiece;
        cp.m_localPointA = sphereW->getWorldTransform().invXform(onSphere);
        cp.m_localPointB = st.invXform(onPiece);
    }
}

// Smooth seams for spheres on static and kinematic pieces; per-triangle
// materials of the merged mesh.
static bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                         const btCollisionObjectWrapper* w1, int partId1, int index1) {
    const bool static0 = w0->getCollisionObject()->isStaticOrKinematicObject();
    const btCollisionObjectWrapper* pieceW = static0 ? w0 : w1;
    const btCollisionObjectWrapper* otherW = static0 ? w1 : w0;
    // Both objects can be dynamic when one of them carries the callback flag. There is then no
    // piece to smooth, and the contact stays as it is.
    if (!pieceW->getCollisionObject()->isStaticOrKinematicObject()) return false;
    const bool merged = pieceW->getCollisionObject()->getUserIndex() == kRoleMerged;
    const int tri = static0 ? index0 : index1;
    // The edge data is applied first and corrects the normal at inner edges of the mesh.
    // smoothSphereContact then works from that corrected normal. In the other order the adjustment
    // could tilt a contact that had already been put under the centre.
    if (merged) btAdjustInternalEdgeContacts(cp, pieceW, otherW, static0 ? partId0 : partId1, tri);
    smoothSphereContact(cp, static0, pieceW, otherW);
    if (!merged) return true;
    // Each triangle has its piece's material (the table hangs on the shape).
    const auto* owners = static_cast<const std::vector<const PhysicMaterial*>*>(
        pieceW->getCollisionObject()->getCollisionShape()->getUserPointer());
    const PhysicMaterial* pm = owners && tri >= 0 && tri < int(owners->size()) ? (*owners)[tri] : &kDefaultMaterial;
    const PhysicMaterial& om = PhysicsWorld::Impl::materialOf(otherW->getCollisionObject());
    // Bullet has already filled these values through the combine callbacks, which see the default
    // material for the merged body. They are replaced with the average for the triangle's own
    // piece: 0.4 and 0.6 give 0.5.
    cp.m_combinedFriction = (pm->dynamicFriction + om.dynamicFriction) * 0.5f;
    cp.m_combinedRestitution = (pm->bounciness + om.bounciness) * 0.5f;
    return true;
}

static btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (PhysicsWorld::Impl::materialOf(a).dynamicFriction + PhysicsWorld::Impl::materialOf(b).dynamicFriction) * 0.5f;
}

static btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (PhysicsWorld::Impl::materialOf(a).bounciness + PhysicsWorld::Impl::materialOf(b).bounciness) * 0.5f;
}

static btScalar noRollingFriction(const btCollisionObject*, const btCollisionObject*) { return 0; }

static void installCallbacks() {
    // These hooks are globals of Bullet, shared by the whole process, not by one world. Installing
    // them for another world changes nothing, since the same functions are set again.
    gContactAddedCallback = contactAdded;
    gCalculateCombinedFrictionCallback = combinedFriction;
    gCalculateCombinedRestitutionCallback = combinedRestitution;
    gCalculateCombinedRollingFrictionCallback = noRollingFriction;
    gCalculateCombinedSpinningFrictionCallback = noRollingFriction;
}

// ---- PhysicsWorld ----------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) { installCallbacks(); }

PhysicsWorld::~PhysicsWorld() = default;

// Bodies carry their own copy of gravity, or zero when they do not use it, so they are marked and
// applyFlags hands out the new value at the next sync.
void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(bt(g));
    for (auto& b : impl_->bodies)
        if (b.rb) b.flagsDirty = true;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    for (const auto& b : impl_->bodies) s.bodies += b.rb && b.inWorld;
    for (const auto& so : impl_->solos) s.soloColliders += so.body != nullptr;
    for (const auto& c : impl_->colliders) s.mergedColliders += c.c && c.mode == Impl::Mode::Merged;
    s.mergedTriangles = int(impl_->merged.triangleOwner.size());
    s.mergedRebuilds = impl_->merged.rebuilds;
    return s;
}

void PhysicsWorld::addCollider(Collider& c) {
    // A collider that already has a slot is ignored, so a repeated call does no harm. No Bullet
    // object is made yet; the next syncStructure does that through assign, as new states start out
    // dirty.
    if (c.slot_ >= 0) return;
    const int slot = Impl::allocSlot(impl_->colliders, impl_->freeColliders);
    impl_->colliders[slot] = Impl::ColliderState{};
    impl_->colliders[slot].c = &c;
    c.slot_ = slot;
    impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (c.slot_ < 0) return;
    Impl& im = *impl_;
    const int slot = c.slot_;
    // A piece that switches its collider would rebuild the merged mesh each time.
    if (im.colliders[slot].mode == Impl::Mode::Merged) c.evicted_ = true;
    // unassign needs the old state to find the holder, so it runs before the slot is reset and put
    // on the free list.
    im.unassign(slot);
    im.colliders[slot] = Impl::ColliderState{};
    im.freeColliders.push_back(slot);
    c.slot_ = -1;
    im.structureDirty = true;
    // Pairs it was part of end now; the survivor hears the exit.
    std::vector<Impl::TriggerPair> exits;
    for (auto* pairs : {&im.triggersPrev, &im.triggersNow})
        for (auto it = pairs->begin(); it != pairs->end();) {
            if (it->second.trigger == &c || it->second.other == &c) {
                // Exits are collected from triggersPrev, the pairs that have been dispatched. A
                // pair found only by the latest step has not been announced, so it is dropped
                // without an exit.
                if (pairs == &im.triggersPrev) exits.push_back(it->second);
                it = pairs->erase(it);
            } else {
                ++it;
            }
        }
    for (auto* pairs : {&im.collisionsPrev, &im.collisionsNow})
        for (auto it = pairs->begin(); it != pairs->end();)
            it = (it->second.a == &c || it->second.b == &c) ? pairs->erase(it) : std::next(it);
    im.events.erase(std::remove_if(im.events.begin(), im.events.end(),
                                   [&](const Impl::Event& e) {
                                       // Events not yet sent that name this collider are removed
                                       // too, so dispatchEvents does not look for a pair that has
                                       // been erased.
                                       return e.key.first == c.colliderId() || e.key.second == c.colliderId();
                                   }),
                    im.events.end());
    for (const auto& p : exits) {
        // The hooks run last, after the collider has lost its slot and its pairs are gone, so a
        // hook that calls back into the world finds consistent tables. The survivor's own object
        // hears it, and the object of its rigid body too when that is a different one.
        Collider& survivor = p.trigger == &c ? *p.other : *p.trigger;
        Collider& gone = p.trigger == &c ? *p.trigger : *p.other;
        for (const auto& comp : survivor.gameObject().components())
            if (comp->isActiveAndEnabled()) comp->onTriggerExit(gone);
        RigidBody* rb = Impl::liveBodyFor(survivor.gameObject());
        if (rb && &rb->gameObject() != &survivor.gameObject())
            for (const auto& comp : rb->gameObject().components())
                if (comp->isActiveAndEnabled()) comp->onTriggerExit(gone);
    }
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (c.slot_ < 0) return;
    Impl::ColliderState& cs = impl_->colliders[c.slot_];
    // Rebuild whatever holds it.
    impl_->unassign(c.slot_);
    // unassign has set the mode to None, so assign cannot take its early return and builds the
    // collider anew even when it ends up in the same place.
    cs.dirty = true;
    impl_->structureDirty = true;
}

void PhysicsWorld::addBody(RigidBody& rb) {
    if (rb.slot_ >= 0) return;
    const int slot = Impl::allocSlot(impl_->bodies, impl_->freeBodies);
    impl_->bodies[slot] = Impl::BodyState{};
    impl_->bodies[slot].rb = &rb;
    rb.slot_ = slot;
    // Colliders beneath this object may have been merged or solo until now. Marking them lets
    // assign move them into the body, whose own Bullet object is built at the next sync because a
    // new BodyState starts with shapeDirty set.
    hierarchyChanged(rb.gameObject());
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    Impl& im = *impl_;
    Impl::BodyState& b = im.bodies[rb.slot_];
    if (b.body) {
        // The speed is saved in the component, so a body that is disabled and enabled again goes
        // on as before; buildBody reads it from there.
        rb.velocity_ = vec(b.body->getLinearVelocity());
        rb.angularVelocity_ = vec(b.body->getAngularVelocity());
        if (b.inWorld) im.world.removeRigidBody(b.body.get());
    }
    for (int cslot : b.colliders) {
        // The states are reset by hand because unassign would erase from b.colliders while this
        // loop walks over it. The colliders keep their slots and are assigned afresh at the next
        // sync, to a body further up or as static pieces.
        im.colliders[cslot].mode = Impl::Mode::None;
        im.colliders[cslot].owner = -1;
        im.colliders[cslot].dirty = true;
    }
    const int slot = rb.slot_;
    im.bodies[slot] = Impl::BodyState{};
    im.freeBodies.push_back(slot);
    rb.slot_ = -1;
    im.structureDirty = true;
}

void PhysicsWorld::bodyChanged(RigidBody& rb) {
    if (rb.slot_ < 0) return;
    Impl::BodyState& b = impl_->bodies[rb.slot_];
    // Kinematic, mass and response changes need a new Bullet body.
    b.shapeDirty = true;
}

void PhysicsWorld::hierarchyChanged(GameObject& o) {
    // Every collider in the subtree may now belong to another body.
    std::vector<const GameObject*> stack{&o};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        // The stack walk also passes through objects with bodies of their own. Their colliders are
        // marked as well, and assign leaves those alone whose place has not changed.
        for (Collider* c : g->getComponents<Collider>())
            if (c->slot_ >= 0) {
                impl_->colliders[c->slot_].dirty = true;
                impl_->structureDirty = true;
            }
        for (const GameObject* ch : g->children()) stack.push_back(ch);
    }
}

Vec3 PhysicsWorld::velocity(const RigidBody& rb) const {
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) return rb.velocity_;
    return vec(impl_->bodies[rb.slot_].body->getLinearVelocity());
}

void PhysicsWorld::setVelocity(RigidBody& rb, Vec3 v) {
    // The value is stored even when it cannot be applied. Before the first build there is no
    // Bullet body, and a kinematic one ignores it; a later build takes its starting speed from
    // here.
    rb.velocity_ = v;
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) return;
    auto* body = impl_->bodies[rb.slot_].body.get();
    if (body->isKinematicObject()) return;
    body->setLinearVelocity(bt(v));
    body->activate(true);
}

Vec3 PhysicsWorld::angularVelocity(const RigidBody& rb) const {
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) return rb.angularVelocity_;
    return vec(impl_->bodies[rb.slot_].body->getAngularVelocity());
}

void PhysicsWorld::setAngularVelocity(RigidBody& rb, Vec3 w) {
    rb.angularVelocity_ = w;
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) return;
    auto* body = impl_->bodies[rb.slot_].body.get();
    if (body->isKinematicObject()) return;
    body->setAngularVelocity(bt(w));
    body->activate(true);
}

void PhysicsWorld::applyForce(RigidBody& rb, Vec3 f, ForceMode mode) {
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) {
        // Without a Bullet body, lasting forces are summed and handed over by step, and instant
        // ones change the stored speed. With a mass of 2, an acceleration of 3 adds a force of 6,
        // and an impulse of 4 adds 2 to the velocity.
        if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
            rb.pendingForce_ += mode == ForceMode::Force ? f : f * rb.mass();
        else
            rb.velocity_ += mode == ForceMode::Impulse ? f / std::max(1e-6f, rb.mass()) : f;
        return;
    }
    btRigidBody* body = impl_->bodies[rb.slot_].body.get();
    if (body->isKinematicObject()) return;
    // Force and Acceleration act through the coming step, after which Bullet clears them. Impulse
    // and VelocityChange take effect at once; the second ignores mass.
    switch (mode) {
        case ForceMode::Force: body->applyCentralForce(bt(f)); break;
        case ForceMode::Acceleration: body->applyCentralForce(bt(f * rb.mass())); break;
        case ForceMode::Impulse: body->applyCentralImpulse(bt(f)); break;
        case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + bt(f)); break;
    }
    body->activate(true);
}

void PhysicsWorld::applyTorque(RigidBody& rb, Vec3 t, ForceMode mode) {
    if (rb.slot_ < 0 || !impl_->bodies[rb.slot_].body) return;
    btRigidBody* body = impl_->bodies[rb.slot_].body.get();
    if (body->isKinematicObject()) return;
    switch (mode) {
        case ForceMode::Force: body->applyTorque(bt(t)); break;
        case ForceMode::Acceleration:
            body->applyTorque(bt(t * rb.mass()));
            break;
        case ForceMode::Impulse: body->applyTorqueImpulse(bt(t)); break;
        case ForceMode::VelocityChange: body->setAngularVelocity(body->getAngularVelocity() + bt(t)); break;
    }
    body->activate(true);
}

void PhysicsWorld::wake(RigidBody& rb) {
    if (rb.slot_ >= 0 && impl_->bodies[rb.slot_].body) impl_->bodies[rb.slot_].body->activate(true);
}

namespace {

// Collects every trigger a fast sphere swept through during the step.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    std::vector<const btCollisionObject*> hits;
    explicit TriggerSweep(const btCollisionObject* s) : self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Lets through objects without contact response, the reverse of the filter in
        // supportBelow. Bodies without shapes carry that flag as well, so step checks isTrigger
        // again on what is found.
        return o != self && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // A trigger mesh can report several triangles, so an object is listed once.
        if (std::find(hits.begin(), hits.end(), r.m_hitCollisionObject) == hits.end())
            hits.push_back(r.m_hitCollisionObject);
        return m_closestHitFraction;  // keep looking: every trigger along the path counts
    }
};

}  // namespace

void PhysicsWorld::step(double dt) {
    Impl& im = *impl_;
    // The structure comes first, because the transforms can only be written into Bullet bodies
    // that exist.
    im.syncStructure(gravity_);
    im.syncTransformsIn(dt, gravity_);

    // Forces set while a body was out of the world, and the game's drag rule.
    for (auto& b : im.bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject()) continue;
        RigidBody& rb = *b.rb;
        if (rb.pendingForce_ != Vec3(0)) {
            b.body->applyCentralForce(bt(rb.pendingForce_));
            rb.pendingForce_ = Vec3(0);
        }
        // Drag removes a share of the speed for each step: a drag of 0.5 and a dt of 0.02 leave 99
        // percent. The floor of zero stops the body when drag times dt exceeds 1, where the plain
        // formula would turn it round.
        if (rb.drag() > 0)
            b.body->setLinearVelocity(b.body->getLinearVelocity() * std::max(0.0, 1.0 - rb.drag() * dt));
        if (rb.angularDrag() > 0)
            b.body->setAngularVelocity(b.body->getAngularVelocity() * std::max(0.0, 1.0 - rb.angularDrag() * dt));
        b.prevPosition = vec(b.body->getWorldTransform().getOrigin());
    }

    // A continuous-collision body moves at most a quarter of its radius per
    // substep: it cannot pass through anything, however thin, and it can spin
    // as fast as it rolls.
    int sub = std::max(1, settings_.substeps);
    for (const auto& b : im.bodies) {
        if (!b.rb || !b.body || b.boundRadius <= 0 || b.body->isKinematicObject()) continue;
        // With a radius of 0.5, a speed of 10 and a dt of 0.02, the body travels 0.2. A quarter of
        // the radius is 0.125, so 1.6 rounds up to 2 substeps. The fastest body decides for the
        // whole world.
        const double travel = double(b.body->getLinearVelocity().length()) * dt;
        sub = std::max(sub, int(std::ceil(travel / (0.25 * double(b.boundRadius)))));
    }
    // The cap wins over the quarter-radius rule, so beyond it a body moves further per substep.
    sub = std::min(sub, settings_.maxSubsteps);
    im.world.getSolverInfo().m_restitutionVelocityThreshold = settings_.bounceThreshold;
    // beforeSubstep works out its fractions from these two, so they must be set before
    // stepSimulation.
    im.substep = 0;
    im.substeps = sub;
    gSteppingWorld = &im.world;
    im.world.stepSimulation(btScalar(dt), sub, btScalar(dt / sub));
    gSteppingWorld = nullptr;
    // beforeSubstep leaves the movers one substep short of the end, so they are put at their final
    // pose here. The list is then emptied, because its pointers are not kept up when a body is
    // rebuilt.
    for (const Impl::Mover& m : im.movers) m.body->setWorldTransform(m.to);
    im.movers.clear();

    // Read dynamic bodies back into their objects.
    for (auto& b : im.bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject()) continue;
        btVector3 w = b.body->getAngularVelocity();
        const float maxW = b.rb->maxAngularVelocity();
        if (w.length() > maxW) b.body->setAngularVelocity(w * (maxW / w.length()));
        if (!b.carry.isZero()) {
            // Takes back the speed lent by syncTransformsIn. What remains is the body's own
            // motion, which is what velocity() reports and the next step starts from.
            b.body->setLinearVelocity(b.body->getLinearVelocity() - b.carry);
            b.carry = btVector3(0, 0, 0);
        }
        const btTransform& t = b.body->getWorldTransform();
        GameObject& o = b.rb->gameObject();
        o.setPose(vec(t.getOrigin()), quat(t.getRotation()));
        // Writing the pose changes the object's versions. Recording them here stops the next sync
        // from mistaking the simulation's own result for a move made by the game.
        b.version = o.transformVersion();
        b.localVersion = o.localTransformVersion();
        // Colliders on children moved with it; they are not moved relative to it.
        for (int cslot : b.colliders) im.colliders[cslot].version = im.colliders[cslot].c->gameObject().transformVersion();
    }

    // Pairs touching after this step.
    im.triggersNow.clear();
    im.collisionsNow.clear();
    btDispatcher* d = im.world.getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trig = (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
        int deepest = -1;
        // Triggers need a real overlap, so a distance below 0, while solid contacts also count
        // across a gap of up to 0.01. The deepest point decides which child or triangle, and so
        // which collider, the manifold stands for.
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
        Collider* c0 = im.colliderOfObject(o0, pt.m_index0);
        Collider* c1 = im.colliderOfObject(o1, pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (trig) {
            Collider* t = c0->isTrigger() ? c0 : c1;
            Collider* other = t == c0 ? c1 : c0;
            // The trigger comes first in the key, so a pair keeps the same key whichever order
            // Bullet lists the bodies in.
            im.triggersNow[{t->colliderId(), other->colliderId()}] = {t, other};
        } else {
            // Collisions have no leading side, so the smaller id becomes a. Without a fixed order,
            // the same contact could look new when Bullet swaps its bodies.
            const bool swap = c0->colliderId() > c1->colliderId();
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            Impl::CollisionPair p{a, b, {}, {}};
            const btRigidBody* r0 = btRigidBody::upcast(o0);
            const btRigidBody* r1 = btRigidBody::upcast(o1);
            const Vec3 v0 = r0 ? vec(r0->getLinearVelocity()) : Vec3(0);
            const Vec3 v1 = r1 ? vec(r1->getLinearVelocity()) : Vec3(0);
            // The velocity of a as seen from b. Both speeds are read after the simulation, so they
            // already include the solver's response.
            p.relativeVelocity = swap ? v1 - v0 : v0 - v1;
            for (int k = 0; k < n; ++k) {
                const btManifoldPoint& q = m->getContactPoint(k);
                if (q.getDistance() > 0.01f) continue;
                // Bullet's normal points from body1 toward body0.
                const Vec3 nrm = swap ? -vec(q.m_normalWorldOnB) : vec(q.m_normalWorldOnB);
                p.contactsOnA.push_back({vec(swap ? q.getPositionWorldOnB() : q.getPositionWorldOnA()), nrm, q.getDistance()});
            }
            // If several manifolds name the same two colliders, the first is kept and its contacts
            // stand for the pair.
            im.collisionsNow.emplace(Impl::PairKey{a->colliderId(), b->colliderId()}, std::move(p));
        }
    }
    // A fast sphere may cross a thin trigger between two steps; sweep its path.
    for (auto& b : im.bodies) {
        if (!b.rb || !b.body || b.body->isKinematicObject() || b.sweepRadius <= 0 || b.colliders.empty()) continue;
        const Vec3 now = vec(b.body->getWorldTransform().getOrigin());
        // A sphere that moved less than its radius still overlaps its starting place, and the
        // ordinary contacts are relied on. Beyond that, a probe of the same radius is swept along
        // the straight line from its old position to its new one.
        if (glm::length(now - b.prevPosition) < b.sweepRadius) continue;
        btSphereShape probe(b.sweepRadius);
        TriggerSweep cb(b.body.get());
        btTransform from = b.body->getWorldTransform(), to = from;
        from.setOrigin(bt(b.prevPosition));
        im.world.convexSweepTest(&probe, from, to, cb);
        Collider* self = im.colliders[b.colliders.front()].c;
        for (const btCollisionObject* hit : cb.hits) {
            Collider* t = im.colliderOfObject(hit, -1);
            // A pair already found through a contact is left as it is. Sweep hits go into the same
            // map, so they produce the same enter and exit events.
            if (t && t->isTrigger()) im.triggersNow.try_emplace({t->colliderId(), self->colliderId()}, Impl::TriggerPair{t, self});
        }
    }

    // The Prev maps move on in dispatchEvents, not here. Until that runs, a further step compares
    // with the same old pairs and replaces the events that were not sent. Collisions are reported
    // when they begin; there is no stay or exit for them.
    im.events.clear();
    for (const auto& [k, p] : im.triggersNow)
        im.events.push_back({im.triggersPrev.count(k) ? Impl::Event::TriggerStay : Impl::Event::TriggerEnter, k});
    for (const auto& [k, p] : im.triggersPrev)
        if (!im.triggersNow.count(k)) im.events.push_back({Impl::Event::TriggerExit, k});
    for (const auto& [k, p] : im.collisionsNow)
        if (!im.collisionsPrev.count(k)) im.events.push_back({Impl::Event::CollisionEnter, k});
}

void PhysicsWorld::dispatchEvents() {
    Impl& im = *impl_;
    // Exits need the pairs of the previous step; keep them until sent.
    auto prevTriggers = std::move(im.triggersPrev);
    // The new state is stored before the first hook runs. If a hook removes a collider,
    // removeCollider edits these maps and sends the exit itself, and the loop below finds the pair
    // gone.
    im.triggersPrev = im.triggersNow;
    im.collisionsPrev = im.collisionsNow;
    std::vector<Impl::Event> events = std::move(im.events);
    im.events.clear();

    auto receivers = [](Collider& self) {
        // The collider's own object hears the event, and so does the object of the body it belongs
        // to, when that is another one. A part on a child can thus be handled by a script on the
        // body.
        std::vector<GameObject*> out{&self.gameObject()};
        RigidBody* rb = Impl::liveBodyFor(self.gameObject());
        if (rb && &rb->gameObject() != &self.gameObject()) out.push_back(&rb->gameObject());
        return out;
    };
    auto sendTrigger = [&](Impl::Event::Kind kind, Collider& trig, Collider& other) {
        // Both sides are told, each with the other collider as the argument.
        for (auto [self, them] : {std::pair{&trig, &other}, std::pair{&other, &trig}}) {
            for (GameObject* g : receivers(*self)) {
                const auto& comps = g->components();
                // The loop goes by index and reads the size again on each turn, because a hook may
                // add components and so move the list.
                for (size_t i = 0; i < comps.size(); ++i) {
                    Component* c = comps[i].get();
                    if (!c->isActiveAndEnabled()) continue;
                    if (kind == Impl::Event::TriggerEnter) c->onTriggerEnter(*them);
                    else if (kind == Impl::Event::TriggerStay) c->onTriggerStay(*them);
                    else c->onTriggerExit(*them);
                }
            }
        }
    };
    for (const auto& e : events) {
        if (e.kind == Impl::Event::CollisionEnter) {
            auto it = im.collisionsPrev.find(e.key);
            if (it == im.collisionsPrev.end()) continue;
            // A copy, because a hook may remove one of the colliders and so erase the entry from
            // the map while it is being sent.
            Impl::CollisionPair p = it->second;
            for (int side = 0; side < 2; ++side) {
                Collider& self = side == 0 ? *p.a : *p.b;
                Collider& other = side == 0 ? *p.b : *p.a;
                Collision col;
                col.collider = &other;
                col.rigidbody = other.attachedRigidbody();
                col.gameObject = &other.gameObject();
                // The pair is stored as seen from a, so for b the velocity and the normals change
                // sign. Each side receives normals that point towards itself.
                col.relativeVelocity = side == 0 ? p.relativeVelocity : -p.relativeVelocity;
                for (ContactPoint cp : p.contactsOnA) {
                    if (side == 1) cp.normal = -cp.normal;
                    col.contacts.push_back(cp);
                }
                for (GameObject* g : receivers(self)) {
                    const auto& comps = g->components();
                    for (size_t i = 0; i < comps.size(); ++i)
                        if (comps[i]->isActiveAndEnabled()) comps[i]->onCollisionEnter(col);
                }
            }
            continue;
        }
        // An ended pair is no longer in the current map, so exits are looked up in the copy from
        // before; enter and stay use the current pairs.
        const auto& source = e.kind == Impl::Event::TriggerExit ? prevTriggers : im.triggersPrev;
        auto it = source.find(e.key);
        if (it == source.end()) continue;  // removed by an earlier hook; its exit was sent then
        const Impl::TriggerPair p = it->second;
        // A hook earlier in this loop may have removed one of the two.
        if (p.trigger->slot_ < 0 && e.kind != Impl::Event::TriggerExit) continue;
        sendTrigger(e.kind, *p.trigger, *p.other);
    }
}

// ---- ray casts -------------------------------------------------------------

namespace {

struct RayCollector : btCollisionWorld::RayResultCallback {
    struct Hit {
        const btCollisionObject* object;
        float fraction;
        btVector3 normal;
        int part, index;
    };
    // Whether needsCollision lets objects without contact response through. In the closest-only
    // mode the ray is cut at each hit, so Bullet can skip what lies further away; otherwise the
    // ray keeps its full length and later hits are gathered too.
    bool hitTriggers;
    bool closestOnly;
    std::vector<Hit> hits;
    RayCollector(bool triggers, bool closest) : hitTriggers(triggers), closestOnly(closest) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        return RayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet gives the normal either in world space or in the object's own frame. The second
        // kind is turned by the object's rotation, so the stored normal is a world one in both
        // cases.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A plain convex shape comes without shape info and keeps -1, which colliderOfObject takes
        // to mean no particular child or triangle.
        int part = -1, index = -1;
        if (r.m_localShapeInfo) {
            part = r.m_localShapeInfo->m_shapePart;
            index = r.m_localShapeInfo->m_triangleIndex;
        }
        hits.push_back({r.m_collisionObject, float(r.m_hitFraction), n, part, index});
        m_collisionObject = r.m_collisionObject;
        if (closestOnly) {
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
        return m_closestHitFraction;
    }
};

// Bullet's box normals drift for long rays; snap to the face the point is on.
Vec3 exactBoxNormal(const BoxCollider& box, Vec3 point, Vec3 fallback) {
    const GameObject& o = box.gameObject();
    const Vec3 local = o.inverseTransformPoint(point) - box.center();
    const Vec3 half = glm::max(box.size() * 0.5f, Vec3(1e-6f));
    // Scales the point so that the faces lie at 1; the axis with the largest value is the face
    // that was hit. With half sizes (1, 0.5, 2) and the point (0.2, 0.5, 1), this gives (0.2, 1,
    // 0.5), so the +y face.
    const Vec3 r = glm::abs(local / half);
    int axis = 0;
    if (r.y > r[axis]) axis = 1;
    if (r.z > r[axis]) axis = 2;
    Vec3 n(0);
    n[axis] = local[axis] >= 0 ? 1.0f : -1.0f;
    const Vec3 s = o.lossyScale();
    // A negative scale puts the local + side on the opposite side in the world. The rotation alone
    // does not show that, so the normal is turned round.
    if (s[axis] < 0) n = -n;
    const Vec3 w = glm::normalize(o.rotation() * n);
    // The computed face is trusted when it lies within 60 degrees of Bullet's normal. Near an edge
    // the nearest face may be the neighbouring one, and then Bullet's answer is kept.
    return glm::dot(w, fallback) > 0.5f ? w : fallback;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
    std::vector<RaycastHit> out;
    const float len = glm::length(direction);
    // A direction without length cannot be normalized. Writing the second test as a negation also
    // turns away a NaN distance, which a plain comparison with zero would let through.
    if (len < 1e-9f || !(maxDistance > 0)) return out;
    const Vec3 dir = direction / len;
    // Bullet needs an end point, so an infinite range becomes one million units.
    const float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    Impl& im = *impl_;
    // Brings in what changed since the last step, so a query sees new, moved and removed pieces.
    // The dt of 0 marks this as a query: no movers are recorded, and bodies carried by a parent
    // wait for the step.
    im.syncStructure(gravity_);
    im.syncTransformsIn(0.0, gravity_);
    RayCollector cb(hitTriggers, false);
    const btVector3 from = bt(origin), to = bt(origin + dir * dist);
    im.world.rayTest(from, to, cb);
    // Bullet reports hits in the order it visits objects. Sorting by fraction puts the nearest
    // first, and the set below relies on that to keep each collider's nearest hit.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    std::set<const Collider*> seen;
    for (const auto& h : cb.hits) {
        // Compound children report their index in the triangle slot.
        Collider* c = im.colliderOfObject(h.object, h.index);
        if (!c) continue;
        if (!hitTriggers && c->isTrigger()) continue;
        if (!seen.insert(c).second) continue;  // one hit per collider, its nearest
        RaycastHit r;
        // The fraction is a share of the whole ray: 0.25 of a ray of 40 units is 10. As the
        // direction was normalized, this is a distance in world units whatever length the caller
        // passed in.
        r.distance = h.fraction * dist;
        r.point = origin + dir * r.distance;
        r.normal = glm::normalize(vec(h.normal));
        // A box in the merged mesh is hit as triangles, whose flat normals are used as they are.
        if (auto* box = dynamic_cast<BoxCollider*>(c); box && h.object->getUserIndex() != kRoleMerged)
            r.normal = exactBoxNormal(*box, r.point, r.normal);
        r.collider = c;
        out.push_back(r);
    }
    return out;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers) {
    // All hits, then the nearest: the same filtering as raycastAll.
    std::vector<RaycastHit> all = raycastAll(origin, direction, maxDistance, hitTriggers);
    if (all.empty()) return false;
    // The list is sorted, so its first entry is the nearest. The hit pointer may be null when the
    // caller just wants to know whether something is there.
    if (hit) *hit = all.front();
    return true;
}

// ---- components ------------------------------------------------------------

Collider::Collider() : material_(std::make_shared<PhysicMaterial>()), colliderId_(nextColliderId++) {}

void Collider::engineEnable() { worldOf(*this)->addCollider(*this); }
void Collider::engineDisable() { worldOf(*this)->removeCollider(*this); }
void Collider::shapeChanged() {
    // A collider that is not registered has nothing to update; it is built from its current values
    // when it is enabled.
    if (slot_ >= 0) worldOf(*this)->colliderChanged(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    shapeChanged();
}

void Collider::setMaterial(std::shared_ptr<PhysicMaterial> m) {
    // Null is replaced by a fresh default material. The rebuild that follows matters for merged
    // pieces, because the triangle table holds pointers to the old material.
    material_ = m ? std::move(m) : std::make_shared<PhysicMaterial>();
    shapeChanged();
}

void Collider::setMergeable(bool m) {
    if (mergeable_ == m) return;
    mergeable_ = m;
    shapeChanged();
}

Bounds Collider::bounds() const {
    const Bounds lb = localBounds();
    const Mat4& m = gameObject().localToWorld();
    // Starts as a point at the transformed centre and grows to take in the eight transformed
    // corners. The result is an axis-aligned box, so it is larger than the piece when that is
    // rotated.
    Bounds out{Vec3(m * Vec4(lb.center, 1)), Vec3(0)};
    if (dynamic_cast<const SphereCollider*>(this)) {
        // A sphere looks the same from each side, so rotation is ignored and the largest scale
        // factor applies, as in makeShape.
        out.extents = Vec3(lb.extents.x * maxAbs(gameObject().lossyScale()));
        return out;
    }
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = lb.center + Vec3(i & 1 ? lb.extents.x : -lb.extents.x, i & 2 ? lb.extents.y : -lb.extents.y,
                                             i & 4 ? lb.extents.z : -lb.extents.z);
        out.encapsulate(Vec3(m * Vec4(corner, 1)));
    }
    return out;
}

RigidBody* Collider::attachedRigidbody() const { return PhysicsWorld::Impl::liveBodyFor(gameObject()); }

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
Bounds MeshCollider::localBounds() const { return mesh_ ? mesh_->bounds() : Bounds{}; }

RigidBody::RigidBody() = default;

void RigidBody::engineEnable() { worldOf(*this)->addBody(*this); }
void RigidBody::engineDisable() { worldOf(*this)->removeBody(*this); }

void RigidBody::setMass(float kg) {
    // The floor keeps the mass above zero. buildBody treats a mass of zero as not dynamic, and
    // addForce divides by it.
    mass_ = std::max(1e-4f, kg);
    if (slot_ >= 0) worldOf(*this)->bodyChanged(*this);
}
void RigidBody::setUseGravity(bool on) {
    if (useGravity_ == on) return;
    useGravity_ = on;
    // A rebuild of the Bullet body, which keeps its velocity because buildBody copies it over.
    if (slot_ >= 0) worldOf(*this)->bodyChanged(*this);
}
void RigidBody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    if (slot_ >= 0 && on) velocity_ = Vec3(0), angularVelocity_ = Vec3(0);
    kinematic_ = on;
    if (slot_ >= 0) {
        // Bullet needs the body taken out and put back when its kind changes.
        PhysicsWorld* w = worldOf(*this);
        // removeBody overwrites velocity_ with Bullet's value, so the wanted one is set aside and
        // put back before addBody. A body turned kinematic comes to rest; one turned dynamic
        // starts with the velocity last stored for it, for instance by setVelocity while it was
        // kinematic.
        const Vec3 v = on ? Vec3(0) : velocity_;
        w->removeBody(*this);
        velocity_ = v;
        w->addBody(*this);
    }
}
void RigidBody::setContinuousCollision(bool on) {
    ccd_ = on;
    if (slot_ >= 0) worldOf(*this)->bodyChanged(*this);
}

Vec3 RigidBody::velocity() const { return slot_ >= 0 ? worldOf(*this)->velocity(*this) : velocity_; }
void RigidBody::setVelocity(Vec3 v) {
    if (slot_ >= 0) worldOf(*this)->setVelocity(*this, v);
    else velocity_ = v;
}
Vec3 RigidBody::angularVelocity() const {
    return slot_ >= 0 ? worldOf(*this)->angularVelocity(*this) : angularVelocity_;
}
void RigidBody::setAngularVelocity(Vec3 w) {
    if (slot_ >= 0) worldOf(*this)->setAngularVelocity(*this, w);
    else angularVelocity_ = w;
}
void RigidBody::addForce(Vec3 f, ForceMode mode) {
    // For a body that is not registered, this sorts forces the way PhysicsWorld::applyForce does:
    // lasting ones wait in pendingForce_ until step hands them over, and instant ones change the
    // stored velocity.
    if (slot_ >= 0) worldOf(*this)->applyForce(*this, f, mode);
    else if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        pendingForce_ += mode == ForceMode::Force ? f : f * mass_;
    else
        velocity_ += mode == ForceMode::Impulse ? f / mass_ : f;
}
void RigidBody::addTorque(Vec3 t, ForceMode mode) {
    // Torque has no pending store, so it has no effect on a body that is not registered.
    if (slot_ >= 0) worldOf(*this)->applyTorque(*this, t, mode);
}
void RigidBody::wakeUp() {
    if (slot_ >= 0) worldOf(*this)->wake(*this);
}
bool RigidBody::isSleeping() const { return false; }
Vec3 RigidBody::position() const { return gameObject().position(); }

// ---- queries on the active scene --------------------------------------------

namespace Physics {

// These functions look up the active scene on each call, so a query or a change of gravity goes to
// the world of the scene that is active at that moment.
bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers) {
    return SceneManager::activeScene().physics().raycast(origin, direction, hit, maxDistance, hitTriggers);
}

std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
    return SceneManager::activeScene().physics().raycastAll(origin, direction, maxDistance, hitTriggers);
}

Vec3 gravity() { return SceneManager::activeScene().physics().gravity(); }
void setGravity(Vec3 g) { SceneManager::activeScene().physics().setGravity(g); }

}  // namespace Physics
