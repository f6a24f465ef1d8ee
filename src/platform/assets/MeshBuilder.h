// MeshBuilder: procedural meshes from profiles and paths: sweep a 2D profile
// along a path of frames (a straight extrusion is a two-frame path), lathe a
// profile about the y axis, add loose quads and triangles, then weld and
// smooth the result.
//
// A profile is a list of 2D points (x along the frame's right, y along its up).
// The front of every face lies to the right of the profile's direction of
// travel as drawn in that plane (x right, y up): a floor profile drawn from
// right to left faces up; a closed profile drawn clockwise faces inwards (the
// inside of a pipe). Texture coordinates are world units: u along the profile,
// v along the path, so a material's texture scale sets the pattern's size.
#pragma once

#include <memory>
#include <vector>

#include "platform/assets/Mesh.h"

class MeshBuilder {
public:
    // One cross-section's place: profile x goes along `right`, profile y along `up`.
    struct Frame {
        Vec3 origin{0};
        Vec3 right{1, 0, 0};
        Vec3 up{0, 1, 0};
    };

    // A straight path from `from` to `to` in `steps` equal parts, cross-sections
    // upright (right = up x direction, with `upHint` as the up).
    static std::vector<Frame> straightPath(Vec3 from, Vec3 to, int steps = 1, Vec3 upHint = Vec3(0, 1, 0));
    // A horizontal arc about `center` from angle a0 to a1 (degrees, measured from
    // +x towards +z), `steps` parts, rising linearly from y0 to y1. The frames'
    // right points away from the centre when the arc runs from +x towards +z.
    static std::vector<Frame> arcPath(Vec3 center, float radius, float a0, float a1, int steps, float y0 = 0,
                                      float y1 = 0);

    // Sweeps `profile` along `path`; `closed` joins the last profile point to the first.
    // Each frame may have its own profile (same point count) through sweepMorph.
    void sweep(const std::vector<Vec2>& profile, const std::vector<Frame>& path, bool closed = false);
    void sweepMorph(const std::vector<std::vector<Vec2>>& profiles, const std::vector<Frame>& path,
                    bool closed = false);
    // A straight sweep from `from` to `to`.
    void extrude(const std::vector<Vec2>& profile, Vec3 from, Vec3 to, bool closed = false);
    // Turns `profile` (x = radius, y = height) about the y axis from a0 to a1
    // degrees (from +x towards +z) in `segments` parts; a full turn shares its seam.
    void lathe(const std::vector<Vec2>& profile, int segments, float a0 = 0, float a1 = 360);

    // Loose faces, wound so cross(b - a, c - a) points out of the front.
    void triangle(Vec3 a, Vec3 b, Vec3 c);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // a-b-c-d around the face
    // A closed box between two corners, faces outwards.
    void box(Vec3 min, Vec3 max);
    // A flat polygon (convex, or star-shaped around its first point) in order
    // around its front.
    void fan(const std::vector<Vec3>& outline);
    // Appends a finished mesh transformed by m.
    void append(const Mesh& mesh, const Mat4& m = Mat4(1));

    // The whole result. Normals are smooth across edges whose faces meet at less
    // than `creaseDegrees` and split at sharper ones; vertices with the same
    // position, normal and texture coordinate are welded.
    std::shared_ptr<Mesh> build(float creaseDegrees = 35, const char* name = "Built") const;
    // Positions only, welded within `tolerance`: for colliders.
    std::shared_ptr<Mesh> buildCollider(float tolerance = 1e-4f, const char* name = "Collider") const;

    size_t triangleCount() const { return tris_.size(); }
    bool empty() const { return tris_.empty(); }
    void clear() { tris_.clear(); }

private:
    struct Corner {
        Vec3 p;
        Vec2 uv;
    };
    struct Tri {
        Corner c[3];
    };
    void addTri(const Corner& a, const Corner& b, const Corner& c);
    std::vector<Tri> tris_;
};

namespace MeshTools {

// Merges vertices closer than `tolerance` (positions only; the first vertex's
// normal and uv are kept) and drops triangles that became degenerate.
void weld(Mesh& mesh, float tolerance = 1e-4f);
// Recomputes normals: smooth across edges of faces closer than creaseDegrees,
// split (vertices duplicated) across sharper ones.
void smoothNormals(Mesh& mesh, float creaseDegrees);
// Texture coordinates by projecting onto the dominant axis of each face
// (world units), for meshes made of loose faces.
void boxUV(Mesh& mesh, float scale = 1);

}  // namespace MeshTools
