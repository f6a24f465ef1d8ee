// The solve command of marble-level: a search over throws from rest to rest
// under the level's real scene and physics, on several processes at once.
#pragma once

#include <string>
#include <vector>

#include "play/SolutionPlayer.h"

namespace MarbleLevelSolver {

// Auto: the fine grid while a move has a rest or two to throw from, else the coarse one.
enum class Grid { Auto, Coarse, Fine };

struct Options {
    int jobs = 1;          // processes simulating throws at once
    double budget = 600;   // seconds of search before the best so far is printed
    int maxMoves = 40;     // deepest search
    int beam = 48;         // rests kept per move, the nearest the end first
    bool progress = true;  // a progress line on stderr
    Grid grid = Grid::Auto;
    int refine = 2;                    // rounds of halving the drags between throws that end apart
    std::vector<SolutionThrow> after;  // throws played first: the search goes on from their rest
    std::string partialFile;           // without a finish, the best partial throws are written here
};

// Searches the level for the fewest throws that finish it; prints them in the
// solution file's form (every printed solution has been replayed by a fresh
// `marble-level replay` first) and returns 0. Without a finish within the
// budget, or when stopped by Ctrl-C, it says so plainly and prints, commented,
// the throws to the rest nearest the end that a fresh replay makes (the
// partial best), and returns 1.
int solve(const std::string& levelName, const std::string& levelText, int levelNumber, const Options& o);

// How forgiving a solution is: each throw made again from its rest with its
// eight neighbours (the drag `dPower` longer or shorter, the direction
// `dAngle` degrees either way), and how many of them end as it does (rest
// within 2 units of its rest at its height, or finish). Prints a line per
// throw and the least forgiving one; the throws run on `jobs` processes.
int tolerance(const std::string& levelName, const std::string& levelText, int levelNumber,
              const std::vector<SolutionThrow>& throws, int jobs, float dPower, float dAngle);

}  // namespace MarbleLevelSolver
