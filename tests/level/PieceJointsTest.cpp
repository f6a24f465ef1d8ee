// A marble rolls over the joints of flush pieces, under the real physics,
// without leaving the surface.
#include <string>
#include <vector>

#include "level/LevelBuilder.h"
#include "level/LevelGrid.h"
#include "level/PieceMeshes.h"
#include "level/PieceTemplates.h"
#include "platform/EngineFixture.h"
#include "platform/core/ObjectTemplates.h"

namespace {

// The change in height from a piece's start to its far edge, which track adds up. Kinds whose name
// begins with "Pipe" count as level and are not looked up in PieceMeshes.
float exitHeight(const std::string& kind) {
    if (kind.find("Pipe") == 0) return 0;
    return PieceMeshes::surfaceHeight(kind, LevelGrid::kHalf);
}

// Pieces one after another along +z, each starting where the last one left.
std::string track(const std::vector<std::string>& kinds) {
    std::string text;
    float y = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Piece i stands at z = 4 * i, so the third one is at 8. Pipe_Accelerated carries two
        // extra fields on its line; the other kinds used here have ten fields in all.
        text += kinds[i] + " (" + std::to_string(i) + ")," + "0," + LevelText::formatFloat(y) + "," +
                std::to_string(4 * i) + ",0,0,0,1,1,1" + (kinds[i] == "Pipe_Accelerated" ? ",False,0" : "") +
                "\n";
        // Added after the line is written, so it moves the pieces that follow and not this one.
        y += exitHeight(kinds[i]);
    }
    return text;
}

struct Roll {
    float worstGap = 0;  // how far the marble was ever off the surface under it
    float worstAt = 0;   // z of that
    float reachedZ = 0;  // how far it got
};

class PieceJointsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ObjectTemplates::clear();
        PieceTemplates::registerAll();
    }

    // Builds the track, sets the marble rolling along +z and measures after each step how far it
    // is off the surface. The run ends beyond stopBeforeZ, below a height of -20 or after 400
    // steps, so a marble that gets stuck ends it too.
    Roll roll(const std::vector<std::string>& kinds, float speed, float stopBeforeZ) {
        const std::string text = track(kinds);
        Scene& s = open("Joints", [&](Scene& sc) {
            std::vector<LevelFault> faults;
            LevelBuilder::build(sc, text, BuildOptions{}, &faults);
            EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults[0].message());
        });
        // The centre is one radius above the first piece, so the marble starts touching it and
        // doesn't drop.
        GameObject* marble = makeBall(s, "Marble", Vec3(0, LevelGrid::kMarbleRadius, -1));
        auto* rb = marble->getComponent<RigidBody>();
        rb->setVelocity(Vec3(0, 0, speed));
        // Spin of speed / radius about +x is rolling without slipping: the lowest point of the
        // marble stands still on the floor, so friction has nothing to correct at the start.
        rb->setAngularVelocity(Vec3(speed / LevelGrid::kMarbleRadius, 0, 0));
        Roll r;
        for (int step = 0; step < 50 * 8; ++step) {
            Engine::runStepFrames(1);
            const Vec3 c = marble->position();
            // Taken before the exits below, so the step that passes stopBeforeZ still counts.
            r.reachedZ = std::max(r.reachedZ, c.z);
            if (c.z > stopBeforeZ || c.y < -20) break;
            RaycastHit hit;
            // With no surface within 3 below the centre there is nothing to measure, and the step
            // is passed over.
            if (!Physics::raycast(c, Vec3(0, -1, 0), &hit, 3)) continue;
            // Measured along the surface's normal, not straight down. On a slope of 30 degrees a
            // marble that touches has its centre 1.15 radii above the surface vertically, which
            // would look like a gap; along the normal it is exactly one radius.
            const float gap = glm::dot(c - hit.point, hit.normal) - LevelGrid::kMarbleRadius;
            // worstGap starts at 0, so a marble pressed slightly into the surface doesn't count.
            if (gap > r.worstGap) r.worstGap = gap, r.worstAt = c.z;
        }
        return r;
    }
};

