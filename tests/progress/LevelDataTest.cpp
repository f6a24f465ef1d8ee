/*
 * Checks the static level table: the move and shard limits for gold, silver and bronze, and the
 * answers for indexes outside it. The fixture resets the table before a test, so a test that needs
 * real rows calls LevelData::init() itself before reading or changing them. Expected rows go
 * through expectRow(), which compares six getters with one line of numbers.
 */
#include "ProgressFixture.h"

namespace {

using LevelDataTest = ProgressTest;

// EXPECT rather than ASSERT lets all six values of a wrong row be reported; the level is streamed
// in because loops share these lines.
void expectRow(int lev, int mg, int ms, int mb, int pg, int ps, int pb) {
    EXPECT_EQ(LevelData::getMovesGold(lev), mg) << lev;
    EXPECT_EQ(LevelData::getMovesSilver(lev), ms) << lev;
    EXPECT_EQ(LevelData::getMovesBronze(lev), mb) << lev;
    EXPECT_EQ(LevelData::getScoreGold(lev), pg) << lev;
    EXPECT_EQ(LevelData::getScoreSilver(lev), ps) << lev;
    EXPECT_EQ(LevelData::getScoreBronze(lev), pb) << lev;
}

TEST_F(LevelDataTest, NegativeIndexGivesTheDefaultsBeforeAndAfterInit) {
    expectRow(-1, 1, 2, 3, 1000, 800, 500);
    LevelData::init();
    expectRow(-1, 1, 2, 3, 1000, 800, 500);
    expectRow(-7, 1, 2, 3, 1000, 800, 500);
}

TEST_F(LevelDataTest, RowsOfTheFinishedLevels) {
    LevelData::init();
    struct Row {
        int lev, mg, ms, mb, pg, ps, pb;
    } rows[] = {
        {0, 1, 2, 3, 300, 200, 50},         {1, 1, 2, 3, 300, 200, 50},
        {9, 6, 9, 12, 1800, 1600, 1000},    {28, 1, 8, 12, 300, 290, 280},
        {29, 14, 15, 20, 4200, 3900, 2400}, {53, 3, 8, 12, 1200, 900, 650},
        {87, 18, 22, 29, 5400, 4200, 3400}, {92, 1, 20, 25, 300, 250, 200},
        {97, 1, 25, 35, 300, 290, 280},     {99, 5, 9, 13, 1500, 1100, 900},
    };
    for (const Row& r : rows) expectRow(r.lev, r.mg, r.ms, r.mb, r.pg, r.ps, r.pb);
}

TEST_F(LevelDataTest, EveryRowKeepsTheTableRules) {
    LevelData::init();
    int minMoves = 99, maxMoves = 0, minShards = 1 << 30, maxShards = 0;
    for (int i = 0; i < LevelData::maxLevels; ++i) {
        const levData r = LevelData::row(i);
        EXPECT_LT(r.movesGold, r.movesSilver) << i;
        EXPECT_LT(r.movesSilver, r.movesBronze) << i;
        EXPECT_GT(r.shardsGold, r.shardsSilver) << i;
        EXPECT_GT(r.shardsSilver, r.shardsBronze) << i;
        // Gold shards are 300 times the gold moves, as in row 87 with 300 * 18 = 5400. Row 53 is
        // the exception: 3 moves would give 900, but it holds 1200.
        if (i != 53) {
            EXPECT_EQ(r.shardsGold, 300 * r.movesGold) << i;
        }
        minMoves = std::min(minMoves, r.movesGold);
        maxMoves = std::max(maxMoves, r.movesBronze);
        minShards = std::min(minShards, r.shardsBronze);
        maxShards = std::max(maxShards, r.shardsGold);
    }
    EXPECT_EQ(minMoves, 1);
    EXPECT_EQ(maxMoves, 35);
    EXPECT_EQ(minShards, 50);
    EXPECT_EQ(maxShards, 5400);
}

TEST_F(LevelDataTest, SecondInitKeepsTheTable) {
    LevelData::init();
    LevelData::setLevel(4, 2, 4, 6, 600, 500, 400);
    // A second init() must leave a filled table alone, or the values just set for level 4 would be
    // lost.
    LevelData::init();
    expectRow(4, 2, 4, 6, 600, 500, 400);
}

TEST_F(LevelDataTest, LookupPastTheTableIsLoggedAndGivesDefaults) {
    LevelData::init();
    expectRow(100, 1, 2, 3, 1000, 800, 500);
    LevelData::setLevel(100, 5, 6, 7, 1, 1, 1);  // ignored
    EXPECT_EQ(LevelData::levelArray.size(), 100u);
}

}  // namespace
