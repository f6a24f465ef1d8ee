/*
 * Builds meshes as a loose list of triangles and turns that list into indexed geometry at the end.
 * Sweeps, lathes, boxes, fans and appended meshes all feed addTri(), which stores corners with
 * position and UV but no normals. build() then gives the corners their own vertices and lets
 * MeshTools::smoothNormals() work out normals and share vertices again, while buildCollider()
 * keeps positions alone and welds them. Both leave the triangle list unchanged, so one builder can
 * yield a visible mesh and its collider. Matching of positions rests on rounding them to a grid,
 * so nearly equal floats can act as one map key.
 */
#include "platform/assets/MeshBuilder.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>

namespace {

// Integer grid cell used as an exact map key in place of floats, which rounding noise would make
// unequal.
struct Key3 {
    int64_t x, y, z;
    bool operator==(const Key3&) const = default;
};
struct Key3Hash {
    size_t operator()(const Key3& k) const {
        uint64_t h = 1469598103934665603ull;
        // The multiplication between the xors makes the order of x, y and z matter, so points with
        // swapped coordinates tend to hash apart.
        for (int64_t v : {k.x, k.y, k.z}) h = (h ^ uint64_t(v)) * 1099511628211ull;
        return size_t(h);
    }
};
Key3 quantize(Vec3 p, float step) {
    const double s = 1.0 / step;
    return {std::llround(double(p.x) * s), std::llround(double(p.y) * s), std::llround(double(p.z) * s)};
}

// UV of a loose face: its points projected onto the plane of its dominant axis.
Vec2 projectUV(Vec3 p, Vec3 n) {
    const Vec3 a = glm::abs(n);
    // Ties go to y first and then x, so a 45-degree slope is mapped from above. The normal may
    // have any length, as its components are only compared with each other.
    if (a.y >= a.x && a.y >= a.z) return {p.x, p.z};
    if (a.x >= a.z) return {p.z, p.y};
    return {p.x, p.y};
}

}  // namespace

// ---- paths -------------------------------------------------------------------

std::vector<MeshBuilder::Frame> MeshBuilder::straightPath(Vec3 from, Vec3 to, int steps, Vec3 upHint) {
    steps = std::max(1, steps);
    const Vec3 d = to - from;
    // Coincident end points have no direction, so +z stands in and normalize() never sees a zero
    // vector.
    Vec3 dir = glm::length(d) > 1e-9f ? glm::normalize(d) : Vec3(0, 0, 1);
    Vec3 right = glm::cross(upHint, dir);
    // An up hint parallel to the path gives a zero cross product; +x is used then.
    right = glm::length(right) > 1e-6f ? glm::normalize(right) : Vec3(1, 0, 0);
    std::vector<Frame> out;
    // n steps make n + 1 frames. The hint is passed on as the up unchanged, so cross-sections stay
    // upright on a sloping path instead of tilting with it.
    for (int i = 0; i <= steps; ++i) out.push_back({from + d * (float(i) / steps), right, upHint});
    return out;
}

std::vector<MeshBuilder::Frame> MeshBuilder::arcPath(Vec3 center, float radius, float a0, float a1, int steps,
                                                     float y0, float y1) {
    steps = std::max(1, steps);
    std::vector<Frame> out;
    // Running the arc backwards reverses the direction of travel, so the right vector is reversed
    // too. At angle 0 a rising arc heads for +z with right = +x; a falling one heads for -z with
    // right = -x. A profile's faces thus keep their side relative to the travel.
    const float sign = a1 >= a0 ? 1.0f : -1.0f;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / steps;
        const float a = (a0 + (a1 - a0) * t) * kDegToRad;
        const Vec3 radial(std::cos(a), 0, std::sin(a));
        out.push_back(
            {center + radial * radius + Vec3(0, y0 + (y1 - y0) * t, 0), radial * sign, Vec3(0, 1, 0)});
    }
    return out;
}

// ---- sweeps ------------------------------------------------------------------

void MeshBuilder::sweep(const std::vector<Vec2>& profile, const std::vector<Frame>& path, bool closed) {
    sweepMorph(std::vector<std::vector<Vec2>>(path.size(), profile), path, closed);
}

