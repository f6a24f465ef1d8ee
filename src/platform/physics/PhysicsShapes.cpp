// Bullet shapes for our colliders, materials and the layer matrix.
#include <algorithm>
#include <array>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"

namespace physics_detail {

const PhysicMaterial kDefaultMaterial{};

namespace {
// Bit b of rows[a] says whether layers a and b collide. Writers set both rows, so the matrix stays
// symmetric and a reader needs just one. It starts with every pair colliding.
struct LayerMatrix {
    std::array<uint32_t, Physics::kLayers> rows;
    uint64_t version = 1;
    LayerMatrix() { rows.fill(~0u); }
};
LayerMatrix& layerMatrix() {
    // Built on first use, so calls made during static initialization elsewhere still find it
    // ready.
    static LayerMatrix m;
    return m;
}
}  // namespace

// The number grows with every set or reset, even one that changes nothing, so comparing it with a
// remembered value tells whether the matrix may have changed.
uint64_t layerMatrixVersion() { return layerMatrix().version; }

namespace {

// Classifies every triangle edge by the triangle on its other side.
void classifyEdges(const std::vector<btScalar>& v, const std::vector<int>& idx, std::vector<Edge>& out,
                   std::vector<int>& neighbours) {
    const size_t n = idx.size() / 3;
    // Slot 3 * t + e belongs to the edge from corner e to corner e + 1 of triangle t. Edges that
    // find no single partner keep Open and -1.
    out.assign(n * 3, Edge::Open);
    neighbours.assign(n * 3, -1);
    auto point = [&](int i) {
        return btVector3(v[size_t(3 * i)], v[size_t(3 * i + 1)], v[size_t(3 * i + 2)]);
    };
    std::vector<btVector3> normals(n);
    for (size_t t = 0; t < n; ++t) {
        btVector3 nrm =
            (point(idx[3 * t + 1]) - point(idx[3 * t])).cross(point(idx[3 * t + 2]) - point(idx[3 * t]));
        // A triangle without area gets a zero normal instead of a division by zero.
        normals[t] = nrm.length2() > 0 ? nrm.normalized() : btVector3(0, 0, 0);
    }
    // Every triangle edge as (lower vertex, higher vertex, triangle, edge),
    // sorted so that the sides of one edge sit together.
    struct Side {
        int a, b;
        size_t t;
        int e;
    };
    std::vector<Side> sides;
    sides.reserve(n * 3);
    for (size_t t = 0; t < n; ++t)
        for (int e = 0; e < 3; ++e) {
            const int a = idx[3 * t + size_t(e)], b = idx[3 * t + size_t((e + 1) % 3)];
            // Ordering the two vertices makes both windings match: 7 to 3 in one triangle and 3 to
            // 7 in its neighbour both become (3, 7).
            sides.push_back({std::min(a, b), std::max(a, b), t, e});
        }
    std::sort(sides.begin(), sides.end(),
              [](const Side& x, const Side& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    for (size_t i = 0; i < sides.size();) {
        size_t j = i;
        while (j < sides.size() && sides[j].a == sides[i].a && sides[j].b == sides[i].b) ++j;
        const size_t count = j - i;
        const size_t first = i;
        i = j;
        // One side is a border and three or more have no single opposite triangle; both stay Open.
        if (count != 2) continue;
        const std::pair<int, int> key{sides[first].a, sides[first].b};
        const std::pair<size_t, int> list[2] = {{sides[first].t, sides[first].e},
                                                {sides[first + 1].t, sides[first + 1].e}};
        for (int side = 0; side < 2; ++side) {
            const auto [t, e] = list[size_t(side)];
            const size_t other = list[size_t(1 - side)].first;
            // Set before the angle tests, so a back-to-back edge has a neighbour although it stays
            // Open.
            neighbours[3 * t + size_t(e)] = int(other);
            const btScalar d = normals[t].dot(normals[other]);
            if (d < -0.5f) continue;  // back to back: a thin wall's edge
            if (d > 1 - 1e-6f) {
                out[3 * t + size_t(e)] = Edge::Flat;
                continue;
            }
            // The other triangle's far corner below this one's plane: a ridge.
            int far = idx[3 * other];
            for (int k = 0; k < 3; ++k)
                if (idx[3 * other + size_t(k)] != key.first && idx[3 * other + size_t(k)] != key.second)
                    far = idx[3 * other + size_t(k)];
            // Signed height of the far corner over this triangle's plane. On a cube's top face
            // with normal (0, 1, 0), the side face's far corner lies one edge length below, so h
            // is negative and the edge is Convex.
            const btScalar h = (point(far) - point(key.first)).dot(normals[t]);
            out[3 * t + size_t(e)] = h < 0 ? Edge::Convex : Edge::Concave;
        }
    }
}

}  // namespace

// Expects vertices and indices to be filled already, and returns false when there is not one whole
// triangle.
bool MeshHolder::build() {
    if (indices.size() < 3) return false;
    classifyEdges(vertices, indices, edges, neighbours);
    // Bullet keeps pointers into both vectors and copies nothing, so neither may be resized or
    // freed while the shape lives.
    array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(),
                                                         int(3 * sizeof(int)), int(vertices.size() / 3),
                                                         vertices.data(), int(3 * sizeof(btScalar)));
    shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    // Leads from the shape back to its edge data. The holder must therefore stay at one address,
    // which the unique_ptr in ShapeSet allows.
    shape->setUserPointer(this);
    return true;
}

// The set owns what is made here and the returned pointer is borrowed, so the set must outlive its
// users. Null means the collider gets no shape.
btCollisionShape* makeShape(Collider& c, Vec3 scale, ShapeSet& set, bool allowMesh) {
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        const Vec3 he = glm::abs(box->size() * scale) * 0.5f;
        const float minHe = std::max(1e-4f, std::min({he.x, he.y, he.z}));
        auto s = std::make_unique<btBoxShape>(bt(glm::max(he, Vec3(1e-4f))));
        // The margin shrinks with thin boxes: a half extent of 0.05 gives 0.01 instead of 0.04.
        s->setMargin(std::min(0.04f, minHe * 0.2f));
        set.shapes.push_back(std::move(s));
        return set.shapes.back().get();
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        set.shapes.push_back(
            std::make_unique<btSphereShape>(std::max(1e-4f, sphere->radius() * maxAbs(scale))));
        return set.shapes.back().get();
    }
    if (auto* mc = dynamic_cast<MeshCollider*>(&c)) {
        if (!allowMesh) {
            Log::warning("MeshCollider on " + c.gameObject().name() +
                         " cannot move under a dynamic body; use boxes and spheres");
            return nullptr;
        }
        if (!mc->mesh() || mc->mesh()->triangleCount() == 0) return nullptr;
        auto h = std::make_unique<MeshHolder>();
        for (const Vec3& v : mc->mesh()->vertices()) {
            // Scale is baked into the vertices, since colliderPose carries only position and
            // rotation.
            const Vec3 s = v * scale;
            h->vertices.insert(h->vertices.end(), {s.x, s.y, s.z});
        }
        const auto n = uint32_t(mc->mesh()->vertices().size());
        const auto& t = mc->mesh()->triangles();
        // Triangles naming a missing vertex are skipped, as is an incomplete last one; Bullet
        // would read past the vertex array. If none remain, build() fails and the result is null.
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            if (t[i] < n && t[i + 1] < n && t[i + 2] < n)
                h->indices.insert(h->indices.end(), {int(t[i]), int(t[i + 1]), int(t[i + 2])});
        if (!h->build()) return nullptr;
        // Taken before the move, which leaves h empty.
        btCollisionShape* s = h->shape.get();
        set.meshes.push_back(std::move(h));
        return s;
    }
    return nullptr;
}

Vec3 centerOf(const Collider& c) {
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return b->center();
    if (auto* s = dynamic_cast<const SphereCollider*>(&c)) return s->center();
    // Mesh vertices are already relative to the object's origin, so no offset is needed.
    return Vec3(0);
}

btTransform colliderPose(const Collider& c) {
    const GameObject& o = c.gameObject();
    return bt(o.transformPoint(centerOf(c)), o.rotation());
}

}  // namespace physics_detail

