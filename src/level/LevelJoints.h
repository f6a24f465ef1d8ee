// LevelJoints: an author's check that flush pieces really meet: where two
// pieces share an edge on the grid, their walking surfaces must be at the same
// height there, and no two pieces may stand on the same tile. Lips that are
// meant to be jumped from (the ramps' far edges) are not joints.
#pragma once

#include <vector>

#include "level/LevelDescription.h"

namespace LevelJoints {

// Faults as "line N: reason", the later line of each pair; pieces turned other
// than by quarter turns about y, or scaled, are not checked.
std::vector<LevelFault> check(const LevelDescription& level);

}  // namespace LevelJoints