void MeshBuilder::sweepMorph(const std::vector<std::vector<Vec2>>& profiles, const std::vector<Frame>& path,
                             bool closed) {
    // The path length is tested first: together with the equal-count test it guarantees that
    // profiles[0] exists. Unusable input adds no triangles.
    if (path.size() < 2 || profiles.size() != path.size() || profiles[0].size() < 2) return;
    const size_t n = profiles[0].size();
    for (const auto& p : profiles)
        if (p.size() != n) return;
    // A closed profile repeats its first point as an extra column, which lets u run on to the full
    // perimeter. A unit square gets 5 columns with u = 0, 1, 2, 3, 4; sharing column 0 would
    // squeeze the texture backwards across the last side.
    const size_t cols = closed ? n + 1 : n;
    // Grid of corners: rows along the path, columns along the profile.
    std::vector<Corner> grid(path.size() * cols);
    for (size_t j = 0; j < path.size(); ++j) {
        const Frame& f = path[j];
        float u = 0;
        for (size_t i = 0; i < cols; ++i) {
            const Vec2 q = profiles[j][i % n];
            if (i > 0) u += glm::length(q - profiles[j][(i - 1) % n]);
            grid[j * cols + i].p = f.origin + f.right * q.x + f.up * q.y;
            grid[j * cols + i].uv.x = u;
        }
    }
    // v is measured along each column separately, after the positions are known. On a bend the
    // outer columns are longer and reach a larger v, so the texture keeps its world size there.
    for (size_t i = 0; i < cols; ++i) {
        float v = 0;
        for (size_t j = 0; j < path.size(); ++j) {
            if (j > 0) v += glm::length(grid[j * cols + i].p - grid[(j - 1) * cols + i].p);
            grid[j * cols + i].uv.y = v;
        }
    }
    for (size_t j = 0; j + 1 < path.size(); ++j)
        for (size_t i = 0; i + 1 < cols; ++i) {
            // a to b follows the profile and a to d follows the path. With b towards -x and d
            // towards +z, cross(b - a, c - a) is +y, which is why a floor profile drawn right to
            // left faces up.
            const Corner& a = grid[j * cols + i];
            const Corner& b = grid[j * cols + i + 1];
            const Corner& c = grid[(j + 1) * cols + i + 1];
            const Corner& d = grid[(j + 1) * cols + i];
            addTri(a, b, c);
            addTri(a, c, d);
        }
}

void MeshBuilder::extrude(const std::vector<Vec2>& profile, Vec3 from, Vec3 to, bool closed) {
    sweep(profile, straightPath(from, to), closed);
}

void MeshBuilder::lathe(const std::vector<Vec2>& profile, int segments, float a0, float a1) {
    segments = std::max(3, segments);
    std::vector<Frame> path;
    // The last frame of a full turn lands on the first again, apart from rounding, but its v holds
    // the distance travelled. The seam can therefore keep two sets of texture coordinates, while
    // smoothNormals(), which groups faces by position, still shades across it.
    for (int i = 0; i <= segments; ++i) {
        const float a = (a0 + (a1 - a0) * float(i) / segments) * kDegToRad;
        path.push_back({Vec3(0), Vec3(std::cos(a), 0, std::sin(a)), Vec3(0, 1, 0)});
    }
    if (a1 < a0) {
        // Turning the other way flips every face; walking the profile backwards flips them back.
        sweep(std::vector<Vec2>(profile.rbegin(), profile.rend()), path);
        return;
    }
    sweep(profile, path);
}

// ---- loose faces ---------------------------------------------------------------

void MeshBuilder::addTri(const Corner& a, const Corner& b, const Corner& c) {
    // Drops triangles with practically no area, which have no usable normal. A lathe makes them
    // where a profile point has x = 0: that point stays put from frame to frame, so one half of
    // the cell collapses and the other remains.
    if (glm::length(glm::cross(b.p - a.p, c.p - a.p)) < 1e-12f) return;
    tris_.push_back({{a, b, c}});
}

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c) {
    // Left unnormalised, since projectUV() just compares its components. One normal serves the
    // three corners, so they are projected onto the same plane.
    const Vec3 n = glm::cross(b - a, c - a);
    addTri({a, projectUV(a, n)}, {b, projectUV(b, n)}, {c, projectUV(c, n)});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    // Split along the a-c diagonal. Each half picks its own projection axis, so the UVs are sure
    // to agree along the diagonal when the four points lie in one plane.
    triangle(a, b, c);
    triangle(a, c, d);
}

// mn must be the lower corner on each axis; swapping the two values of a single axis mirrors the
// box and turns its faces inwards.
void MeshBuilder::box(Vec3 mn, Vec3 mx) {
    const float x0 = mn.x, y0 = mn.y, z0 = mn.z, x1 = mx.x, y1 = mx.y, z1 = mx.z;
    quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});  // top
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});  // bottom
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});  // +x
    quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});  // -x
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});  // +z
    quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});  // -z
}

