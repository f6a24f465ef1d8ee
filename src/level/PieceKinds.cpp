/*
 * Maps a written name to the template to build by matching prefixes against one table, and a
 * template to its family of extra fields and their number. kindOf scans the whole table and lets
 * later rows override earlier ones, while allKinds derives its list from the same rows, so a new
 * row reaches both.
 */
#include "level/PieceKinds.h"

#include <array>
#include <string>

namespace {

// A row whose prefix differs from its kind is an alias: it builds the kind but adds no entry to
// allKinds. The array size must match the rows, since a missing one would be left empty and act as
// a second pipes' row.
struct Row {
    std::string_view prefix;
    std::string_view kind;
};

// In the order the rule checks them; the last match wins. The pipes share one
// row: the first of the four names that begins the line's name.
constexpr std::array<Row, 46> kRows{{
    {"End", "End"},
    {"Start", "Start"},
    {"Tile0W", "Tile0W"},
    {"Tile1W", "Tile1W"},
    {"Tile2W", "Tile2W"},
    {"Ramp30", "Ramp30"},
    {"DescentStart", "DescentStart"},
    {"DescentEnd", "DescentEnd"},
    {"DescentSE", "DescentSE"},
    {"Descent0W", "Descent0W"},
    {"Descent1WL", "Descent1WL"},
    {"Descent2W", "Descent2W"},
    {"TileRoundCornerW", "TileRoundCornerW"},
    {"TileRoundCornerWF", "TileRoundCornerWF"},
    {"TileObstacle1", "TileObstacle1"},
    {"TileCornerW", "TileCornerW"},
    {"TileCornerWF", "TileCornerWF"},
    {"Platform0W", "Platform0W"},
    {"Platform2W", "Platform2W"},
    {"TileHill", "TileHill"},
    {"TileHole", "TileHole"},
    {"SmallRamp", "SmallRamp"},
    {"JumpingTile", "JumpingTile"},
    {"FrostedTile0W", "FrostedTile0W"},
    {"TileInstable", "Tile0W"},
    {"TileOnOff", "TileOnOff"},
    {"FlagHolder", "FlagHolder"},
    {"FrostedDescent0W", "FrostedDescent0W"},
    {"FrostedDescent1WR", "FrostedDescent1WR"},
    {"FrostedDescent1WL", "FrostedDescent1WL"},
    {"FrostedDescent2W", "FrostedDescent2W"},
    {"FrostedDescentSE", "FrostedDescentSE"},
    {"FrostedRamp30", "FrostedRamp30"},
    {"FrostedTile1W", "FrostedTile1W"},
    {"FrostedTile2W", "FrostedTile2W"},
    {"FrostedTileCornerW", "FrostedTileCornerW"},
    {"FrostedTileCornerWF", "FrostedTileCornerWF"},
    {"FrostedTileRoundCornerW", "FrostedTileRoundCornerW"},
    {"FrostedTileRoundCornerWF", "FrostedTileRoundCornerWF"},
    {"Shard", "Shard"},
    {"TileTeleportIn", "TileTeleportIn"},
    {"TeleportExitOnly", "TeleportExitOnly"},
    {"TileTeleportOut", "TileTeleportOut"},
    {"TeleportOut", "TeleportOut"},
    {"ForceField", "ForceField"},
    {"", ""},  // the pipes' row, handled in kindOf
}};
// Here the first match wins, so "Pipe" must stay last; ahead of the others it would claim
// "Pipe_Corner" too.
constexpr std::array<std::string_view, 4> kPipes{"Pipe_Corner", "Pipe_Accelerated", "Pipe_Imbuto", "Pipe"};
constexpr std::string_view kHovering = "HoveringTile";

// Refusing an empty prefix matters because it would otherwise begin every name.
bool begins(std::string_view name, std::string_view prefix) {
    return !prefix.empty() && name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

}  // namespace

namespace PieceKinds {

std::string_view kindOf(std::string_view name, Artifact artifact) {
    // The whole name must be equal here, so one with a copy number is not taken as the artifact.
    if (artifact == Artifact::Piece && name == kArtifact) return kArtifact;
    std::string_view kind;
    for (const Row& r : kRows) {
        if (r.prefix.empty()) {
            for (std::string_view p : kPipes)
                if (begins(name, p)) {
                    kind = p;
                    break;
                }
            continue;
        }
        // No break: "TileCornerWF (2)" first matches TileCornerW, then the longer TileCornerWF,
        // which stays. A longer prefix must therefore come after the shorter one it extends.
        if (begins(name, r.prefix)) kind = r.kind;
    }
    if (begins(name, kHovering)) kind = kHovering;
    // Empty when nothing matched; otherwise a view of a constant, not of the caller's name.
    return kind;
}

const std::vector<std::string_view>& allKinds() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (const Row& r : kRows) {
            if (r.prefix.empty()) {
                v.insert(v.end(), kPipes.begin(), kPipes.end());
                continue;
            }
            // Leaves out TileInstable, whose kind Tile0W is already listed under its own row.
            if (r.prefix == r.kind) v.push_back(r.kind);
        }
        v.push_back(kHovering);
        v.push_back(kArtifact);
        return v;
    }();
    return all;
}

// Tests prefixes, so a template name and a name with a copy number give the same family.
Extras extrasOf(std::string_view t) {
    if (begins(t, "Platform")) return Extras::Platform;
    if (begins(t, "TileOnOff")) return Extras::TileOnOff;
    if (begins(t, "Pipe_Accelerated") || begins(t, "JumpingTile") || begins(t, "HoveringTile"))
        return Extras::Impulse;
    if (begins(t, "TileTeleportIn")) return Extras::Teleport;
    if (begins(t, "Shard")) return Extras::Shard;
    return Extras::None;
}

// Counts text fields, not struct members: a platform's two positions take 6, its two flags 2, its
// four floats 4 and its state 1, together 13. It must change along with the structs in
// LevelDescription.h.
int extraFieldCount(Extras e) {
    switch (e) {
        case Extras::Platform:
            return 13;
        case Extras::TileOnOff:
            return 7;
        case Extras::Impulse:
            return 2;
        case Extras::Teleport:
            return 1;
        case Extras::Shard:
            return 1;
        case Extras::None:
            return 0;
    }
    return 0;
}

}  // namespace PieceKinds