float PhysicMaterial::combine(float a, Combine ma, float b, Combine mb) {
    // The mode with the higher enum value wins, so swapping the two materials gives the same
    // result.
    switch (std::max(ma, mb)) {
        case Combine::Average:
            return (a + b) * 0.5f;
        case Combine::Minimum:
            return std::min(a, b);
        case Combine::Multiply:
            return a * b;
        case Combine::Maximum:
            return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

namespace Physics {

void setLayerCollision(int a, int b, bool collide) {
    // Out-of-range layers are ignored, which also keeps the shifts below valid.
    if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return;
    auto& m = physics_detail::layerMatrix();
    if (collide) {
        m.rows[size_t(a)] |= 1u << b;
        m.rows[size_t(b)] |= 1u << a;
    } else {
        m.rows[size_t(a)] &= ~(1u << b);
        m.rows[size_t(b)] &= ~(1u << a);
    }
    ++m.version;
}

bool layersCollide(int a, int b) {
    // Unknown layers collide with nothing.
    if (a < 0 || a >= kLayers || b < 0 || b >= kLayers) return false;
    return (physics_detail::layerMatrix().rows[size_t(a)] >> b) & 1u;
}

void resetLayerCollisions() {
    auto& m = physics_detail::layerMatrix();
    m.rows.fill(~0u);
    ++m.version;
}

}  // namespace Physics
