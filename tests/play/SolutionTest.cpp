// The solution text, the replay through real pointer input, and determinism.
#include "PlayFixture.h"

using namespace playtest;

TEST(SolutionText, ReadsThrowsAndRefusesFaultsByLine) {
    std::string error;
    // Comment and blank lines give no throw, so index 1 below is the fourth line. That line also
    // has a leading space, a tab as separator and a carriage return before its end.
    auto ok = SolutionPlayer::parse("# a comment\n\n120 0\n 64.5\t270 \r\n1 -90\n", &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(ok->size(), 3u);
    EXPECT_FLOAT_EQ((*ok)[1].power, 64.5f);
    EXPECT_FLOAT_EQ((*ok)[1].angle, 270);
    EXPECT_EQ(SolutionPlayer::parse(SolutionPlayer::write(*ok), &error)->size(), 3u);
    // Apart from its length this is a valid throw, so only the length can refuse it. It is a named
    // string because the table below keeps a bare pointer into it.
    const std::string longLine = std::string(300, ' ') + "1 2\n";
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"120\n", "line 1: expected a power and an angle"},
        {"1 2\nabc 3\n", "line 2: power \"abc\" is not a number"},
        {"10 x\n", "line 1: angle \"x\" is not a number"},
        {"0.5 10\n", "line 1: power must be 1 to 220"},
        {"221 10\n", "line 1: power must be 1 to 220"},
        {"10 10 10\n", "line 1: unexpected \"10\" after the angle"},
        {"10 nan\n", "line 1: angle \"nan\" is not a number"},
        {"10 1e9\n", "line 1: angle must be -360 to 720 degrees"},
        {longLine.c_str(), "line 1: line too long"},
    };
    for (const Bad& b : bad) {
        // Cleared so that a message left by the case before cannot pass for this one.
        error.clear();
        EXPECT_FALSE(SolutionPlayer::parse(b.text, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

TEST(SolutionText, TheDragForAThrowGivesItsAngleBackInAnyCameraFrame) {
    for (float heading : {-1.5708f, 0.0f, 0.7f, 3.0f, -4.0f}) {
        for (float angle : {0.f, 45.f, 90.f, 180.f, 271.f, 359.f}) {
            const auto d = SolutionPlayer::dragFor(100, angle, heading);
            // A power of 100 is a drag of 140 pixels, whatever the angle and heading.
            EXPECT_NEAR(std::sqrt(d.dx * d.dx + d.dy * d.dy), 140, 1e-3);
            // The aim's own formula (with its 3.1415) and the half turn.
            const float r =
                360.0f - std::atan2(d.dy, d.dx) * 180.0f / 3.1415f - heading * 180.0f / 3.1415f + 180;
            // The remainder folds whole turns away. With heading 0 and angle 0 the drag points
            // along -x, atan2 gives a half turn, and r is 360 - 180 + 180 = 360, which counts as
            // 0. The tolerance is tight enough to need the same 3.1415 in dragFor: a half turn by
            // exact pi would read as about 180.005 degrees.
            const float diff = std::remainder(r - angle, 360.0f);
            EXPECT_NEAR(diff, 0, 0.002f) << heading << " " << angle;
        }
    }
}

class Replay : public PlayTest {};

TEST_F(Replay, ASolutionReplayedTwiceEndsWithTheSameTransforms) {
    // A second row of four tiles lies flush beside the straight at x 4, so the throws at 10 and
    // 355 degrees have ground to the side, and the shard lies on that row.
    auto track = [](Scene& s) {
        straightTrack(s, 3);
        for (int i = 0; i < 4; ++i) tile(s, "Tile0W", Vec3(kTile, 0, kTile * float(i)));
        shard(s, Vec3(4, 0, 8), 10);
    };
    const std::vector<SolutionThrow> throws = {{2, 0}, {2.5f, 10}, {6, 355}};
    uint64_t hashes[2];
    ReplayResult results[2];
    for (int run = 0; run < 2; ++run) {
        openLevel("Track 001", track);
        results[run] = SolutionPlayer::play(throws);
        for (int i = 0; i < 100; ++i) steps(1);
        hashes[run] = SolutionPlayer::transformHash(scene());
        SceneManager::clearRegistry();
        SetUp();
        // The second run starts on a restarted engine; the SetUp after it also serves the final
        // TearDown of the test.
        TearDown();
        SetUp();
    }
    EXPECT_TRUE(results[0].finished) << results[0].why;
    EXPECT_EQ(results[0].moves, 3);
    EXPECT_EQ(results[0].steps, results[1].steps);
    // Compared exactly, as are the hashes: the replay must repeat to the last bit, not just
    // closely.
    EXPECT_EQ(results[0].seconds, results[1].seconds);
    EXPECT_EQ(hashes[0], hashes[1]);
}

// One engine, the clock running on: the same throws at a later game time (as
// in a long session, or a tool replaying many levels) give the same world.
TEST_F(Replay, ReplayedAgainLaterInTheSameEngineEndsInTheSameWorld) {
    auto track = [](Scene& s) {
        straightTrack(s, 3);
        for (int i = 0; i < 4; ++i) tile(s, "Tile0W", Vec3(kTile, 0, kTile * float(i)));
        shard(s, Vec3(4, 0, 8), 10);
    };
    const std::vector<SolutionThrow> throws = {{2, 0}, {2.5f, 10}, {6, 355}};
    // Game time passes in this scene, so no level is running during the long waits.
    SceneManager::registerScene("Empty", [](Scene&) {});
    struct Run {
        double startedAt;
        ReplayResult result;
        uint64_t hash;
    };
    std::vector<Run> runs;
    // Straight after, then after a quarter of an hour and after a few hours of game time.
    for (int wait : {0, 50 * 60 * 15, 50 * 60 * 60 * 3}) {
        SceneManager::loadScene("Empty");
        // At 50 steps a second the waits are 0, 45,000 and 540,000 steps. They add up, since the
        // clock is never reset: the last run starts more than three and a quarter hours in. The
        // extra 1 gives the empty scene a frame even without a wait.
        steps(1 + wait);
        // The same player each time: a finished level ends on other panels.
        bootSynthetic();
        titleStartFreshAccount();
        GameGlobals::playerName = "tester";
        openLevel("Track 001", track);
        // A braced list is evaluated from left to right, so now() is read before the throws are
        // played. The hash is filled in once the scene has settled.
        Run r{now(), SolutionPlayer::play(throws), 0};
        steps(50 * 16);  // the whole completion sequence
        r.hash = SolutionPlayer::transformHash(scene());
        runs.push_back(r);
    }
    ASSERT_TRUE(runs[0].result.finished) << runs[0].result.why;
    for (const Run& r : runs) {
        SCOPED_TRACE("replayed at game time " + std::to_string(r.startedAt));
        EXPECT_EQ(r.result.steps, runs[0].result.steps);
        EXPECT_EQ(r.result.moves, runs[0].result.moves);
        EXPECT_EQ(r.result.seconds, runs[0].result.seconds);
        EXPECT_EQ(r.hash, runs[0].hash);
    }
}

TEST_F(Replay, AFailedReplaySaysWhy) {
    openLevel();
    // The track runs along z and is one tile wide, so a strong throw at 90 degrees goes over its
    // side.
    auto r = SolutionPlayer::play({{60, 90}});
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.why, "throw 1: the marble fell off after throw 1");
    openLevel();
    // Too weak for the end piece, which stands at z 24 behind five tiles; the marble stays on the
    // track and the throws run out. The level is opened anew so that the fall before plays no
    // part.
    r = SolutionPlayer::play({{2, 0}});
    EXPECT_EQ(r.why, "all 1 throws made, the end not reached");
}
