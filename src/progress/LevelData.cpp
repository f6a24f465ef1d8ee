/*
 * Holds the medal thresholds and shard awards per level, and answers lookups by level index.
 * init() copies the constant table into levelArray through setLevel(), which can also replace
 * single rows afterwards. The getters all go through row(), the one place that decides what an
 * index without a row yields. Lookups made before init() still work but give the default
 * thresholds, so init() has to run before real levels are scored.
 */
#include "progress/LevelData.h"

#include <string>

#include "platform/core/Log.h"

namespace {

// Thresholds per level index: moves gold, silver, bronze; shards gold, silver,
// bronze. Rows marked * belong to finished level layouts; the others are
// provisional until their level is designed, and keep the table's rules:
// moves rise and shards fall from gold to bronze, gold pays 300 shards per
// move (index 53 pays more), moves 1..35, shards 50..5400.
constexpr levData kLevels[LevelData::maxLevels] = {
    {1, 2, 3, 300, 200, 50},         //   0 *
    {1, 2, 3, 300, 200, 50},         //   1 *
    {2, 3, 5, 600, 450, 250},        //   2 *
    {2, 4, 6, 600, 450, 250},        //   3 *
    {2, 4, 6, 600, 450, 250},        //   4 *
    {2, 4, 6, 600, 450, 250},        //   5 *
    {2, 4, 6, 600, 450, 250},        //   6 *
    {2, 4, 7, 600, 450, 250},        //   7 *
    {2, 5, 8, 600, 450, 250},        //   8 *
    {6, 9, 12, 1800, 1600, 1000},    //   9 *
    {2, 4, 7, 600, 450, 300},        //  10 *
    {1, 3, 6, 300, 200, 150},        //  11 *
    {2, 4, 7, 600, 450, 300},        //  12 *
    {2, 4, 7, 600, 450, 300},        //  13 *
    {4, 6, 9, 1200, 950, 600},       //  14 *
    {1, 3, 6, 300, 200, 150},        //  15 *
    {2, 4, 7, 600, 450, 300},        //  16 *
    {2, 4, 7, 600, 450, 300},        //  17 *
    {5, 7, 10, 1500, 1200, 750},     //  18 *
    {4, 6, 9, 1200, 950, 600},       //  19 *
    {2, 4, 7, 600, 450, 300},        //  20 *
    {2, 4, 7, 600, 450, 300},        //  21 *
    {2, 4, 7, 600, 450, 300},        //  22 *
    {4, 6, 9, 1200, 950, 600},       //  23 *
    {4, 6, 9, 1200, 950, 600},       //  24 *
    {6, 8, 11, 1800, 1400, 900},     //  25 *
    {5, 7, 10, 1500, 1200, 750},     //  26 *
    {4, 6, 9, 1200, 950, 600},       //  27 *
    {1, 8, 12, 300, 290, 280},       //  28 *
    {14, 15, 20, 4200, 3900, 2400},  //  29 *
    {3, 5, 8, 900, 700, 450},        //  30 *
    {3, 5, 8, 900, 700, 450},        //  31 *
    {3, 5, 8, 900, 700, 450},        //  32 *
    {4, 6, 9, 1200, 950, 600},       //  33 *
    {4, 6, 9, 1200, 950, 600},       //  34 *
    {4, 6, 9, 1200, 950, 600},       //  35 *
    {4, 6, 9, 1200, 950, 600},       //  36 *
    {6, 8, 11, 1800, 1400, 900},     //  37 *
    {5, 7, 10, 1500, 1200, 750},     //  38 *
    {5, 7, 10, 1500, 1200, 750},     //  39 *
    {5, 7, 10, 1500, 1200, 750},     //  40 *
    {6, 8, 11, 1800, 1400, 900},     //  41 *
    {4, 6, 9, 1200, 950, 600},       //  42 *
    {5, 7, 10, 1500, 1200, 750},     //  43 *
    {5, 7, 10, 1500, 1200, 750},     //  44 *
    {2, 6, 9, 600, 450, 250},        //  45 *
    {6, 8, 11, 1800, 1400, 900},     //  46 *
    {6, 8, 11, 1800, 1400, 900},     //  47 *
    {6, 8, 11, 1800, 1400, 900},     //  48 *
    {6, 8, 11, 1800, 1400, 900},     //  49 *
    {7, 9, 12, 2100, 1650, 1050},    //  50 *
    {6, 8, 11, 1800, 1400, 900},     //  51 *
    {7, 9, 12, 2100, 1650, 1050},    //  52 *
    {3, 8, 12, 1200, 900, 650},      //  53 *
    {6, 8, 11, 1800, 1400, 900},     //  54 *
    {6, 8, 11, 1800, 1400, 900},     //  55 *
    {6, 8, 11, 1800, 1400, 900},     //  56 *
    {6, 8, 11, 1800, 1400, 900},     //  57 *
    {7, 9, 12, 2100, 1650, 1050},    //  58 *
    {7, 9, 12, 2100, 1650, 1050},    //  59 *
    {3, 7, 10, 900, 700, 450},       //  60 *
    {2, 6, 9, 600, 450, 250},        //  61 *
    {9, 12, 15, 2700, 2150, 1350},   //  62 *
    {10, 13, 16, 3000, 2400, 1500},  //  63 *
    {10, 13, 16, 3000, 2400, 1500},  //  64 *
    {11, 14, 17, 3300, 2600, 1650},  //  65 *
    {11, 14, 17, 3300, 2600, 1650},  //  66 *
    {12, 16, 20, 3600, 2850, 1800},  //  67 *
    {12, 16, 20, 3600, 2850, 1800},  //  68 *
    {13, 17, 21, 3900, 3100, 1950},  //  69 *
    {13, 17, 21, 3900, 3100, 1950},  //  70 *
    {13, 17, 21, 3900, 3100, 1950},  //  71 *
    {8, 11, 16, 2400, 1900, 1200},   //  72 *
    {11, 12, 17, 3300, 2600, 1650},  //  73 *
    {10, 12, 17, 3000, 2400, 1500},  //  74 *
    {10, 13, 18, 3000, 2400, 1500},  //  75 *
    {10, 13, 18, 3000, 2400, 1500},  //  76 *
    {8, 13, 18, 2400, 1900, 1200},   //  77 *
    {10, 14, 19, 3000, 2400, 1500},  //  78 *
    {14, 17, 22, 4200, 3350, 2100},  //  79 *
    {10, 14, 19, 3000, 2400, 1500},  //  80 *
    {14, 17, 22, 4200, 3350, 2100},  //  81 *
    {13, 14, 19, 3900, 3100, 1950},  //  82 *
    {15, 18, 23, 4500, 3600, 2250},  //  83 *
    {15, 18, 23, 4500, 3600, 2250},  //  84 *
    {12, 15, 20, 3600, 2850, 1800},  //  85 *
    {13, 16, 21, 3900, 3100, 1950},  //  86 *
    {18, 22, 29, 5400, 4200, 3400},  //  87 *
    {12, 17, 22, 3600, 2850, 1800},  //  88 *
    {14, 19, 24, 4200, 3350, 2100},  //  89 *
    {11, 16, 21, 3300, 2600, 1650},  //  90 *
    {15, 20, 25, 4500, 3600, 2250},  //  91 *
    {1, 20, 25, 300, 250, 200},      //  92 *
    {10, 15, 20, 3000, 2400, 1500},  //  93 *
    {14, 19, 24, 4200, 3350, 2100},  //  94 *
    {10, 15, 20, 3000, 2400, 1500},  //  95 *
    {16, 21, 26, 4800, 3850, 2400},  //  96 *
    {1, 25, 35, 300, 290, 280},      //  97 *
    {18, 23, 28, 5400, 4200, 3400},  //  98 *
    {5, 9, 13, 1500, 1100, 900},     //  99 *
};

}  // namespace

