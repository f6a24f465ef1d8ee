// The merged static mesh: every mergeable static box and mesh of the scene in
// one triangle mesh with shared vertices and internal-edge data, so a marble
// rolls across the seams of flush pieces as across one surface.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"

using namespace physics_detail;

namespace {

// The last few merged meshes built, whichever world built them. A level
// loaded again merges to the same triangles, and building the edge data and
// the tree is most of a level's load.
std::shared_ptr<MeshHolder> sharedMesh(std::vector<btScalar>&& vertices, std::vector<int>&& indices) {
    static std::mutex lock;
    static std::deque<std::shared_ptr<MeshHolder>> recent;
    constexpr size_t kKept = 3;
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& m : recent)
        if (m->indices == indices && m->vertices == vertices) return m;
    auto m = std::make_shared<MeshHolder>();
    m->vertices = std::move(vertices);
    m->indices = std::move(indices);
    if (!m->build()) return nullptr;
    recent.push_front(m);
    if (recent.size() > kKept) recent.pop_back();
    return m;
}

}  // namespace

void PhysicsWorld::Impl::rebuildMerged() {
    merged.dirty = false;
    if (merged.body) {
        world.removeRigidBody(merged.body.get());
        merged.body.reset();
    }
    merged.mesh.reset();
    merged.triangleOwner.clear();

    struct VKey {
        int64_t x, y, z;
        bool operator==(const VKey& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct VHash {
        size_t operator()(const VKey& k) const {
            return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
        }
    };
    std::unordered_map<VKey, int, VHash> weld;
    std::vector<btScalar> verts;
    auto vertex = [&](Vec3 p) {
        const VKey k{std::llround(double(p.x) * 1e4), std::llround(double(p.y) * 1e4),
                     std::llround(double(p.z) * 1e4)};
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
    struct FaceHash {
        size_t operator()(const std::array<int, 4>& k) const {
            size_t h = 0;
            for (int v : k) h = h * 1000003u ^ size_t(v);
            return h;
        }
    };
    std::unordered_map<std::array<int, 4>, std::vector<int>, FaceHash> faces;
    int faceCount = 0;

    for (int slot = 0; slot < int(colliders.size()); ++slot) {
        ColliderState& cs = colliders[slot];
        if (!cs.c || cs.mode != Mode::Merged) continue;
        const GameObject& o = cs.c->gameObject();
        const Mat4& m = o.localToWorld();
        cs.version = o.transformVersion();
        if (auto* box = dynamic_cast<BoxCollider*>(cs.c)) {
            const Vec3 c = box->center(), h = box->size() * 0.5f;
            int idx[8];
            for (int i = 0; i < 8; ++i) {
                const Vec3 corner = c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
                idx[i] = vertex(Vec3(m * Vec4(corner, 1)));
            }
            // Faces as corner quads, wound so cross(b - a, c - a) points out.
            static const int quads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                            {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
            const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
            for (const auto& q : quads) {
                int a = idx[q[0]], b = idx[q[1]], cc = idx[q[2]], d = idx[q[3]];
                if (mirrored) std::swap(b, d);
                std::array<int, 4> key{a, b, cc, d};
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
            for (size_t i = 0; i < mv.size(); ++i) map[i] = vertex(Vec3(m * Vec4(mv[i], 1)));
            const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
            for (size_t i = 0; i + 2 < mt.size(); i += 3) {
                if (mt[i] >= mv.size() || mt[i + 1] >= mv.size() || mt[i + 2] >= mv.size()) continue;
                int a = map[mt[i]], b = map[mt[i + 1]], c = map[mt[i + 2]];
                if (mirrored) std::swap(b, c);
                tris.push_back({a, b, c, slot, -1});
            }
        }
    }
    std::vector<bool> hiddenFaces(size_t(faceCount), false);
    for (const auto& [key, list] : faces)
        if (list.size() >= 2)
            for (int f : list) hiddenFaces[size_t(f)] = true;

    std::vector<int> idx;
    for (const Tri& t : tris) {
        if (t.face >= 0 && hiddenFaces[size_t(t.face)]) continue;
        if (t.a == t.b || t.b == t.c || t.a == t.c) continue;
        const Vec3 pa(verts[3 * t.a], verts[3 * t.a + 1], verts[3 * t.a + 2]);
        const Vec3 pb(verts[3 * t.b], verts[3 * t.b + 1], verts[3 * t.b + 2]);
        const Vec3 pc(verts[3 * t.c], verts[3 * t.c + 1], verts[3 * t.c + 2]);
        if (glm::length(glm::cross(pb - pa, pc - pa)) < 1e-10f) continue;
        idx.insert(idx.end(), {t.a, t.b, t.c});
        merged.triangleOwner.push_back(t.owner);
    }
    merged.mesh = sharedMesh(std::move(verts), std::move(idx));
    if (!merged.mesh) return;
    ++merged.rebuilds;
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, merged.mesh->shape.get());
    merged.body = std::make_unique<btRigidBody>(ci);
    merged.body->setCollisionFlags(merged.body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    merged.body->setUserIndex(kRoleMerged);
    merged.body->setUserIndex2(0);
    merged.body->setUserPointer(nullptr);
    merged.body->setFriction(kDefaultMaterial.dynamicFriction);
    merged.body->setUserIndex3(0);
    world.addRigidBody(merged.body.get());
    // What rested on the old mesh must notice the new one.
    wakeAll();
}
