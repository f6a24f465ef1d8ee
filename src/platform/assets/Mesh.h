// Mesh: triangles for rendering and for mesh colliders, built in code.
//
// Triangles are indices into the vertex list, three per triangle, wound so that
// cross(v1 - v0, v2 - v0) points out of the front face (clockwise seen from the
// front in the left-handed world). Every change bumps version(), so renderers
// and colliders know to rebuild what they made from it.
#pragma once

#include "platform/core/MathTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh {
public:
    explicit Mesh(std::string name = "Mesh") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<uint32_t>& triangles() const { return triangles_; }
    const Bounds& bounds() const { return bounds_; }  // in the mesh's own space
    uint64_t version() const { return version_; }
    size_t triangleCount() const { return triangles_.size() / 3; }

    void setVertices(std::vector<Vec3> v);
    void setNormals(std::vector<Vec3> n);
    void setUV(std::vector<Vec2> uv);
    void setColors(std::vector<Color> c);
    void setTriangles(std::vector<uint32_t> t);  // recalculates bounds
    void clear();

    void recalculateNormals();  // smooth normals, area weighted
    void recalculateBounds();

    // Appends another mesh transformed by m (normals by its rotation part).
    void append(const Mesh& other, const Mat4& m = Mat4(1));

private:
    void touch() { ++version_; }
    std::string name_;
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec2> uv_;
    std::vector<Color> colors_;
    std::vector<uint32_t> triangles_;
    Bounds bounds_;
    uint64_t version_ = 1;
};
