/*
 * Turns each piece it can check into world points, its origin and the middles of its joining
 * edges, and compares these pair by pair. edgesOf tells where a kind can be joined, onGrid drops
 * tilted or scaled pieces and yields the quarter turns, and check compares origins first, then
 * edges, and sorts the faults by line.
 */
#include "level/LevelJoints.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "level/LevelGrid.h"
#include "level/PieceMeshes.h"

namespace {

using namespace LevelGrid;

bool begins(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

struct Edge {
    Vec3 local;  // the middle of the edge on the walking surface, in the piece's space
};

// The edges a piece can be joined at, in its own space.
std::vector<Edge> edgesOf(std::string_view kind) {
    // Dropping the seven letters of "Frosted" lets frosted kinds join like their plain ones;
    // surfaceHeight below still gets the full kind.
    const std::string_view base = begins(kind, "Frosted") ? kind.substr(7) : kind;
    const Edge entry{Vec3(0, 0, -kHalf)};
    const Edge right{Vec3(kHalf, 0, 0)}, left{Vec3(-kHalf, 0, 0)};
    if (base.find("Corner") != std::string_view::npos) return {entry, right};
    if (base == "End") return {entry};
    if (base == "Ramp30" || base == "SmallRamp") return {entry};  // the far edge is a lip
    const Edge exit{Vec3(0, begins(base, "Descent") ? PieceMeshes::surfaceHeight(kind, kHalf) : 0.0f, kHalf)};
    if (begins(base, "Descent") || begins(base, "Pipe") || base == "Tile2W" || base == "Platform2W" ||
        base == "TileHill")
        return {entry, exit};
    if (base == "Tile1W") return {entry, exit, right};
    if (base == "Tile0W" || base == "Start" || base == "TileHole" || base == "TileObstacle1" ||
        base == "TileOnOff" || base == "JumpingTile" || base == "HoveringTile" || base == "Platform0W" ||
        base == "TileTeleportIn" || base == "TileTeleportOut")
        return {entry, exit, right, left};
    // An empty list keeps the piece out of both tests in check.
    return {};  // pickups, decorations, exits, fields
}

bool onGrid(const PieceLine& p, int* quarterTurns) {
    // remainder lands in -180..180, so 360 counts as unturned, and so does 359.995, which a plain
    // modulo would reject.
    if (std::abs(std::remainder(p.eulerAngles.x, 360.0f)) > 0.01f ||
        std::abs(std::remainder(p.eulerAngles.z, 360.0f)) > 0.01f || glm::length(p.scale - Vec3(1)) > 1e-4f)
        return false;
    // -90 degrees gives q = -1, and -1 & 3 = 3, the same turn as 270. The tolerance below is 0.09
    // degrees.
    const float q = p.eulerAngles.y / 90.0f;
    if (std::abs(q - std::round(q)) > 1e-3f) return false;
    *quarterTurns = int(std::lround(q)) & 3;
    return true;
}

std::string amount(float d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(std::abs(d)));
    return buf;
}

}  // namespace

namespace LevelJoints {

std::vector<LevelFault> check(const LevelDescription& level) {
    struct Placed {
        const PieceLine* line;
        Vec3 at;
    };
    std::vector<Placed> edges, tiles;
    for (const PieceLine& p : level.pieces) {
        int q = 0;
        const auto local = edgesOf(p.kind);
        if (local.empty() || !onGrid(p, &q)) continue;
        const Quat r = quatFromEuler(Vec3(0, 90.0f * q, 0));
        tiles.push_back({&p, p.position});
        // A tile at z = 0 has its exit at z = 2; an unturned one at z = 4 has its entry there too,
        // so the two points meet.
        for (const Edge& e : local) edges.push_back({&p, p.position + r * e.local});
    }
    std::vector<LevelFault> faults;
    // The distance includes height, so tiles stacked one above the other pass here.
    for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (glm::distance(tiles[i].at, tiles[j].at) < 0.05f)
                faults.push_back({tiles[i].line->line, tiles[i].line->kind + " stands on the " +
                                                           tiles[j].line->kind + " of line " +
                                                           std::to_string(tiles[j].line->line)});
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const Placed& a = edges[i];
            const Placed& b = edges[j];
            if (a.line == b.line || std::hypot(a.at.x - b.at.x, a.at.z - b.at.z) > 0.05f) continue;
            const float dy = a.at.y - b.at.y;
            // With a.at.y = 0 and b.at.y = -1, dy is 1 and the fault reads "1 higher". Two Tile0W
            // stacked 1 apart share four midpoints and give four faults.
            if (std::abs(dy) < 0.02f || std::abs(dy) > 3.0f) continue;  // flush, or a level of its own
            faults.push_back({a.line->line, a.line->kind + " meets the " + b.line->kind + " of line " +
                                                std::to_string(b.line->line) + " " + amount(dy) +
                                                (dy > 0 ? " higher" : " lower")});
        }
    std::sort(faults.begin(), faults.end(),
              [](const LevelFault& x, const LevelFault& y) { return x.line < y.line; });
    return faults;
}

}  // namespace LevelJoints
