#include "level/PieceMeshes.h"

#include <cmath>
#include <functional>
#include <map>

#include "level/LevelGrid.h"
#include "platform/assets/MeshBuilder.h"
#include "platform/assets/Primitives.h"

using namespace LevelGrid;

namespace {

constexpr float kPi = 3.14159265f;
using Height = std::function<float(float z)>;
using Frames = std::vector<MeshBuilder::Frame>;

bool begins(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

// ---- surfaces along z ----------------------------------------------------------

float flat(float) { return 0; }
// Flat to the descent's slope over one tile (the slope at the exit is the descent's).
float descentStart(float z) {
    const float t = (z + kHalf) / kTile;
    return -kDescentHalfDrop * t * t;
}
float descent(float z) { return -kDescentDrop * (z + kHalf) / kTile; }
float descentEnd(float z) {
    const float t = (z + kHalf) / kTile;
    return -kDescentHalfDrop * (2 * t - t * t);
}
float descentSE(float z) {
    const float t = (z + kHalf) / kTile;
    return -kDescentDrop * (3 * t * t - 2 * t * t * t);
}
// A curved foot of radius 2 that turns into a straight 30-degree climb.
float ramp30(float z) {
    const float d = z + kHalf;
    if (d <= 1) return 2 - std::sqrt(std::max(0.0f, 4 - d * d));
    // tan 30 degrees as 1/sqrt(3): a square root is exact to the last bit in
    // every build, while a tangent is folded by the optimiser in some and left
    // to the C library (one bit off) in others, and the tracks' solutions
    // replay only on the very same ramp.
    return (2 - std::sqrt(3.0f)) + (d - 1) * (1 / std::sqrt(3.0f));
}
float hill(float z) { return kHillHeight * 0.5f * (1 - std::cos(2 * kPi * (z + kHalf) / kTile)); }
float smallRamp(float z) {
    if (z <= 0) return 0;
    const float t = z / kHalf;
    return kSmallRampRise * t * t;
}

Frames alongZ(const Height& h, int steps) {
    Frames f;
    for (int i = 0; i <= steps; ++i) {
        const float z = -kHalf + kTile * float(i) / steps;
        f.push_back({Vec3(0, h(z), z), Vec3(1, 0, 0), Vec3(0, 1, 0)});
    }
    return f;
}

// Points across the top from x1 down to x0, one every kEdgeStep on the grid.
std::vector<float> across(float x0, float x1) {
    std::vector<float> xs{x1};
    for (float x = std::floor(x1 / kEdgeStep) * kEdgeStep; x > x0 + 1e-4f; x -= kEdgeStep)
        if (x < x1 - 1e-4f) xs.push_back(x);
    xs.push_back(x0);
    return xs;
}

void cap(MeshBuilder& mb, const std::vector<Vec2>& profile, const MeshBuilder::Frame& f, bool front) {
    std::vector<Vec3> pts;
    for (const Vec2& p : profile) pts.push_back(f.origin + f.right * p.x + f.up * p.y);
    if (!front) std::reverse(pts.begin(), pts.end());
    mb.fan(pts);
}

struct Builders {
    MeshBuilder floor, wall, trim, extra, collider;
};

// The slab under a walking surface from x0 to x1; a solid one has a flat
// bottom (the ramps) instead of one that follows the surface.
void slab(Builders& b, const Height& h, int steps, float x0, float x1, bool solid, bool exitCapCollides) {
    const Frames frames = alongZ(h, steps);
    std::vector<std::vector<Vec2>> profiles;
    for (const auto& f : frames) {
        std::vector<Vec2> p;
        for (float x : across(x0, x1)) p.push_back({x, 0});
        const float bottom = solid ? -kSlab - f.origin.y : -kSlab;
        p.push_back({x0, bottom});
        p.push_back({x1, bottom});
        profiles.push_back(p);
    }
    b.floor.sweepMorph(profiles, frames, true);
    b.collider.sweepMorph(profiles, frames, true);
    cap(b.floor, profiles.front(), frames.front(), false);
    cap(b.floor, profiles.back(), frames.back(), true);
    if (exitCapCollides) cap(b.collider, profiles.back(), frames.back(), true);
    // A glowing line along both outer sides.
    std::vector<std::vector<Vec2>> right, left;
    for (const auto& f : frames) {
        const float y = solid ? -kSlab - f.origin.y : -kSlab;
        const float lo = y + 0.06f, hi = y + 0.12f;
        right.push_back({{x1 + 0.004f, lo}, {x1 + 0.004f, hi}});
        left.push_back({{x0 - 0.004f, hi}, {x0 - 0.004f, lo}});
    }
    b.trim.sweepMorph(right, frames);
    b.trim.sweepMorph(left, frames);
}

// A wall standing on the surface, inner face at x = inner, reaching outwards to outer.
void wallAlongZ(Builders& b, const Height& h, int steps, float inner, float outer) {
    const Frames frames = alongZ(h, steps);
    const float a = std::min(inner, outer), c = std::max(inner, outer);
    const float bev = 0.06f;
    // Counter-clockwise around the wall's section, bottom left out: faces outwards.
    std::vector<Vec2> p{{c, 0},
                        {c, kWallHeight - bev},
                        {c - bev, kWallHeight},
                        {a + bev, kWallHeight},
                        {a, kWallHeight - bev},
                        {a, 0}};
    b.wall.sweep(p, frames);
    b.collider.sweep(p, frames);
    cap(b.wall, p, frames.front(), false);
    cap(b.wall, p, frames.back(), true);
    // A line of light along the wall's top.
    const float mid = (a + c) / 2;
    b.trim.sweep({{mid + 0.05f, kWallHeight + 0.003f}, {mid - 0.05f, kWallHeight + 0.003f}}, frames);
}

// A straight wall on flat ground from p to q (inner face on the right of p->q).
void wallLine(Builders& b, Vec3 p, Vec3 q, bool capsCollide) {
    const Frames frames = MeshBuilder::straightPath(p, q);
    std::vector<Vec2> s{{0, 0}, {0, kWallHeight}, {-kWallThickness, kWallHeight}, {-kWallThickness, 0}};
    b.wall.sweep(s, frames, true);
    b.collider.sweep(s, frames, true);
    cap(b.wall, s, frames.front(), false);
    cap(b.wall, s, frames.back(), true);
    if (capsCollide) {
        cap(b.collider, s, frames.front(), false);
        cap(b.collider, s, frames.back(), true);
    }
    b.trim.sweep({{-kWallThickness / 2 + 0.05f, kWallHeight + 0.003f},
                  {-kWallThickness / 2 - 0.05f, kWallHeight + 0.003f}},
                 frames);
}

// A square plate with a round hole in the middle: top, bottom, the hole's wall and the outer sides.
void plateWithHole(Builders& b, float radius, MeshBuilder& look) {
    const int n = 48;  // 12 per side: a vertex every third of a unit, the grid's steps among them
    std::vector<Vec3> outer(n), inner(n);
    for (int k = 0; k < n; ++k) {
        const float s = float(k) / n * 4 * kTile;  // along the perimeter, from (-2, -2) towards +x
        Vec3 p;
        if (s < kTile)
            p = Vec3(-kHalf + s, 0, -kHalf);
        else if (s < 2 * kTile)
            p = Vec3(kHalf, 0, -kHalf + (s - kTile));
        else if (s < 3 * kTile)
            p = Vec3(kHalf - (s - 2 * kTile), 0, kHalf);
        else
            p = Vec3(-kHalf, 0, kHalf - (s - 3 * kTile));
        outer[k] = p;
        const float a = std::atan2(p.z, p.x);
        inner[k] = Vec3(std::cos(a) * radius, 0, std::sin(a) * radius);
    }
    const Vec3 down(0, -kSlab, 0);
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        // The perimeter runs counter-clockwise seen from below (+x then +z), so
        // this order faces up.
        look.quad(inner[k], inner[j], outer[j], outer[k]);
        b.collider.quad(inner[k], inner[j], outer[j], outer[k]);
        look.quad(outer[k] + down, outer[j] + down, inner[j] + down, inner[k] + down);
        b.collider.quad(outer[k] + down, outer[j] + down, inner[j] + down, inner[k] + down);
        // The hole's wall faces its axis.
        look.quad(inner[k], inner[k] + down, inner[j] + down, inner[j]);
        b.collider.quad(inner[k], inner[k] + down, inner[j] + down, inner[j]);
        // Outer sides; those on the joining edges stay out of the collider.
        look.quad(outer[k], outer[j], outer[j] + down, outer[k] + down);
        const bool joinEdge = std::abs(outer[k].z) > kHalf - 1e-4f && std::abs(outer[j].z) > kHalf - 1e-4f &&
                              std::abs(outer[k].z - outer[j].z) < 1e-4f;
        if (!joinEdge) b.collider.quad(outer[k], outer[j], outer[j] + down, outer[k] + down);
    }
}

// A square tile round a square hole: its top slopes from the tile's edge
// (y = 0) down to `depth` at the hole, the hole's walls go down to `bottom`
// and end in a floor. The outer sides on the joining edges stay out of the
// collider.
void squareRing(Builders& b, float hole, float depth, float bottom, MeshBuilder& look) {
    const float o = kHalf, h = hole / 2;
    // Corners in turn: along +x, then +z; faces are turned to face the way they should.
    const Vec3 outer[4] = {{-o, 0, -o}, {o, 0, -o}, {o, 0, o}, {-o, 0, o}};
    const Vec3 inner[4] = {{-h, -depth, -h}, {h, -depth, -h}, {h, -depth, h}, {-h, -depth, h}};
    const Vec3 down(0, -kSlab, 0);
    auto facing = [](MeshBuilder& mb, Vec3 a, Vec3 bb, Vec3 c, Vec3 d, Vec3 want) {
        if (glm::dot(glm::cross(bb - a, c - a), want) < 0) std::swap(bb, d);
        mb.quad(a, bb, c, d);
    };
    for (int k = 0; k < 4; ++k) {
        const int j = (k + 1) % 4;
        const Vec3 mid = (outer[k] + outer[j]) * 0.5f;
        const Vec3 outward = glm::normalize(Vec3(mid.x, 0, mid.z));
        for (MeshBuilder* mb : {&look, &b.collider}) {
            facing(*mb, inner[k], inner[j], outer[j], outer[k], Vec3(0, 1, 0));  // the slope
            facing(*mb, inner[k] + down, inner[j] + down, outer[j] + down, outer[k] + down, Vec3(0, -1, 0));
            facing(*mb, inner[k], inner[j], inner[j] + Vec3(0, bottom + depth, 0),
                   inner[k] + Vec3(0, bottom + depth, 0),
                   -outward);  // the hole's wall faces its middle
        }
        facing(look, outer[k], outer[j], outer[j] + down, outer[k] + down, outward);
        if (std::abs(mid.z) < kHalf - 1e-3f)
            facing(b.collider, outer[k], outer[j], outer[j] + down, outer[k] + down, outward);
    }
    // The floor at the bottom of the hole.
    const Vec3 f(0, bottom, 0);
    for (MeshBuilder* mb : {&look, &b.collider})
        facing(*mb, Vec3(-h, 0, -h) + f, Vec3(h, 0, -h) + f, Vec3(h, 0, h) + f, Vec3(-h, 0, h) + f,
               Vec3(0, 1, 0));
}

// The outside of a piston's shaft, seen from off the track: a pillar under the piece.
void shaftCasing(MeshBuilder& look, float hole, float bottom) {
    const float h = hole / 2 + 0.15f;
    look.box(Vec3(-h, bottom - 0.15f, -h), Vec3(h, -kSlab - 0.01f, h));
}

// A rounded rectangle, counter-clockwise from the middle of its bottom (faces outwards).
std::vector<Vec2> roundedRect(float w, float h, float r, float bottom, int seg = 4) {
    std::vector<Vec2> p;
    const float hw = w / 2;
    p.push_back({0, bottom});
    auto corner = [&](Vec2 c, float a0) {
        for (int i = 0; i <= seg; ++i) {
            const float a = (a0 + 90.0f * float(i) / seg) * kPi / 180;
            p.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
        }
    };
    corner({hw - r, bottom + r}, -90);
    corner({hw - r, bottom + h - r}, 0);
    p.push_back({0, bottom + h});
    corner({-hw + r, bottom + h - r}, 90);
    corner({-hw + r, bottom + r}, 180);
    return p;
}

std::vector<Vec2> reversed(std::vector<Vec2> p) {
    std::reverse(p.begin(), p.end());
    return p;
}

const float kPipeWall = 0.12f;
std::vector<Vec2> pipeInside() { return roundedRect(kPipeWidth, kPipeHeight, 0.5f, 0); }
std::vector<Vec2> pipeOutside() {
    return roundedRect(kPipeWidth + 2 * kPipeWall, kPipeHeight + 2 * kPipeWall, 0.5f + kPipeWall, -kPipeWall);
}
std::vector<Vec2> mouthInside() { return roundedRect(3.6f, 2.6f, 0.5f, 0); }
std::vector<Vec2> mouthOutside() {
    return roundedRect(3.6f + 2 * kPipeWall, 2.6f + 2 * kPipeWall, 0.5f + kPipeWall, -kPipeWall);
}

// A tube of the given sections along the frames: inside faces in, outside out, rims at both ends.
void tube(Builders& b, const std::vector<std::vector<Vec2>>& inside,
          const std::vector<std::vector<Vec2>>& outside, const Frames& frames) {
    std::vector<std::vector<Vec2>> in;
    for (const auto& p : inside) in.push_back(reversed(p));
    b.floor.sweepMorph(in, frames, true);
    b.collider.sweepMorph(in, frames, true);
    b.wall.sweepMorph(outside, frames, true);
    b.collider.sweepMorph(outside, frames, true);
    // Rims: the ring between the two sections at each end.
    for (int end = 0; end < 2; ++end) {
        const auto& f = end == 0 ? frames.front() : frames.back();
        const auto& pi = end == 0 ? inside.front() : inside.back();
        const auto& po = end == 0 ? outside.front() : outside.back();
        for (size_t i = 0; i < pi.size(); ++i) {
            const size_t j = (i + 1) % pi.size();
            auto at = [&](Vec2 q) { return f.origin + f.right * q.x + f.up * q.y; };
            if (end == 1)
                b.extra.quad(at(pi[i]), at(po[i]), at(po[j]), at(pi[j]));
            else
                b.extra.quad(at(pi[i]), at(pi[j]), at(po[j]), at(po[i]));
        }
    }
}

// ---- the kinds -------------------------------------------------------------------

struct Straight {
    Height h = flat;
    int steps = 4;
    bool leftWall = false, rightWall = false, solid = false, exitCap = false;
};

Straight straightOf(std::string_view k) {
    std::string_view base = begins(k, "Frosted") ? k.substr(7) : k;
    Straight s;
    if (base == "Tile0W" || base == "TileOnOff" || base == "JumpingTile" || base == "HoveringTile" ||
        base == "Platform0W" || base == "TileTeleportIn" || base == "TileTeleportOut" ||
        base == "TileObstacle1") {
    } else if (base == "Tile1W") {
        s.leftWall = true;
    } else if (base == "Tile2W" || base == "Platform2W") {
        s.leftWall = s.rightWall = true;
    } else if (base == "Ramp30") {
        s.h = ramp30, s.steps = 16, s.solid = true, s.exitCap = true;
    } else if (base == "DescentStart") {
        s.h = descentStart, s.steps = 16;
    } else if (base == "DescentEnd") {
        s.h = descentEnd, s.steps = 16;
    } else if (base == "DescentSE") {
        s.h = descentSE, s.steps = 16;
    } else if (base == "Descent0W") {
        s.h = descent;
    } else if (base == "Descent1WL") {
        s.h = descent, s.leftWall = true;
    } else if (base == "Descent1WR") {
        s.h = descent, s.rightWall = true;
    } else if (base == "Descent2W") {
        s.h = descent, s.leftWall = s.rightWall = true;
    } else if (base == "TileHill") {
        s.h = hill, s.steps = 16;
    } else if (base == "SmallRamp") {
        s.h = smallRamp, s.steps = 16, s.solid = true, s.exitCap = true;
    } else {
        s.steps = 0;  // not a straight piece
    }
    return s;
}

PieceMeshes::Shape finish(Builders& b, PieceMeshes::Look floorLook,
                          PieceMeshes::Look extraLook = PieceMeshes::Look::PipeRim) {
    PieceMeshes::Shape s;
    if (!b.floor.empty()) s.parts.push_back({b.floor.build(35, "Floor"), floorLook});
    if (!b.wall.empty())
        s.parts.push_back({b.wall.build(35, "Wall"), floorLook == PieceMeshes::Look::Pipe
                                                         ? PieceMeshes::Look::Pipe
                                                         : PieceMeshes::Look::Wall});
    if (!b.trim.empty()) s.parts.push_back({b.trim.build(35, "Trim"), PieceMeshes::Look::Trim});
    if (!b.extra.empty()) s.parts.push_back({b.extra.build(35, "Extra"), extraLook});
    if (!b.collider.empty()) s.collider = b.collider.buildCollider();
    return s;
}

void post(Builders& b) {
    // A round post with a soft top: the obstacle of "TileObstacle1".
    std::vector<Vec2> p{{0.55f, 0}, {0.55f, 0.7f}, {0.5f, 0.82f}, {0.35f, 0.9f}, {0, 0.92f}};
    b.wall.lathe(p, 24);
    b.collider.lathe(p, 24);
}

void ring(MeshBuilder& mb, float radius, float tube, float y) {
    auto t = Primitives::torus(radius, tube, 32, 8);
    mb.append(*t, glm::translate(Mat4(1), Vec3(0, y, 0)));
}

PieceMeshes::Shape make(std::string_view kind) {
    using PieceMeshes::Look;
    Builders b;
    const bool frosted = begins(kind, "Frosted");
    const std::string_view base = frosted ? kind.substr(7) : kind;
    const Look floorLook = frosted ? Look::Frost : Look::Floor;
    const float inner = kHalf - kWallThickness;

    if (Straight s = straightOf(kind); s.steps > 0) {
        slab(b, s.h, s.steps, -kHalf, kHalf, s.solid, s.exitCap);
        if (s.leftWall) wallAlongZ(b, s.h, s.steps, -inner, -kHalf);
        if (s.rightWall) wallAlongZ(b, s.h, s.steps, inner, kHalf);
        if (base == "TileObstacle1") post(b);
        Look look = floorLook;
        if (base == "Platform0W" || base == "Platform2W") look = Look::Platform;
        if (base == "HoveringTile") look = Look::Jump;
        if (base == "TileOnOff" || base == "JumpingTile" || base == "TileTeleportIn" ||
            base == "TileTeleportOut") {
            look = base == "TileOnOff" ? Look::OnOff : base == "JumpingTile" ? Look::Jump : Look::Teleport;
            if (base == "JumpingTile")
                b.extra.lathe({{1.2f, 0.02f}, {0, 0.02f}}, 32);
            else if (base != "TileOnOff")
                ring(b.extra, 1.3f, 0.08f, 0.05f);
            else
                b.extra.box(Vec3(-1.6f, 0.0f, -1.6f), Vec3(1.6f, 0.015f, 1.6f));
            return finish(b, look, Look::Pad);
        }
        return finish(b, look);
    }
    if (base == "TileCornerW" || base == "TileCornerWF") {
        slab(b, flat, 4, -kHalf, kHalf, false, false);
        // Walls on the left and across the far side: the track turns right, towards +x.
        wallLine(b, Vec3(-inner, 0, -kHalf), Vec3(-inner, 0, kHalf), false);
        wallLine(b, Vec3(-inner, 0, inner), Vec3(kHalf, 0, inner), false);
        if (base == "TileCornerWF") wallLine(b, Vec3(-inner, 0, -0.5f), Vec3(0.5f, 0, inner), true);
        return finish(b, floorLook);
    }
    if (base == "TileRoundCornerW" || base == "TileRoundCornerWF") {
        // A right turn about the inner corner (2, -2): entered across -z, left across +x.
        const Vec3 c(kHalf, 0, -kHalf);
        const Frames arc = MeshBuilder::arcPath(c, 0, 180, 90, 16);
        if (base == "TileRoundCornerW") {
            std::vector<Vec2> p;
            for (float x = 0; x >= -kTile - 1e-4f; x -= kEdgeStep) p.push_back({x, 0});
            p.push_back({-kTile, -kSlab});
            p.push_back({0, -kSlab});
            b.floor.sweep(p, arc, true);
            b.collider.sweep(p, arc, true);
            const Frames rim = MeshBuilder::arcPath(c, kTile, 180, 90, 16);
            b.trim.sweep({{-0.004f, -kSlab + 0.12f}, {-0.004f, -kSlab + 0.06f}}, rim);
        } else {
            slab(b, flat, 4, -kHalf, kHalf, false, false);
        }
        const Frames wallPath = MeshBuilder::arcPath(c, kTile, 180, 90, 24);
        std::vector<Vec2> w{{kWallThickness, 0}, {kWallThickness, kWallHeight}, {0, kWallHeight}, {0, 0}};
        b.wall.sweep(w, wallPath);
        b.collider.sweep(w, wallPath);
        b.trim.sweep({{kWallThickness / 2 + 0.05f, kWallHeight + 0.003f},
                      {kWallThickness / 2 - 0.05f, kWallHeight + 0.003f}},
                     wallPath);
        return finish(b, floorLook);
    }
    if (base == "TileHole") {
        plateWithHole(b, kHoleRadius, b.floor);
        return finish(b, floorLook);
    }
    if (base == "Start") {
        // A flat tile over the shaft the start piston rises through.
        squareRing(b, kPistonHole, 0, -kStartDepth - 1.2f, b.floor);
        shaftCasing(b.wall, kPistonHole, -kStartDepth - 1.2f);
        return finish(b, Look::Start);
    }
    if (base == "End") {
        // The tile slopes down to the pit on every side, so a marble ends in it
        // rather than circling; walls on both sides and across the far end keep a
        // fast one in.
        squareRing(b, kPistonHole, kEndFunnelDepth, -kStartDepth - 1.2f, b.floor);
        shaftCasing(b.extra, kPistonHole, -kStartDepth - 1.2f);
        wallLine(b, Vec3(-inner, 0, -kHalf), Vec3(-inner, 0, kHalf), false);
        wallLine(b, Vec3(inner, 0, kHalf), Vec3(inner, 0, -kHalf), false);
        wallLine(b, Vec3(-inner, 0, inner), Vec3(inner, 0, inner), false);
        return finish(b, Look::End, Look::Wall);
    }
    if (base == "Pipe" || base == "Pipe_Accelerated") {
        const Frames f = MeshBuilder::straightPath(Vec3(0, 0, -kHalf), Vec3(0, 0, kHalf), 4);
        tube(b, std::vector(f.size(), pipeInside()), std::vector(f.size(), pipeOutside()), f);
        if (base == "Pipe_Accelerated")
            for (int i = 0; i < 3; ++i) {  // arrows along the floor
                const float z = -1.2f + 1.2f * i;
                b.trim.triangle(Vec3(-0.35f, 0.01f, z - 0.3f), Vec3(0, 0.01f, z + 0.3f),
                                Vec3(0.35f, 0.01f, z - 0.3f));
            }
        return finish(b, Look::Pipe);
    }
    if (base == "Pipe_Corner") {
        const Frames f = MeshBuilder::arcPath(Vec3(kHalf, 0, -kHalf), kHalf, 180, 90, 16);
        tube(b, std::vector(f.size(), pipeInside()), std::vector(f.size(), pipeOutside()), f);
        return finish(b, Look::Pipe);
    }
    if (base == "Pipe_Imbuto") {
        // A funnel: a wide mouth across the tile narrowing into the pipe.
        const Frames f = MeshBuilder::straightPath(Vec3(0, 0, -kHalf), Vec3(0, 0, kHalf), 12);
        std::vector<std::vector<Vec2>> in, out;
        const auto mi = mouthInside(), mo = mouthOutside(), pi = pipeInside(), po = pipeOutside();
        for (size_t i = 0; i < f.size(); ++i) {
            const float t = float(i) / (f.size() - 1);
            const float s = t * t * (3 - 2 * t);
            std::vector<Vec2> a(mi.size()), c(mo.size());
            for (size_t k = 0; k < mi.size(); ++k) a[k] = mi[k] + (pi[k] - mi[k]) * s;
            for (size_t k = 0; k < mo.size(); ++k) c[k] = mo[k] + (po[k] - mo[k]) * s;
            in.push_back(a);
            out.push_back(c);
        }
        tube(b, in, out, f);
        return finish(b, Look::Pipe);
    }
    if (base == "FlagHolder") {
        std::vector<Vec2> foot{{0.45f, 0},     {0.45f, 0.12f}, {0.3f, 0.2f},
                               {0.06f, 0.22f}, {0.06f, 3.2f},  {0, 3.25f}};
        b.wall.lathe(foot, 16);
        b.collider.lathe({{0.45f, 0}, {0.45f, 0.2f}, {0.08f, 0.22f}, {0.08f, 3.2f}, {0, 3.25f}}, 12);
        return finish(b, Look::Pole);
    }
    if (base == "TeleportExitOnly" || base == "TeleportOut") {
        ring(b.extra, 1.0f, 0.08f, 0.6f);
        ring(b.trim, 0.7f, 0.04f, 0.6f);
        return finish(b, Look::Pad, Look::Pad);
    }
    if (base == "ForceField") {
        b.extra.box(Vec3(-kHalf, 0, -kHalf), Vec3(kHalf, 2, kHalf));
        return finish(b, Look::Field, Look::Field);
    }
    return {};
}

}  // namespace

