/*
 * Holds the vertex, normal, UV, colour and index lists of a mesh and keeps its bounds and version
 * in step with them. The setters take over whole lists and call touch(), which is how users of the
 * mesh learn of a change. List lengths are not checked against each other here, so code that pairs
 * them compares sizes first, as append() does.
 */
#include "platform/assets/Mesh.h"

void Mesh::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    recalculateBounds();
    touch();
}
void Mesh::setNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    touch();
}
void Mesh::setUV(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    touch();
}
void Mesh::setColors(std::vector<Color> c) {
    colors_ = std::move(c);
    touch();
}
void Mesh::setTriangles(std::vector<uint32_t> t) {
    triangles_ = std::move(t);
    recalculateBounds();
    touch();
}
void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.clear();
    bounds_ = {};
    touch();
}

void Mesh::recalculateNormals() {
    normals_.assign(vertices_.size(), Vec3(0));
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const uint32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
        // The cross product is twice the triangle's area long, so adding it unnormalised weights
        // by area: a face of area 2 pulls a shared corner four times as hard as one of area 0.5.
        const Vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += n;
        normals_[b] += n;
        normals_[c] += n;
    }
    for (Vec3& n : normals_) {
        const float len = glm::length(n);
        // Vertices that no triangle uses, or whose faces cancel out, get straight up instead of a
        // division by zero.
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
    touch();
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vec3 mn = vertices_[0], mx = vertices_[0];
    for (const Vec3& v : vertices_) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    bounds_ = Bounds::fromMinMax(mn, mx);
}

void Mesh::append(const Mesh& other, const Mat4& m) {
    const auto base = uint32_t(vertices_.size());
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    // Decided before the loop, since the pushes change the sizes compared. An empty target counts
    // as matching (0 == 0), so it takes on the other mesh's normals.
    const bool keepNormals = normals_.size() == vertices_.size() && other.normals_.size() == other.vertices_.size();
    const bool keepUV = uv_.size() == vertices_.size() && other.uv_.size() == other.vertices_.size();
    for (size_t i = 0; i < other.vertices_.size(); ++i) {
        vertices_.push_back(Vec3(m * Vec4(other.vertices_[i], 1)));
        if (keepNormals) normals_.push_back(glm::normalize(nm * other.normals_[i]));
        if (keepUV) uv_.push_back(other.uv_[i]);
    }
    if (!keepNormals) normals_.clear();
    if (!keepUV) uv_.clear();
    colors_.clear();
    // Appended indices shift past the vertices already here: with 4 of them, index 2 becomes 6.
    for (uint32_t t : other.triangles_) triangles_.push_back(base + t);
    recalculateBounds();
    touch();
}
