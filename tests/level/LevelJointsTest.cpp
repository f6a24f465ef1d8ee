#include <gtest/gtest.h>

#include "level/LevelJoints.h"

namespace {

TEST(LevelJoints, FlushPiecesPassAndStepsBetweenNeighboursAreFaults) {
    struct Case {
        const char* text;
        int line;  // 0: no fault
        const char* reasonHas;
    };
    // A Descent0W ends 1 below its start: in the second case it stands at -0.5 and the piece after
    // it at -1.5. That is why a tile at 0 after a descent at 0 is reported as 1 higher.
    const Case cases[] = {
        {"Tile0W,0,0,0,0,0,0,1,1,1\nTile2W,0,0,4,0,0,0,1,1,1\nTile0W,4,0,0,0,0,0,1,1,1\n", 0, ""},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nDescentStart,0,0,4,0,0,0,1,1,1\nDescent0W,0,-0.5,8,0,0,0,1,1,1\n"
         "DescentEnd,0,-1.5,12,0,0,0,1,1,1\nTile0W,0,-2,16,0,0,0,1,1,1\n",
         0, ""},
        // A descent turned about climbs: its low end meets the lower tile.
        {"Tile0W,0,-1,0,0,0,0,1,1,1\nDescentSE,0,0,4,0,180,0,1,1,1\nTile0W,0,0,8,0,0,0,1,1,1\n", 0, ""},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nTileCornerWF,0,0,4,0,0,0,1,1,1\nTile2W,4,0,4,0,90,0,1,1,1\n", 0, ""},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nTile0W,0,0.5,4,0,0,0,1,1,1\n", 2,
         "Tile0W meets the Tile0W of line 1 0.5 higher"},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nDescent0W,0,0,4,0,0,0,1,1,1\nTile0W,0,0,8,0,0,0,1,1,1\n", 3,
         "Tile0W meets the Descent0W of line 2 1 higher"},
        {"TileCornerW,0,0,0,0,0,0,1,1,1\nTile2W,4,-0.25,0,0,90,0,1,1,1\n", 2, "0.25 lower"},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nTile2W (2),0,0,0,0,0,0,1,1,1\n", 2, "stands on the Tile0W of line 1"},
        // A ramp's far edge is a lip to jump from, and a piece turned freely is the author's own.
        {"Ramp30,0,0,0,0,0,0,1,1,1\nTile0W,0,0,4,0,0,0,1,1,1\n", 0, ""},
        {"Tile0W,0,0,0,0,0,0,1,1,1\nTile0W,0,0.5,4,10,0,0,1,1,1\n", 0, ""},
    };
    for (const Case& c : cases) {
        const auto d = LevelText::parse(c.text);
        ASSERT_TRUE(d.ok()) << c.text;
        const auto faults = LevelJoints::check(d);
        if (c.line == 0) {
            EXPECT_TRUE(faults.empty()) << c.text << (faults.empty() ? "" : faults[0].message());
            continue;
        }
        // Has to stop the test here, because the next checks read the first fault.
        ASSERT_FALSE(faults.empty()) << c.text;
        EXPECT_EQ(faults[0].line, c.line) << faults[0].message();
        EXPECT_NE(faults[0].reason.find(c.reasonHas), std::string::npos) << faults[0].message();
    }
}

}  // namespace
