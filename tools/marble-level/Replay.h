// The replay and solve commands of marble-level: a level's scene played
// headless through the real pointer input, judged by the level's gold limit.
#pragma once

#include <string>

namespace MarbleLevelReplay {

// The resource of level n's own solution, "levels/Solution Track 001" for n = 1.
std::string solutionResource(int levelNumber);

// Plays a solution (the level's own when solutionFile is empty) in the scene
// of level `levelNumber`, built from `levelText`. Prints "finished in M moves,
// T s" or "not finished: why"; 0 only when finished within the gold limit,
// 1 otherwise, 2 when it cannot run.
// With trace, the marble's place is printed twice a second.
int run(const std::string& levelName, const std::string& levelText, int levelNumber,
        const std::string& solutionFile, bool trace = false);

// Searches throws, one rest at a time, for a way to the end within maxMoves;
// prints the solution found (the solution file's form) and returns 0, or 1.
int solve(const std::string& levelName, const std::string& levelText, int levelNumber, int maxMoves);

}  // namespace MarbleLevelReplay
