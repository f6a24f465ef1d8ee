/*
 * Builds small meshes with MeshBuilder and MeshTools and checks their geometry: which way faces
 * point, how vertices are shared or split, and which faces are kept. Direction is measured by two
 * helpers, volume() for closed meshes and faceNormal() for single triangles. The winding of a
 * profile decides which side of the swept surface is the front, so several tests turn on the order
 * of the points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/assets/MeshBuilder.h"

namespace {

// Signed volume of a closed mesh: positive when every face points outwards.
float volume(const Mesh& m) {
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    double vol = 0;
    // Each triangle and the origin span a tetrahedron, and the triple product is six times its
    // signed volume. Parts outside the mesh cancel, so the position of the origin does not matter.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        vol += glm::dot(v[t[i]], glm::cross(v[t[i + 1]], v[t[i + 2]]));
    return float(vol / 6);
}

// Follows the winding: the normal points to the side from which the corners run counter-clockwise.
// A triangle without area has no valid result.
Vec3 faceNormal(const Mesh& m, size_t tri) {
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    return glm::normalize(glm::cross(v[t[3 * tri + 1]] - v[t[3 * tri]], v[t[3 * tri + 2]] - v[t[3 * tri]]));
}

TEST(MeshBuilder, AFloorProfileDrawnRightToLeftFacesUp) {
    MeshBuilder b;
    b.extrude({{1, 0}, {-1, 0}}, Vec3(0, 0, -2), Vec3(0, 0, 2));
    auto m = b.build();
    ASSERT_EQ(m->triangleCount(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_GT(faceNormal(*m, i).y, 0.999f);
    for (const Vec3& n : m->normals()) EXPECT_GT(n.y, 0.999f);
    // Texture coordinates in world units: across the profile and along the path.
    float maxU = 0, maxV = 0;
    for (const Vec2& uv : m->uv()) maxU = std::max(maxU, uv.x), maxV = std::max(maxV, uv.y);
    // The profile is 2 wide, from x 1 to -1, and the path is 4 long, from z -2 to 2.
    EXPECT_FLOAT_EQ(maxU, 2);
    EXPECT_FLOAT_EQ(maxV, 4);
}

TEST(MeshBuilder, ACounterClockwiseClosedProfileMakesAnOutwardTubeAndAClockwiseOneAnInwardOne) {
    std::vector<Vec2> square{{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};  // counter-clockwise
    MeshBuilder out;
    out.extrude(square, Vec3(0, 0, -1), Vec3(0, 0, 1), true);
    auto m = out.build();
    for (size_t i = 0; i < m->triangleCount(); ++i) {
        const Vec3& a = m->vertices()[m->triangles()[3 * i]];
        // Without its z, a corner points straight out from the tube's axis, so a positive product
        // means an outward face. An end cap would give 0 and fail, which means the tube is open at
        // both ends.
        EXPECT_GT(glm::dot(faceNormal(*m, i), Vec3(a.x, a.y, 0)), 0) << i;
    }
    MeshBuilder in;
    in.extrude(std::vector<Vec2>(square.rbegin(), square.rend()), Vec3(0, 0, -1), Vec3(0, 0, 1), true);
    auto mi = in.build();
    for (size_t i = 0; i < mi->triangleCount(); ++i) {
        const Vec3& a = mi->vertices()[mi->triangles()[3 * i]];
        EXPECT_LT(glm::dot(faceNormal(*mi, i), Vec3(a.x, a.y, 0)), 0) << i;
    }
}

TEST(MeshBuilder, ALatheIsClosedAndFacesOutwardsEitherWayRound) {
    // A cylinder: bottom disc, side, top disc.
    const std::vector<Vec2> p{{0, 0}, {1, 0}, {1, 2}, {0, 2}};
    for (float a1 : {360.0f, -360.0f}) {
        MeshBuilder b;
        b.lathe(p, 64, 0, a1);
        auto m = b.buildCollider();
        // A 64-sided prism has about 0.998 of the circle's area, so the volume is near 6.27.
        // Inward faces would give about -6.27.
        EXPECT_NEAR(volume(*m), 2 * 3.14159f * 0.998f, 0.05f) << a1;
    }
}

TEST(MeshBuilder, ASmoothSweepSharesNormalsAndACreaseSplitsThem) {
    MeshBuilder round;
    std::vector<Vec2> circle;
    for (int i = 0; i < 32; ++i) {
        const float a = i * 2 * 3.14159265f / 32;
        circle.push_back({std::cos(a), std::sin(a)});
    }
    round.extrude(circle, Vec3(0, 0, 0), Vec3(0, 0, 1), true);
    // Neighbouring sides of the 32-sided tube meet at 11.25 degrees, below the crease angle of 35,
    // so their normals are blended. The faces of the box below meet at 90 and stay apart.
    auto m = round.build(35);
    for (size_t i = 0; i < m->vertices().size(); ++i) {
        const Vec3 radial = glm::normalize(Vec3(m->vertices()[i].x, m->vertices()[i].y, 0));
        EXPECT_GT(glm::dot(m->normals()[i], radial), 0.999f);
    }
    MeshBuilder box;
    box.box(Vec3(-1), Vec3(1));
    auto bm = box.build(35);
    EXPECT_EQ(bm->vertices().size(), 24u);  // each corner split three ways
    EXPECT_NEAR(volume(*bm), 8, 1e-4f);
}

TEST(MeshBuilder, ColliderMeshesWeldSharedCornersAndDropDegenerateFaces) {
    MeshBuilder b;
    b.quad(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0, 0));
    b.quad(Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(2, 0, 1), Vec3(2, 0, 0));
    b.triangle(Vec3(0), Vec3(1, 0, 0), Vec3(2, 0, 0));  // no area
    auto m = b.buildCollider();
    // The two quads bring eight corners and share an edge, which leaves six. Each quad makes two
    // triangles, and the face with its corners in one line is dropped.
    EXPECT_EQ(m->vertices().size(), 6u);
    EXPECT_EQ(m->triangleCount(), 4u);
}

TEST(MeshBuilder, ArcPathsKeepTheirRightHandPointingAwayFromTheCentreWhenTurningFromXTowardsZ) {
    const auto f = MeshBuilder::arcPath(Vec3(0), 2, 0, 90, 4);
    // Four steps give five frames, because both ends are included.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_NEAR(glm::distance(f.front().origin, Vec3(2, 0, 0)), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(f.back().origin, Vec3(0, 0, 2)), 0, 1e-5f);
    EXPECT_NEAR(glm::dot(f.front().right, Vec3(1, 0, 0)), 1, 1e-5f);
    // Run the other way, the arc starts at (0, 0, 2) and its right hand points towards the centre.
    const auto back = MeshBuilder::arcPath(Vec3(0), 2, 90, 0, 4);
    EXPECT_NEAR(glm::dot(back.front().right, Vec3(0, 0, -1)), 1, 1e-5f);
}

TEST(MeshTools, WeldMergesNearbyVerticesAndKeepsTheRest) {
    Mesh m;
    m.setVertices(
        {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1.00001f, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1.00001f)});
    m.setTriangles({0, 2, 1, 3, 5, 4});
    // Two vertices lie about 0.00001 from an earlier one, within the tolerance of 0.0001, so six
    // become four. Both triangles keep three distinct corners and survive.
    MeshTools::weld(m, 1e-4f);
    EXPECT_EQ(m.vertices().size(), 4u);
    EXPECT_EQ(m.triangleCount(), 2u);
}

}  // namespace