TEST_F(PieceJointsTest, AMarbleRollsOverEveryJointOfFlushPiecesWithoutAHop) {
    struct Case {
        std::vector<std::string> kinds;
        float speed;
    };
    const std::vector<Case> cases = {
        {{"Tile0W", "Tile0W", "Tile0W", "Tile0W", "Tile0W", "Tile0W", "Tile0W", "Tile0W"}, 30},
        {{"Tile0W", "Tile1W", "Tile2W", "FrostedTile0W", "FrostedTile1W", "FrostedTile2W", "Tile2W",
          "Tile0W"},
         12},
        {{"Tile0W", "TileInstable", "Tile2W", "Tile2W", "TileCornerW"}, 20},
        {{"Tile0W", "DescentStart", "Descent0W", "Descent1WL", "Descent2W", "DescentEnd", "Tile0W", "Tile0W"},
         6},
        {{"Tile0W", "DescentSE", "Tile0W", "FrostedDescentSE", "FrostedTile0W", "Tile0W"}, 3.5f},
        {{"Tile0W", "DescentStart", "FrostedDescent0W", "FrostedDescent1WR", "FrostedDescent1WL",
          "FrostedDescent2W", "DescentEnd", "Tile0W"},
         4},
        {{"Tile0W", "Tile0W", "Pipe", "Pipe", "Pipe", "Tile0W", "Tile0W"}, 15},
        {{"Tile0W", "Pipe_Imbuto", "Pipe", "Pipe_Accelerated", "Tile0W", "Tile0W"}, 12},
        {{"Tile0W", "Tile0W", "Ramp30", "Tile0W"}, 9},
    };
    for (const Case& c : cases) {
        // Up the ramp only as far as its lip: beyond, a marble flies by design.
        const bool ramp = c.kinds[2] == "Ramp30";
        // For eight pieces this is 4 * 7 + 1 = 29, just past the centre of the last one at 28. The
        // ramp is the third piece, centred at 8 with its lip at 10, and 9.5 stops short of that.
        // The ramp is recognised at index 2, so each case needs at least three pieces.
        const float stop = ramp ? 4 * 2 + 1.5f : 4.0f * float(c.kinds.size() - 1) + 1;
        const Roll r = roll(c.kinds, c.speed, stop);
        std::string name;
        for (const auto& k : c.kinds) name += k + " ";
        EXPECT_LT(r.worstGap, 0.02f) << name << "at z=" << r.worstAt;
        if (!ramp) {
            // A marble that stopped halfway would show a small gap as well, so it must also have
            // reached the centre of the last piece.
            EXPECT_GT(r.reachedZ, stop - 1) << name << "stopped at z=" << r.reachedZ;
        }
    }
}

// Down a ramp turned about: over its lip slowly, then down its slope and off its
// curved foot onto the flat without leaving the surface.
TEST_F(PieceJointsTest, DownARampItsFootMeetsTheFlatWithoutAHop) {
    // The first tile lies at height 2 beside the high edge of the turned ramp, the others at 0
    // from its foot on.
    const std::string text =
        "Tile0W,0,2,0,0,0,0,1,1,1\nRamp30,0,0,4,0,180,0,1,1,1\nTile0W,0,0,8,0,0,0,1,1,1\nTile0W,0,0,12,0,0,0,"
        "1,1,1\n";
    Scene& s = open("Down", [&](Scene& sc) { LevelBuilder::build(sc, text, BuildOptions{}, nullptr); });
    GameObject* marble = makeBall(s, "Marble", Vec3(0, 2.5f, 0.5f));
    // Slow enough to tip over the lip and not fly far beyond it.
    marble->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 1.2f));
    float worst = 0;
    for (int step = 0; step < 50 * 6 && marble->position().z < 12; ++step) {
        Engine::runStepFrames(1);
        const Vec3 c = marble->position();
        RaycastHit hit;
        // The lip is at z = 2. The short drop behind it is no fault of the foot, so measuring
        // begins at 3.5.
        if (c.z < 3.5f || !Physics::raycast(c, Vec3(0, -1, 0), &hit, 3)) continue;  // past the lip
        worst = std::max(worst, glm::dot(c - hit.point, hit.normal) - LevelGrid::kMarbleRadius);
    }
    // The last tile begins at z = 10, so the marble has crossed the foot and the joint after it;
    // had it stayed on top, worst would still be 0.
    EXPECT_GT(marble->position().z, 11);
    EXPECT_LT(worst, 0.02f);
}

TEST_F(PieceJointsTest, AMarbleDropsThroughTheHoleOfATileWithAHole) {
    Scene& s = open("Hole", [](Scene& sc) {
        LevelBuilder::build(sc, track({"Tile0W", "TileHole", "Tile0W"}), BuildOptions{}, nullptr);
    });
    GameObject* marble = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
    // Slow, so that the marble falls into the hole and isn't carried across it.
    marble->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 2.5f));
    Engine::runStepFrames(150);
    // The floor is at 0, so a marble this low has gone through and isn't caught in the hole.
    EXPECT_LT(marble->position().y, -3);
}

TEST_F(PieceJointsTest, FrostedPiecesKeepTheMarblesSpeedLongerThanPlainOnes) {
    // Returns the spin that friction has given the marble after 5 steps. It starts with a speed of
    // 6 and no spin, and would be rolling fully at 6 / kMarbleRadius, so a smaller value means a
    // more slippery floor.
    auto slide = [&](const std::string& kind) {
        Scene& s = open("Slide " + kind, [&](Scene& sc) {
            std::vector<std::string> kinds(12, kind);
            LevelBuilder::build(sc, track(kinds), BuildOptions{}, nullptr);
        });
        GameObject* marble = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
        marble->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 6));  // sliding, not yet rolling
        Engine::runStepFrames(5);
        return marble->getComponent<RigidBody>()->angularVelocity().x;
    };
    // Ice barely turns a sliding marble; a plain tile makes it roll.
    EXPECT_LT(std::abs(slide("FrostedTile0W")), std::abs(slide("Tile0W")) * 0.25f);
}

