// Bullet's contact callbacks: smooth seams for spheres on static and kinematic
// pieces, and the material rules (combine modes, static or sliding friction).
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace physics_detail {
// The world being stepped, for the callbacks (Bullet's are global functions).
PhysicsWorld::Impl* gStepping = nullptr;
}  // namespace physics_detail

namespace {

// The surface right under the sphere (along gravity), if there is one within
// its reach: the plane it rests on.
bool supportBelow(const btVector3& center, btScalar radius, const btCollisionObject* sphere,
                  btVector3& normal, btVector3& point) {
    if (!gStepping) return false;
    struct Below : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        Below(const btVector3& a, const btVector3& b, const btCollisionObject* s)
            : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                return false;
            if (!Physics::layersCollide(std::max(0, o->getUserIndex3()), std::max(0, self->getUserIndex3())))
                return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    // One sphere meets several triangles in a substep: ask once.
    struct Asked {
        const btCollisionObject* sphere = nullptr;
        uint64_t substep = 0;
        btVector3 center;
        bool hit = false;
        btVector3 normal, point;
    };
    static Asked last;
    if (last.sphere == sphere && last.substep == gStepping->substeps && last.center == center) {
        normal = last.normal;
        point = last.point;
        return last.hit;
    }
    last = Asked{sphere, gStepping->substeps, center, false, {}, {}};
    btDynamicsWorld& w = gStepping->world;
    btVector3 down = w.getGravity();
    down = down.length2() > 1e-12f ? down.normalized() : btVector3(0, -1, 0);
    const btVector3 to = center + down * (radius + 0.1f);
    Below cb(center, to, sphere);
    w.rayTest(center, to, cb);
    if (!cb.hasHit() || cb.m_hitNormalWorld.length2() < 1e-12f) return false;
    normal = cb.m_hitNormalWorld.normalized();
    // Bullet's ray normals on boxes drift by degrees near an edge: a box's
    // surface is one of its faces, exactly.
    if (cb.m_collisionObject &&
        cb.m_collisionObject->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btMatrix3x3& basis = cb.m_collisionObject->getWorldTransform().getBasis();
        const btVector3 local = basis.transpose() * normal;
        const int axis = local.absolute().maxAxis();
        normal = basis.getColumn(axis) * (local[axis] < 0 ? btScalar(-1) : btScalar(1));
    }
    point = cb.m_hitPointWorld;
    last.hit = true;
    last.normal = normal;
    last.point = point;
    return true;
}

// Where on a triangle its nearest point to something lies.
enum class Feature { Face, V0, V1, V2, E01, E12, E20 };

// The point of triangle abc nearest to p, and the feature it lies on.
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c,
                            Feature& feature) {
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    feature = Feature::V0;
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    feature = Feature::V1;
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    feature = Feature::E01;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    feature = Feature::V2;
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    feature = Feature::E20;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    feature = Feature::E12;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    feature = Feature::Face;
    const btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The nearest point of a mesh's surface around one triangle: where the
// triangle's nearest point lies on an edge or corner shared with triangles in
// the same plane, it is no edge of the surface, and those triangles are looked
// at too (the two halves of a quad, a fan round a vertex), and so are those
// across a valley: a sphere near a valley is over the face on its other side,
// and the valley's edge, though nearest on this triangle, is never the
// surface's nearest point; its slanted normal, closing fast as the sphere runs
// toward it, reads as a hit at every crease of a curved wall or pipe.
struct SurfacePoint {
    btVector3 point;
    btVector3 normal;  // the face normal of the triangle it lies on, toward p
    Feature feature;
};

SurfacePoint nearestOnSurface(const btVector3& p, const MeshHolder& mesh, const btTransform& st,
                              int triangle) {
    auto corner = [&](int t, int k) {
        const int i = mesh.indices[size_t(3 * t + k)];
        return st * btVector3(mesh.vertices[size_t(3 * i)], mesh.vertices[size_t(3 * i + 1)],
                              mesh.vertices[size_t(3 * i + 2)]);
    };
    auto evaluate = [&](int t) {
        const btVector3 a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        SurfacePoint sp;
        sp.point = closestOnTriangle(p, a, b, c, sp.feature);
        sp.normal = (b - a).cross(c - a);
        if (sp.normal.length2() > 1e-20f) sp.normal.normalize();
        if ((p - a).dot(sp.normal) < 0) sp.normal = -sp.normal;
        return sp;
    };
    auto edgesToWalk = [&](Feature f, int t, int out[2]) {
        static const int kEdges[7][2] = {{-1, -1}, {0, 2}, {0, 1}, {1, 2}, {0, -1}, {1, -1}, {2, -1}};
        int n = 0;
        for (int e : kEdges[int(f)]) {
            if (e < 0) continue;
            const Edge kind = mesh.edges[size_t(3 * t + e)];
            if (kind == Edge::Flat || kind == Edge::Concave) out[n++] = mesh.neighbours[size_t(3 * t + e)];
        }
        return n;
    };
    SurfacePoint best = evaluate(triangle);
    // The walk goes on through triangles as near as the last: a corner's fan
    // may need several steps before a nearer point (or the
    // face the sphere is over) turns up.
    int seen[8] = {triangle};
    int nSeen = 1, queue[8] = {triangle}, head = 0, tail = 1;
    SurfacePoint here = best;
    while (head < tail && best.feature != Feature::Face) {
        const int t = queue[head++];
        if (t != triangle) here = evaluate(t);
        if (here.feature == Feature::Face) continue;
        int next[2];
        const int n = edgesToWalk(here.feature, t, next);
        for (int i = 0; i < n && nSeen < 8; ++i) {
            if (next[i] < 0 || std::find(seen, seen + nSeen, next[i]) != seen + nSeen) continue;
            seen[nSeen++] = next[i];
            const SurfacePoint cand = evaluate(next[i]);
            // Nearer, or as near but on a face rather than an edge.
            const btScalar dc = (p - cand.point).length2(), db = (p - best.point).length2();
            if (dc < db - 1e-12f || (dc <= db + 1e-12f && cand.feature == Feature::Face)) best = cand;
            if (dc <= db + 1e-12f) queue[tail++] = next[i];
        }
    }
    return best;
}

// A sphere touching a piece gets the contact its geometry gives: against a
// face when its centre is over that face, else against the nearest edge or
// corner. Bullet (and its internal-edge pass) can report a face's normal for a
// sphere that is not over the face, which read as deep penetration of an
// exposed side face and stopped or launched the marble.
// At a seam between flush pieces the nearest edge lies on the plane the sphere
// rests on; the spin would drive that point into the face and lift the marble,
// so such a contact is put on that plane. Any other edge (the end of the track,
// a step) keeps its contact.
void smoothSphereContact(btManifoldPoint& cp, bool staticIsA, const btCollisionObjectWrapper* staticW,
                         const btCollisionObjectWrapper* sphereW, int triangle) {
    if (sphereW->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return;
    const btTransform& st = staticW->getWorldTransform();
    const btVector3 c = sphereW->getWorldTransform().getOrigin();
    const btScalar r = static_cast<const btSphereShape*>(sphereW->getCollisionShape())->getRadius();
    btVector3 q;     // nearest point of the piece
    btVector3 face;  // the face normal when the sphere is over a face
    bool overFace = false;
    const int type = staticW->getCollisionShape()->getShapeType();
    if (type == TRIANGLE_SHAPE_PROXYTYPE) {
        const auto* tri = static_cast<const btTriangleShape*>(staticW->getCollisionShape());
        const btVector3 v0 = st * tri->m_vertices1[0], v1 = st * tri->m_vertices1[1],
                        v2 = st * tri->m_vertices1[2];
        face = (v1 - v0).cross(v2 - v0);
        if (face.length2() < 1e-20f) return;
        face.normalize();
        if ((c - v0).dot(face) < 0) face = -face;
        const MeshHolder* mesh = nullptr;
        if (staticW->m_parent &&
            staticW->m_parent->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
            mesh = static_cast<const MeshHolder*>(staticW->m_parent->getCollisionShape()->getUserPointer());
        if (mesh && triangle >= 0 && size_t(3 * triangle + 2) < mesh->edges.size()) {
            const SurfacePoint sp = nearestOnSurface(c, *mesh, st, triangle);
            q = sp.point;
            face = sp.normal;
            overFace = sp.feature == Feature::Face;
        } else {
            Feature feature;
            q = closestOnTriangle(c, v0, v1, v2, feature);
            overFace = feature == Feature::Face;
        }
    } else if (type == BOX_SHAPE_PROXYTYPE) {
        const btVector3 half =
            static_cast<const btBoxShape*>(staticW->getCollisionShape())->getHalfExtentsWithMargin();
        const btVector3 local = st.invXform(c);
        btVector3 ql = local;
        int outside = 0, axisOut = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (local[axis] > half[axis])
                ql[axis] = half[axis];
            else if (local[axis] < -half[axis])
                ql[axis] = -half[axis];
            else
                continue;
            ++outside;
            axisOut = axis;
        }
        if (outside == 0) return;  // centre inside the box: leave Bullet's contact
        q = st * ql;
        overFace = outside == 1;
        if (overFace)
            face = st.getBasis().getColumn(axisOut) * (local[axisOut] > 0 ? btScalar(1) : btScalar(-1));
    } else {
        return;
    }

    btVector3 normal;  // from the piece toward the sphere
    btScalar dist;
    if (overFace) {
        normal = face;
        dist = (c - q).dot(face) - r;
    } else {
        const btVector3 d = c - q;
        const btScalar len = d.length();
        if (len < 1e-6f) return;
        normal = d / len;
        dist = len - r;
        btVector3 n, p;
        if (supportBelow(c, r, sphereW->getCollisionObject(), n, p) && n.dot(normal) >= 0.5f &&
            std::abs((q - p).dot(n)) <= 2e-3f) {
            normal = n;
            dist = (c - p).dot(n) - r;
        }
    }
    const btVector3 onSphere = c - normal * r;
    const btVector3 onPiece = c - normal * (r + dist);
    cp.m_distance1 = dist;
    if (staticIsA) {
        cp.m_normalWorldOnB = -normal;
        cp.m_positionWorldOnA = onPiece;
        cp.m_positionWorldOnB = onSphere;
        cp.m_localPointA = st.invXform(onPiece);
        cp.m_localPointB = sphereW->getWorldTransform().invXform(onSphere);
    } else {
        cp.m_normalWorldOnB = normal;
        cp.m_positionWorldOnA = onSphere;
        cp.m_positionWorldOnB = onPiece;
        cp.m_localPointA = sphereW->getWorldTransform().invXform(onSphere);
        cp.m_localPointB = st.invXform(onPiece);
    }
}

// How fast the two surfaces slide over each other at the contact.
btScalar slipSpeed(const btManifoldPoint& cp, const btCollisionObject* o0, const btCollisionObject* o1) {
    auto pointVelocity = [](const btCollisionObject* o, const btVector3& p) {
        const btRigidBody* rb = btRigidBody::upcast(o);
        if (!rb) return btVector3(0, 0, 0);
        return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
    };
    const btVector3 v =
        pointVelocity(o0, cp.getPositionWorldOnA()) - pointVelocity(o1, cp.getPositionWorldOnB());
    const btVector3 n = cp.m_normalWorldOnB;
    return (v - n * v.dot(n)).length();
}

bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                  const btCollisionObjectWrapper* w1, int partId1, int index1) {
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    const bool sensor =
        (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool static0 = o0->isStaticOrKinematicObject();
    const btCollisionObjectWrapper* pieceW = static0 ? w0 : w1;
    const btCollisionObjectWrapper* otherW = static0 ? w1 : w0;
    if (!sensor && pieceW->getCollisionObject()->isStaticOrKinematicObject()) {
        smoothSphereContact(cp, static0, pieceW, otherW, static0 ? index0 : index1);
    }
    if (!gStepping) return true;
    // Each collider's own material, a triangle of the merged mesh its piece's.
    const PhysicMaterial& m0 = gStepping->materialOf(o0, index0);
    const PhysicMaterial& m1 = gStepping->materialOf(o1, index1);
    const bool holding = slipSpeed(cp, o0, o1) < kStaticSlip;
    cp.m_combinedFriction =
        PhysicMaterial::combine(holding ? m0.staticFriction : m0.dynamicFriction, m0.frictionCombine,
                                holding ? m1.staticFriction : m1.dynamicFriction, m1.frictionCombine);
    cp.m_combinedRestitution =
        PhysicMaterial::combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
    cp.m_combinedRollingFriction = PhysicMaterial::combine(m0.rollingFriction, m0.frictionCombine,
                                                           m1.rollingFriction, m1.frictionCombine);
    cp.m_combinedSpinningFriction = 0;
    if (!sensor && (m0.upright || m1.upright)) {
        btVector3 g = gStepping->world.getGravity();
        if (g.length2() > 1e-12f) {
            g.normalize();
            const btVector3 n = cp.m_normalWorldOnB;
            const btVector3 across = n - g * n.dot(g);
            // Straight down on its top there is nothing to turn aside.
            if (across.length2() > 1e-4f) cp.m_normalWorldOnB = across.normalized();
        }
    }
    return true;
}

btScalar noRollingFriction(const btCollisionObject*, const btCollisionObject*) { return 0; }

}  // namespace

namespace physics_detail {

void installCallbacks() {
    gContactAddedCallback = contactAdded;
    gCalculateCombinedRollingFrictionCallback = noRollingFriction;
    gCalculateCombinedSpinningFrictionCallback = noRollingFriction;
}

}  // namespace physics_detail
