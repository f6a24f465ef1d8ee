// LevelGrid: the one grid every piece template is built on.
//
// A piece covers one tile of kTile x kTile world units, centred on its
// origin. It is entered across its -z edge and left across its +z edge (a
// corner leaves across +x). Its walking surface passes through the origin at
// the entry edge, at y = 0; pieces that climb or descend leave at the heights
// below, so the next piece's origin goes that much higher or lower. Flush
// pieces share the vertices of their joining edges, which lie every
// kEdgeStep along the edge, so a marble rolls across the seam without a hop.
#pragma once

namespace LevelGrid {

constexpr float kTile = 4.0f;  // footprint side, world units
constexpr float kHalf = kTile / 2;
constexpr float kEdgeStep = 1.0f;           // vertex spacing along joining edges
constexpr float kSlab = 0.25f;              // thickness under the walking surface
constexpr float kWallHeight = 0.75f;        // above the walking surface
constexpr float kWallThickness = 0.25f;     // inner face at kHalf - kWallThickness
constexpr float kDescentDrop = 1.0f;        // "Descent0W" and the like: 1 down over a tile
constexpr float kDescentHalfDrop = 0.5f;    // "DescentStart", "DescentEnd"
constexpr float kRampRise = 2.0f;           // "Ramp30": 2 up over a tile, leaving at 30 degrees
constexpr float kSmallRampRise = 0.5f;      // "SmallRamp": a kicker on the tile's far half
constexpr float kHillHeight = 0.5f;         // "TileHill"
constexpr float kHoleRadius = 1.0f;         // "TileHole"
constexpr float kPistonHole = 1.6f;         // side of the square hole of "Start" and "End"
constexpr float kStartDepth = 7.0f;         // the start piston's top waits this far under the surface
constexpr float kEndPitDepth = 1.5f;  // the end piston's top, under the surface, until the level is done
constexpr float kEndFunnelDepth = 0.3f;     // the end tile slopes this far down to its pit
constexpr float kPipeWidth = 2.0f;          // inside, floor at y = 0
constexpr float kPipeHeight = 2.0f;
constexpr float kMarbleRadius = 0.5f;  // what the pieces are sized for

}  // namespace LevelGrid