namespace PieceMeshes {

const Shape& shapeOf(std::string_view kind) {
    static std::map<std::string, Shape, std::less<>> cache;
    if (auto it = cache.find(kind); it != cache.end()) return it->second;
    return cache.emplace(std::string(kind), make(kind)).first->second;
}

const std::shared_ptr<Mesh>& pistonMesh() {
    static const std::shared_ptr<Mesh> m = [] {
        MeshBuilder b;
        const float h = kPistonHole / 2 - 0.02f;
        b.box(Vec3(-h, -1, -h), Vec3(h, 0, h));
        return b.build(35, "Piston");
    }();
    return m;
}

const std::shared_ptr<Mesh>& shardBall() {
    static const std::shared_ptr<Mesh> m = Primitives::sphere(0.28f, 24, 12);
    return m;
}

const std::shared_ptr<Mesh>& shardCage() {
    static const std::shared_ptr<Mesh> m = [] {
        MeshBuilder b;
        auto t = Primitives::torus(0.45f, 0.03f, 32, 6);
        b.append(*t);
        b.append(*t, glm::rotate(Mat4(1), kPi / 2, Vec3(1, 0, 0)));
        b.append(*t, glm::rotate(Mat4(1), kPi / 2, Vec3(0, 0, 1)));
        return b.build(60, "Cage");
    }();
    return m;
}

const std::shared_ptr<Mesh>& gemMesh() {
    static const std::shared_ptr<Mesh> m = [] {
        MeshBuilder b;
        b.lathe({{0, -0.55f}, {0.42f, 0.05f}, {0.32f, 0.25f}, {0, 0.27f}}, 8);
        return b.build(20, "Gem");
    }();
    return m;
}

const std::shared_ptr<Mesh>& flagMesh() {
    static const std::shared_ptr<Mesh> m = [] {
        MeshBuilder b;
        // Both faces, with a slight wave.
        for (int i = 0; i < 8; ++i) {
            const float x0 = 0.08f + i * 0.15f, x1 = x0 + 0.15f;
            const float z0 = 0.06f * std::sin(i * 0.9f), z1 = 0.06f * std::sin((i + 1) * 0.9f);
            b.quad(Vec3(x0, 2.4f, z0), Vec3(x0, 3.15f, z0), Vec3(x1, 3.15f, z1), Vec3(x1, 2.4f, z1));
            b.quad(Vec3(x0, 2.4f, z0), Vec3(x1, 2.4f, z1), Vec3(x1, 3.15f, z1), Vec3(x0, 3.15f, z0));
        }
        return b.build(10, "Flag");
    }();
    return m;
}

float surfaceHeight(std::string_view kind, float z) { return straightOf(kind).h(z); }

}  // namespace PieceMeshes
