// The replay command of marble-level: a level's scene played
// headless through the real pointer input, judged by the level's gold limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "play/SolutionPlayer.h"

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

// The throws of `solutionFile`, or of the level's own solution when it is
// empty; says on stderr why not when they cannot be read.
std::optional<std::vector<SolutionThrow>> loadSolution(const std::string& levelName, int levelNumber,
                                                       const std::string& solutionFile);

// Starts the engine headless with the level's scene registered: the scene
// "Track NNN" of `levelNumber` is built from `levelText`.
void startLevel(const std::string& levelText, int levelNumber);

}  // namespace MarbleLevelReplay