void MeshBuilder::fan(const std::vector<Vec3>& outline) {
    // n points give n - 2 triangles, and fewer than three give none.
    for (size_t i = 1; i + 1 < outline.size(); ++i) triangle(outline[0], outline[i], outline[i + 1]);
}

void MeshBuilder::append(const Mesh& mesh, const Mat4& m) {
    const auto& v = mesh.vertices();
    const auto& uv = mesh.uv();
    const auto& t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t ix = t[i + k];
            // An index past the vertex list ends the append; triangles added before it stay.
            if (ix >= v.size()) return;
            c[k].p = Vec3(m * Vec4(v[ix], 1));
            c[k].uv = ix < uv.size() ? uv[ix] : Vec2(0);
        }
        // A mirroring transform reverses the winding, and swapping two corners restores the front.
        // Scaling by (-1, 1, 1) has determinant -1 and takes this path.
        if (glm::determinant(glm::mat3(m)) < 0) std::swap(c[1], c[2]);
        addTri(c[0], c[1], c[2]);
    }
}

// ---- results -----------------------------------------------------------------

std::shared_ptr<Mesh> MeshBuilder::build(float creaseDegrees, const char* name) const {
    auto mesh = std::make_shared<Mesh>(name);
    std::vector<Vec3> v;
    std::vector<Vec2> uv;
    std::vector<uint32_t> t;
    v.reserve(tris_.size() * 3);
    uv.reserve(tris_.size() * 3);
    t.reserve(tris_.size() * 3);
    for (const Tri& tri : tris_)
        for (const Corner& c : tri.c) {
            t.push_back(uint32_t(v.size()));
            v.push_back(c.p);
            uv.push_back(c.uv);
        }
    mesh->setVertices(std::move(v));
    mesh->setUV(std::move(uv));
    mesh->setTriangles(std::move(t));
    // Runs last because it reads the positions, UVs and indices set above. It also merges the
    // corners: a plain box goes in with 36 vertices and comes out with 24, four per side.
    MeshTools::smoothNormals(*mesh, creaseDegrees);
    return mesh;
}

std::shared_ptr<Mesh> MeshBuilder::buildCollider(float tolerance, const char* name) const {
    auto mesh = std::make_shared<Mesh>(name);
    std::vector<Vec3> v;
    std::vector<uint32_t> t;
    for (const Tri& tri : tris_)
        for (const Corner& c : tri.c) {
            t.push_back(uint32_t(v.size()));
            v.push_back(c.p);
        }
    mesh->setVertices(std::move(v));
    mesh->setTriangles(std::move(t));
    MeshTools::weld(*mesh, tolerance);
    return mesh;
}

// ---- tools -------------------------------------------------------------------

void MeshTools::weld(Mesh& mesh, float tolerance) {
    // These references look into the mesh itself, so the new lists are built aside and stored at
    // the very end; an earlier setter call would change the data still being read.
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& col = mesh.colors();
    std::unordered_map<Key3, uint32_t, Key3Hash> seen;
    std::vector<uint32_t> remap(v.size());
    std::vector<Vec3> nv, nn;
    std::vector<Vec2> nuv;
    std::vector<Color> ncol;
    for (size_t i = 0; i < v.size(); ++i) {
        // The candidate index is the slot the vertex would take if new; for a known cell
        // try_emplace() ignores it and returns the earlier entry. Vertices in cells A, B, A give
        // remap 0, 1, 0.
        auto [it, added] = seen.try_emplace(quantize(v[i], tolerance), uint32_t(nv.size()));
        if (added) {
            nv.push_back(v[i]);
            // Normals, UVs and colours survive when their list matches the vertex count; otherwise
            // that list ends up empty.
            if (n.size() == v.size()) nn.push_back(n[i]);
            if (uv.size() == v.size()) nuv.push_back(uv[i]);
            if (col.size() == v.size()) ncol.push_back(col[i]);
        }
        remap[i] = it->second;
    }
    std::vector<uint32_t> nt;
    const auto& t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        if (t[i] >= v.size() || t[i + 1] >= v.size() || t[i + 2] >= v.size()) continue;
        const uint32_t a = remap[t[i]], b = remap[t[i + 1]], c = remap[t[i + 2]];
        // Two corners merged into one vertex leave a line or a point, so the triangle goes.
        if (a == b || b == c || a == c) continue;
        nt.insert(nt.end(), {a, b, c});
    }
    mesh.setVertices(std::move(nv));
    mesh.setNormals(std::move(nn));
    mesh.setUV(std::move(nuv));
    mesh.setColors(std::move(ncol));
    mesh.setTriangles(std::move(nt));
}

