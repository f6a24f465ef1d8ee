// Ray casts: every collider a ray crosses, nearest first, one hit each,
// filtered by layer and (unless asked) skipping triggers.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// Gathers the ray's hits unsorted; raycastAll then sorts them, maps each to a collider and drops
// repeats. Hits hold raw object pointers, so a collector should not outlive the query that filled
// it.
struct RayCollector : btCollisionWorld::RayResultCallback {
    struct Hit {
        const btCollisionObject* object;
        float fraction;
        btVector3 normal;
        int part, index;
    };
    bool hitTriggers;
    LayerMask layers;
    std::vector<Hit> hits;
    RayCollector(bool triggers, LayerMask mask) : hitTriggers(triggers), layers(mask) {}

    // Bullet asks this per broadphase proxy, before the exact shape test, so a refused object
    // costs no narrow-phase work. The base class's group and mask test still applies at the end.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
            return false;
        // A negative layer counts as 0, and the mask with 31 keeps the index within 32 bits: -1
        // tests layer 0, 33 tests layer 1.
        if (!layers.contains(std::max(0, o->getUserIndex3()) & 31)) return false;
        return RayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Normals given in the object's own space are turned by its rotation, so hits hold world
        // normals either way.
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Stays -1 when Bullet gives no shape info, as for a plain convex shape.
        int part = -1, index = -1;
        if (r.m_localShapeInfo) {
            part = r.m_localShapeInfo->m_shapePart;
            index = r.m_localShapeInfo->m_triangleIndex;
        }
        hits.push_back({r.m_collisionObject, float(r.m_hitFraction), n, part, index});
        m_collisionObject = r.m_collisionObject;
        // Bullet clips the ray to the returned fraction. m_closestHitFraction is never lowered
        // here, so the ray keeps its full length; returning r.m_hitFraction would lose colliders
        // behind the first one reported.
        return m_closestHitFraction;
    }
};

// Bullet's box normals drift for long rays; snap to the face the point is on.
Vec3 exactBoxNormal(const BoxCollider& box, Vec3 point, Vec3 fallback) {
    // The point is compared in the box's own frame, as a share of the half size on each axis; the
    // axis with the largest share is the face. With size (2, 4, 2) and local point (1, 0.5, 0) the
    // shares are 1, 0.25 and 0, so the normal is +x.
    const GameObject& o = box.gameObject();
    const Vec3 local = o.inverseTransformPoint(point) - box.center();
    // The floor keeps a box with a zero side from dividing by zero.
    const Vec3 half = glm::max(box.size() * 0.5f, Vec3(1e-6f));
    const Vec3 r = glm::abs(local / half);
    int axis = 0;
    if (r.y > r[axis]) axis = 1;
    if (r.z > r[axis]) axis = 2;
    Vec3 n(0);
    n[axis] = local[axis] >= 0 ? 1.0f : -1.0f;
    // A negative scale mirrors the axis, and rotation alone does not carry that, so the sign is
    // flipped by hand.
    const Vec3 s = o.lossyScale();
    if (s[axis] < 0) n = -n;
    const Vec3 w = glm::normalize(o.rotation() * n);
    // Near an edge the pick may land on the neighbouring face. A result more than 60 degrees from
    // Bullet's normal is dropped in favour of Bullet's.
    return glm::dot(w, fallback) > 0.5f ? w : fallback;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 bool hitTriggers, LayerMask layers) {
    std::vector<RaycastHit> out;
    if (!simulated_) return out;
    const float len = glm::length(direction);
    // Written as a negation so that a NaN distance also returns empty.
    if (len < 1e-9f || !(maxDistance > 0)) return out;
    const Vec3 dir = direction / len;
    // An infinite length would give Bullet a non-finite end point, so it becomes 1e6 units.
    const float dist = std::isfinite(maxDistance) ? maxDistance : 1e6f;
    Impl& im = *impl_;
    // Same order as in step(): structure first, then transforms, here with zero time, so the ray
    // meets the scene as it stands now.
    im.syncStructure(gravity_);
    im.syncTransformsIn(0.0, gravity_);
    RayCollector cb(hitTriggers, layers);
    const btVector3 from = bt(origin), to = bt(origin + dir * dist);
    im.world.rayTest(from, to, cb);
    // Bullet reports hits in no useful order. Sorting must come before the loop, because the first
    // hit seen for a collider is the one kept; equal fractions keep their reported order.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    std::set<const Collider*> seen;
    for (const auto& h : cb.hits) {
        // Compound children report their index in the triangle slot.
        Collider* c = im.colliderOfObject(h.object, h.index);
        if (!c) continue;
        // The collector judged the whole object; this judges the single collider the hit resolved
        // to.
        if (!hitTriggers && c->isTrigger()) continue;
        if (!seen.insert(c).second) continue;  // one hit per collider, its nearest
        RaycastHit r;
        // The fraction runs over the capped ray: 0.25 of a 40 unit ray is 10 units, whatever the
        // length of the direction passed in.
        r.distance = h.fraction * dist;
        r.point = origin + dir * r.distance;
        r.normal = glm::normalize(vec(h.normal));
        if (auto* box = dynamic_cast<BoxCollider*>(c); box && h.object->getUserIndex() != kRoleMerged)
            r.normal = exactBoxNormal(*box, r.point, r.normal);
        r.collider = c;
        out.push_back(r);
    }
    return out;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers,
                           LayerMask layers) {
    // All hits, then the nearest: the same filtering as raycastAll.
    std::vector<RaycastHit> all = raycastAll(origin, direction, maxDistance, hitTriggers, layers);
    if (all.empty()) return false;
    // On a miss *hit is left untouched, and a null hit asks only whether anything was struck.
    if (hit) *hit = all.front();
    return true;
}

// ---- queries on the active scene ------------------------------------------------

namespace Physics {

bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, bool hitTriggers) {
    return raycast(origin, direction, hit, maxDistance, LayerMask::all(), hitTriggers);
}

bool raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask layers,
             bool hitTriggers) {
    // PhysicsWorld takes the trigger flag before the layers, the reverse of this function.
    return PhysicsWorld::of(SceneManager::activeScene())
        .raycast(origin, direction, hit, maxDistance, hitTriggers, layers);
}

std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, bool hitTriggers) {
    return raycastAll(origin, direction, maxDistance, LayerMask::all(), hitTriggers);
}

std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layers,
                                   bool hitTriggers) {
    return PhysicsWorld::of(SceneManager::activeScene())
        .raycastAll(origin, direction, maxDistance, hitTriggers, layers);
}

Vec3 gravity() { return PhysicsWorld::of(SceneManager::activeScene()).gravity(); }
void setGravity(Vec3 g) { PhysicsWorld::of(SceneManager::activeScene()).setGravity(g); }

}  // namespace Physics