void LevelData::init() {
    // A second call returns here, so rows changed through setLevel() since the first call are
    // kept. Only resetForTests() makes a new fill possible.
    if (gInitialized) return;
    // The array gets its full size first because setLevel() refuses an index beyond it. Without
    // this line all 100 rows would be logged and dropped, and levelArray would stay empty.
    levelArray.assign(maxLevels, levData{});
    gInitialized = true;
    for (int i = 0; i < maxLevels; ++i) {
        // kLevels is declared with maxLevels entries: a row too many does not compile, but a
        // missing one compiles and leaves the last index with the defaults 1, 2, 3 / 1000, 800,
        // 500. Rows are matched by position alone, so inserting one shifts every level after it.
        const levData& r = kLevels[i];
        setLevel(i, r.movesGold, r.movesSilver, r.movesBronze, r.shardsGold, r.shardsSilver, r.shardsBronze);
    }
}

// Overwrites one row and never grows the table. The values are stored as given, with no check that
// moves rise and shards fall from gold to bronze, so the caller has to keep that order. The
// argument order is the member order of levData, and since all are int, a swapped pair compiles
// unnoticed.
void LevelData::setLevel(int lev, int mg, int ms, int mb, int pg, int ps, int pb) {
    // With 100 rows, 0..99 are accepted and 100 is logged and ignored. Before init() the array is
    // empty, so every index is refused.
    if (lev < 0 || lev >= static_cast<int>(levelArray.size())) {
        Log::warning("LevelData::setLevel: no row " + std::to_string(lev));
        return;
    }
    levelArray[lev] = levData{mg, ms, mb, pg, ps, pb};
}

// Returns a copy, so changing the result leaves the table as it was; use setLevel() to change a
// row.
levData LevelData::row(int lev) {
    // A negative index is a normal case, used for play outside the numbered levels, so it gets the
    // defaults without a log entry.
    if (lev < 0) return levData{};
    // The size is compared, not gInitialized, so this one test covers both an index past the end
    // and a call before init(), when the size is 0.
    if (lev >= static_cast<int>(levelArray.size())) {
        // Only a wrong caller gets here; it plays on with the defaults.
        Log::warning("LevelData: no row " + std::to_string(lev));
        return levData{};
    }
    return levelArray[lev];
}

// Each getter looks the row up again, so reading all six values for index 100 logs six warnings.
// Code that needs several values can call row() once.
int LevelData::getMovesGold(int lev) { return row(lev).movesGold; }
int LevelData::getMovesSilver(int lev) { return row(lev).movesSilver; }
int LevelData::getMovesBronze(int lev) { return row(lev).movesBronze; }
// "Score" here means the shards awarded, not a points limit. Index 9 gives 1800 for gold, which is
// 6 moves at 300 each; index 53 gives 1200 for 3 moves, or 400 each.
int LevelData::getScoreGold(int lev) { return row(lev).shardsGold; }
int LevelData::getScoreSilver(int lev) { return row(lev).shardsSilver; }
int LevelData::getScoreBronze(int lev) { return row(lev).shardsBronze; }

// The flag has to be cleared with the array; otherwise init() would return early and leave the
// table empty.
void LevelData::resetForTests() {
    levelArray.clear();
    gInitialized = false;
}