void MeshTools::smoothNormals(Mesh& mesh, float creaseDegrees) {
    const auto& v = mesh.vertices();
    const auto& uv = mesh.uv();
    const auto& col = mesh.colors();
    const auto& t = mesh.triangles();
    const bool hasUV = uv.size() == v.size();
    const bool hasCol = col.size() == v.size();
    const size_t faces = t.size() / 3;

    std::vector<Vec3> faceN(faces, Vec3(0));
    std::vector<float> faceA(faces, 0);
    for (size_t f = 0; f < faces; ++f) {
        if (t[3 * f] >= v.size() || t[3 * f + 1] >= v.size() || t[3 * f + 2] >= v.size()) continue;
        const Vec3 c = glm::cross(v[t[3 * f + 1]] - v[t[3 * f]], v[t[3 * f + 2]] - v[t[3 * f]]);
        const float len = glm::length(c);
        // Degenerate faces, like those with bad indices above, keep area 0. The later loops use
        // that as the mark to skip them, which also keeps bad indices away from keyOf.
        if (len < 1e-12f) continue;
        faceN[f] = c / len;
        faceA[f] = len * 0.5f;
    }
    // Faces around each position.
    std::unordered_map<Key3, std::vector<uint32_t>, Key3Hash> around;
    std::vector<Key3> keyOf(v.size());
    for (size_t i = 0; i < v.size(); ++i) keyOf[i] = quantize(v[i], 1e-5f);
    // Grouping by rounded position instead of index lets faces with separate vertices at one point
    // smooth together.
    for (size_t f = 0; f < faces; ++f)
        if (faceA[f] > 0)
            for (int k = 0; k < 3; ++k) around[keyOf[t[3 * f + k]]].push_back(uint32_t(f));

    // Comparing cosines avoids an acos per pair; a smaller angle has a larger cosine, hence the >=
    // below. At 35 degrees the limit is about 0.82, so box sides at 90 degrees (dot 0) stay split.
    const float cosCrease = std::cos(creaseDegrees * kDegToRad);
    // What makes two output corners the same vertex: position, normal and UV after rounding.
    // Colour is left out, so the first corner's colour stands for the rest.
    struct OutKey {
        Key3 p, n;
        int64_t u, w;
        bool operator==(const OutKey&) const = default;
    };
    struct OutHash {
        size_t operator()(const OutKey& k) const {
            Key3Hash h;
            return h(k.p) * 31 + h(k.n) * 17 + size_t(k.u * 7 + k.w);
        }
    };
    std::unordered_map<OutKey, uint32_t, OutHash> out;
    std::vector<Vec3> nv, nn;
    std::vector<Vec2> nuv;
    std::vector<Color> ncol;
    std::vector<uint32_t> nt;
    nt.reserve(t.size());
    for (size_t f = 0; f < faces; ++f) {
        if (faceA[f] <= 0) continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t vi = t[3 * f + k];
            Vec3 sum(0);
            // Neighbours are compared with this face, not chained. With three faces in 30-degree
            // steps around a point and a 35-degree crease, the middle one blends all three, while
            // an outer one blends just itself and the middle.
            for (uint32_t g : around[keyOf[vi]])
                if (glm::dot(faceN[f], faceN[g]) >= cosCrease) sum += faceN[g] * faceA[g];
            // Opposing faces can cancel out under a wide crease angle; the face's own normal is
            // used then.
            const Vec3 normal = glm::length(sum) > 1e-12f ? glm::normalize(sum) : faceN[f];
            const Vec2 tc = hasUV ? uv[vi] : Vec2(0);
            const OutKey key{keyOf[vi], quantize(normal, 1e-4f), std::llround(double(tc.x) * 1e5),
                             std::llround(double(tc.y) * 1e5)};
            auto [it, added] = out.try_emplace(key, uint32_t(nv.size()));
            if (added) {
                nv.push_back(v[vi]);
                nn.push_back(normal);
                if (hasUV) nuv.push_back(tc);
                if (hasCol) ncol.push_back(col[vi]);
            }
            nt.push_back(it->second);
        }
    }
    // Vertices are re-created from face corners, so ones that no kept face uses disappear here.
    mesh.setVertices(std::move(nv));
    mesh.setNormals(std::move(nn));
    mesh.setUV(std::move(nuv));
    mesh.setColors(std::move(ncol));
    mesh.setTriangles(std::move(nt));
}

void MeshTools::boxUV(Mesh& mesh, float scale) {
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    std::vector<Vec2> uv(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        uv[i] = projectUV(v[i], i < n.size() ? n[i] : Vec3(0, 1, 0)) * scale;
    mesh.setUV(std::move(uv));
}