// A pole stands in the way, not under the marble: a marble rolled fast into
// the flag's pole or onto its foot is turned aside and stays on the floor.
TEST_F(PieceJointsTest, TheFlagsPoleTurnsAFastMarbleAsideWithoutLiftingIt) {
    // Three rows of five tiles, with the pole on the middle row at z = 8, so a marble turned aside
    // still has floor beside it.
    std::string text;
    for (int x = -1; x <= 1; ++x)
        for (int z = 0; z <= 4; ++z)
            text += "Tile0W," + std::to_string(4 * x) + ",0," + std::to_string(4 * z) + ",0,0,0,1,1,1\n";
    text += "FlagHolder (1),0,0,8,0,0,0,1,1,1\n";
    for (float speed : {20.0f, 60.0f, 150.0f})
        for (float offset : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            // A new scene for each pair of speed and offset, so no run starts from what the last
            // one left behind.
            Scene& s =
                open("Pole", [&](Scene& sc) { LevelBuilder::build(sc, text, BuildOptions{}, nullptr); });
            GameObject* marble = makeBall(s, "Marble", Vec3(offset, LevelGrid::kMarbleRadius, 2));
            auto* rb = marble->getComponent<RigidBody>();
            rb->setVelocity(Vec3(0, 0, speed));
            rb->setAngularVelocity(Vec3(speed / LevelGrid::kMarbleRadius, 0, 0));
            float peak = 0;
            for (int step = 0; step < 50; ++step) {
                Engine::runStepFrames(1);
                // Only height above the resting position counts. A fast marble may leave the floor
                // and fall within the 50 steps, and that doesn't change the peak.
                peak = std::max(peak, marble->position().y - LevelGrid::kMarbleRadius);
            }
            EXPECT_LT(peak, 0.3f) << "at " << speed << " u/s, " << offset << " off the pole's axis";
            // It did meet the pole: it leaves in another direction.
            if (offset <= 0.3f) {
                const Vec3 v = rb->velocity();
                // At 20 the forward speed must drop below 18. Wider offsets are left out, as a
                // marble there may only brush the pole or miss it.
                EXPECT_LT(v.z, speed * 0.9f) << "passed through at " << speed << " u/s, " << offset << " off";
            }
        }
}

}  // namespace

namespace {

// Pieces that turn the track: a marble rolled in along +z leaves along +x and
// rolls on over the tiles after them.
class PieceTurnsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ObjectTemplates::clear();
        PieceTemplates::registerAll();
    }
};

// Each track goes along +z to the corner at z = 4, then along +x through pieces turned by 90
// degrees at x = 4, 8 and 12.
TEST_F(PieceTurnsTest, CornersAndCurvesTurnARollingMarbleRight) {
    struct Case {
        const char* corner;
        float speed;
    };
    for (const Case c : {Case{"TileRoundCornerW", 8}, Case{"TileRoundCornerWF", 8}, Case{"TileCornerWF", 8},
                         Case{"Pipe_Corner", 8}, Case{"FrostedTileRoundCornerW", 8}}) {
        // A pipe corner is followed by a straight pipe before the open tiles.
        const std::string exitPiece = std::string(c.corner) == "Pipe_Corner" ? "Pipe" : "Tile2W";
        const std::string text =
            "Tile0W,0,0,0,0,0,0,1,1,1\n" + std::string(c.corner) + ",0,0,4,0,0,0,1,1,1\n" + exitPiece +
            ",4,0,4,0,90,0,1,1,1\nTile2W,8,0,4,0,90,0,1,1,1\nTile2W,12,0,4,0,90,0,1,1,1\n";
        Scene& s = open(std::string("Turn ") + c.corner,
                        [&](Scene& sc) { LevelBuilder::build(sc, text, BuildOptions{}, nullptr); });
        GameObject* marble = makeBall(s, "Marble", Vec3(0, LevelGrid::kMarbleRadius, -1));
        auto* rb = marble->getComponent<RigidBody>();
        rb->setVelocity(Vec3(0, 0, c.speed));
        rb->setAngularVelocity(Vec3(c.speed / LevelGrid::kMarbleRadius, 0, 0));
        // Starts far above the track so that the first step replaces it.
        float lowest = 1e9f;
        for (int step = 0; step < 50 * 4 && marble->position().x < 9; ++step) {
            Engine::runStepFrames(1);
            lowest = std::min(lowest, marble->position().y);
        }
        // Beyond 9 the marble has left the corner, crossed the piece after it and passed the
        // centre of the tile at 8.
        EXPECT_GT(marble->position().x, 9)
            << c.corner << " left the marble at " << marble->position().x << ", " << marble->position().z;
        // The lane along +x is centred on z = 4 and reaches from 2 to 6; the marble has to be
        // between 2.5 and 5.5.
        EXPECT_NEAR(marble->position().z, 4, 1.5f) << c.corner;
        // Looks at the lowest point of the whole run, so a marble that dips below the floor on the
        // way fails even if it gets far enough.
        EXPECT_GT(lowest, 0.3f) << c.corner << ": the marble fell";
    }
}

}  // namespace
