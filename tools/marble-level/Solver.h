// The solve command of marble-level: a search over throws from rest to rest
// under the level's real scene and physics, on several processes at once.
#pragma once

#include <string>

namespace MarbleLevelSolver {

struct Options {
    int jobs = 1;          // processes simulating throws at once
    double budget = 600;   // seconds of search before the best so far is printed
    int maxMoves = 40;     // deepest search
    int beam = 48;         // rests kept per move, the nearest the end first
    bool progress = true;  // a progress line on stderr
};

// Searches the level for the fewest throws that finish it; prints them in the
// solution file's form (every printed solution has been replayed by a fresh
// `marble-level replay` first) and returns 0. Without a finish within the
// budget it prints the throws to the rest nearest the end, commented, and
// returns 1.
int solve(const std::string& levelName, const std::string& levelText, int levelNumber, const Options& o);

}  // namespace MarbleLevelSolver
