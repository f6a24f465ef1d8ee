/*
 * Generates ready-made box, sphere, cylinder, torus and quad meshes centred on the origin. The
 * shapes compute positions, normals and UVs directly, add them to a local Builder and join them by
 * index. Builder::tri() fixes the winding from an outward hint, so the shape code may list corners
 * in either order. Round shapes repeat their first column at the end, because the seam needs u or
 * v to be both 0 and 1 at the same place.
 */
#include "platform/assets/Primitives.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

struct Builder {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<uint32_t> t;
    // Pushes to the three lists together so that they stay equally long, and returns the index for
    // use in tri().
    uint32_t add(Vec3 p, Vec3 normal, Vec2 tex) {
        v.push_back(p), n.push_back(normal), uv.push_back(tex);
        return static_cast<uint32_t>(v.size() - 1);
    }
    // Keeps the winding rule: the front faces the side `outward` points to.
    void tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
        const Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
        // A triangle whose normal points against the hint has two corners swapped. The hint needs
        // no unit length, only the correct side.
        if (glm::dot(f, outward) < 0) std::swap(b, c);
        t.push_back(a), t.push_back(b), t.push_back(c);
    }
    std::shared_ptr<Mesh> build(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        // The lists are moved out, so a Builder is good for one build.
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUV(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};
}  // namespace

std::shared_ptr<Mesh> Primitives::box(Vec3 size) {
    Builder b;
    const Vec3 h = size * 0.5f;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (int s = -1; s <= 1; s += 2) {
            // For size (2, 4, 6) and the +x side, n * h puts the centre at (1, 0, 0), while du =
            // (0, 2, 0) and dw = (0, 0, 3) span the side. Corners are not shared between sides,
            // because their normals differ: 24 vertices in total.
            const Vec3 n = axes[a] * static_cast<float>(s);
            const Vec3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
            const Vec3 c = n * h;
            const Vec3 du = u * h, dw = w * h;
            const uint32_t i0 = b.add(c - du - dw, n, {0, 0});
            const uint32_t i1 = b.add(c + du - dw, n, {1, 0});
            const uint32_t i2 = b.add(c + du + dw, n, {1, 1});
            const uint32_t i3 = b.add(c - du + dw, n, {0, 1});
            b.tri(i0, i1, i2, n);
            b.tri(i0, i2, i3, n);
        }
    return b.build("Box");
}

std::shared_ptr<Mesh> Primitives::sphere(float radius, int segments, int rings) {
    Builder b;
    for (int i = 0; i <= rings; ++i) {
        const float th = kPi * i / rings;
        // <= adds the seam column: 8 segments and 4 rings make 9 * 5 = 45 vertices. Both counts
        // must be at least 1, since they are divisors.
        for (int j = 0; j <= segments; ++j) {
            const float ph = 2 * kPi * j / segments;
            const Vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            b.add(n * radius, n, {static_cast<float>(j) / segments, 1 - static_cast<float>(i) / rings});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = i * row + j, c = a + row;
            // The sphere is centred on the origin, so the sum of two opposite cell corners serves
            // as the outward direction.
            const Vec3 out = b.v[a] + b.v[c + 1];
            // In the first and last rows one side of the cell shrinks to the pole, so the half
            // with no area is left out. 8 segments and 4 rings give 2 * 8 * 3 = 48 triangles.
            if (i > 0) b.tri(a, a + 1, c + 1, out);
            if (i < rings - 1) b.tri(a, c + 1, c, out);
        }
    return b.build("Sphere");
}

std::shared_ptr<Mesh> Primitives::cylinder(float radius, float height, int segments) {
    Builder b;
    const float h = height * 0.5f;
    for (int j = 0; j <= segments; ++j) {
        const float ph = 2 * kPi * j / segments;
        const Vec3 n(std::cos(ph), 0, std::sin(ph));
        const float u = static_cast<float>(j) / segments;
        b.add(n * radius + Vec3(0, -h, 0), n, {u, 0});
        b.add(n * radius + Vec3(0, h, 0), n, {u, 1});
    }
    for (int j = 0; j < segments; ++j) {
        // Side vertices come in pairs, bottom at 2j and top at 2j + 1, so a + 2 and a + 3 are the
        // next pair round.
        const uint32_t a = j * 2;
        const Vec3 out = b.n[a] + b.n[a + 2];
        b.tri(a, a + 1, a + 3, out);
        b.tri(a, a + 3, a + 2, out);
    }
    // The caps get rim vertices of their own: sharing the side's would give them sideways normals
    // and round off the edge.
    for (int s = -1; s <= 1; s += 2) {
        const Vec3 n(0, static_cast<float>(s), 0);
        const uint32_t centre = b.add(n * h, n, {0.5f, 0.5f});
        const uint32_t first = static_cast<uint32_t>(b.v.size());
        for (int j = 0; j <= segments; ++j) {
            const float ph = 2 * kPi * j / segments;
            b.add(Vec3(std::cos(ph) * radius, s * h, std::sin(ph) * radius), n,
                  {0.5f + 0.5f * std::cos(ph), 0.5f + 0.5f * std::sin(ph)});
        }
        for (int j = 0; j < segments; ++j) b.tri(centre, first + j, first + j + 1, n);
    }
    return b.build("Cylinder");
}

std::shared_ptr<Mesh> Primitives::torus(float radius, float tube, int segments, int sides) {
    Builder b;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * i / segments;
        const Vec3 ring(std::cos(a), 0, std::sin(a));
        for (int j = 0; j <= sides; ++j) {
            const float s = 2 * kPi * j / sides;
            // The normal points away from the centre of the tube, not of the torus, so the same
            // vector also places the vertex at distance tube.
            const Vec3 n = ring * std::cos(s) + Vec3(0, std::sin(s), 0);
            b.add(ring * radius + n * tube, n,
                  {static_cast<float>(i) / segments, static_cast<float>(j) / sides});
        }
    }
    const int row = sides + 1;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const uint32_t a = i * row + j, c = a + row;
            // Normals are summed here, not positions as in the sphere. With radius 2 and tube 0.5,
            // the innermost vertex sits 1.5 out from the axis while its normal points back towards
            // it, so positions would turn the inner faces round.
            const Vec3 out = b.n[a] + b.n[c + 1];
            b.tri(a, a + 1, c + 1, out);
            b.tri(a, c + 1, c, out);
        }
    return b.build("Torus");
}

std::shared_ptr<Mesh> Primitives::quad(Vec2 size) {
    Builder b;
    // The front looks towards -z. The corners as listed wind towards +z, so tri() swaps two of
    // them in both triangles.
    const Vec3 n(0, 0, -1);
    const Vec2 h = size * 0.5f;
    const uint32_t i0 = b.add({-h.x, -h.y, 0}, n, {0, 0});
    const uint32_t i1 = b.add({h.x, -h.y, 0}, n, {1, 0});
    const uint32_t i2 = b.add({h.x, h.y, 0}, n, {1, 1});
    const uint32_t i3 = b.add({-h.x, h.y, 0}, n, {0, 1});
    b.tri(i0, i1, i2, n);
    b.tri(i0, i2, i3, n);
    return b.build("Quad");
}
