// LevelData: the medal table of the 100 levels, by level index (number - 1).
//
// Per level: how many throws earn gold, silver and bronze, and the shards each
// trophy awards. At the end of a level a count at or below movesGold earns
// gold, at or below movesSilver silver, anything higher bronze. Level index -1
// (the daily challenge, template levels) reads the defaults 1, 2, 3 / 1000, 800, 500.
#pragma once

#include <vector>

struct levData {
    int movesGold = 1, movesSilver = 2, movesBronze = 3;
    int shardsGold = 1000, shardsSilver = 800, shardsBronze = 500;
};

class LevelData {
public:
    static constexpr int maxLevels = 100;
    static inline std::vector<levData> levelArray;
    static inline bool gInitialized = false;

    static void init();  // once
    static void setLevel(int lev, int mg, int ms, int mb, int pg, int ps, int pb);

    static int getMovesGold(int lev);
    static int getMovesSilver(int lev);
    static int getMovesBronze(int lev);
    static int getScoreGold(int lev);
    static int getScoreSilver(int lev);
    static int getScoreBronze(int lev);
    // The row of `lev`; the defaults for a negative index, before init, or past the table (logged).
    static levData row(int lev);

    static void resetForTests();
};
