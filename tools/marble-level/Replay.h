// The replay command of marble-level: plays a recorded solution of a level
// through the level scene, headless, and judges it by the level's gold limit.
#pragma once

#include <string>

namespace MarbleLevelReplay {

// The resource of level n's own solution, "levels/Solution Track 001" for n = 1.
std::string solutionResource(int levelNumber);

// Prints "finished in M moves, T s" or "not finished: why"; 0 only when
// finished within the gold limit, 1 otherwise, 2 when it cannot run.
int run(const std::string& levelName, const std::string& levelText, int levelNumber,
        const std::string& solutionFile);

}  // namespace MarbleLevelReplay
