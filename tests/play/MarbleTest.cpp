// The marble's rules: braking only on flat ground, the flat-ground and moving
// tests, and the physics that follow the equipped marble's ratings.
#include "PlayFixture.h"
#include "play/MarbleScript.h"
#include "progress/MarbleCollection.h"

using namespace playtest;

namespace {

// A long flat run and, beside it, a slope, a tile tilted by 0.2 degrees and
// two flat tiles with a gap of 0.3 between them.
void testGround(Scene& s) {
    straightTrack(s, 8);
    for (int i = 0; i < 6; ++i)
        tile(s, "Ramp30", Vec3(20, -2.0f * float(i), kTile * float(i)), Vec3(-0, 0, 0));
    tile(s, "Slope", Vec3(-20, 0, 0), Vec3(20, 0, 0), Vec3(kTile, 0.5f, 40));
    tile(s, "Tilted", Vec3(-40, 0, 0), Vec3(0.2f, 0, 0), Vec3(kTile * 3, 0.5f, kTile * 3));
    tile(s, "GapNear", Vec3(40, 0, 0));
    tile(s, "GapFar", Vec3(40, 0, kTile + 0.3f));
}

}  // namespace

class Marble : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        openLevel("Track 001", testGround);
        ASSERT_TRUE(waitReady());
    }
    // Puts the marble just on the ground at (x, z) of a piece whose surface is at y.
    // A marble set moving on the ground rolls (spin to match), so no friction slows it.
    void placeAt(Vec3 p, Vec3 v = Vec3(0)) {
        marble()->setPosition(p);
        body()->setVelocity(v);
        body()->setAngularVelocity(Vec3(v.z, 0, -v.x) / 0.5f);
        body()->wakeUp();
        steps(1);
    }
};

TEST_F(Marble, OnFlatGroundASlowMarbleLosesOnePercentPerStep) {
    placeAt(Vec3(0, 0.5f, 12), Vec3(0, 0, 2));
    ASSERT_TRUE(cc()->isOnFlatGround());
    ASSERT_TRUE(cc()->isMoving());
    const float before = glm::length(body()->velocity());
    steps(10);
    const float after = glm::length(body()->velocity());
    EXPECT_NEAR(after / before, std::pow(0.99f, 10.0f), 0.03f);
    // It comes to rest within seconds.
    for (int i = 0; i < 50 * 15 && cc()->isMoving(); ++i) steps(1);
    EXPECT_FALSE(cc()->isMoving());
}

TEST_F(Marble, AFastMarbleRollsFreelyUntilItIsSlowerThanTheThreshold) {
    placeAt(Vec3(0, 0.5f, 4), Vec3(0, 0, 6));
    steps(10);
    EXPECT_GT(glm::length(body()->velocity()), 5.0f);
}

TEST_F(Marble, OnASlopeTheMarbleKeepsItsMomentum) {
    // Down a 20-degree slope the marble gains speed: nothing brakes it.
    const Vec3 top(-20, 0, 10);
    placeAt(top + Vec3(0, 4, 0));
    steps(100);
    EXPECT_FALSE(cc()->isOnFlatGround());
    EXPECT_GT(glm::length(body()->velocity()), 3.0f);
}

TEST_F(Marble, ATileTiltedByTwoTenthsOfADegreeIsNotFlatGround) {
    placeAt(Vec3(-40, 0.52f, 0));
    steps(5);
    EXPECT_FALSE(cc()->isOnFlatGround());
    // So no aim can start there.
    const Vec2 a = marbleScreen();
    InputFeed::mouseMove(a);
    InputFeed::mouseButton(0, true);
    steps(2);
    EXPECT_FALSE(cc()->mouseTracking);
    InputFeed::mouseButton(0, false);
    steps(1);
}

// A marble that lies still where the flat-ground test never holds (across a
// gap, or a seam where a tile meets a tilted one) would stop the game for
// good: after a second it counts as at rest and can be thrown. One on a slight
// tilt does not: it rolls off the spot first.
TEST_F(Marble, AMarbleLyingStillOffFlatGroundCanBeThrownAfterASecond) {
    placeAt(Vec3(40, 0.49f, kTile * 0.5f + 0.15f));
    steps(40);
    ASSERT_FALSE(cc()->isOnFlatGround());
    EXPECT_FALSE(cc()->isMoving());
    EXPECT_FALSE(cc()->restedLastStep());
    steps(15);
    EXPECT_TRUE(cc()->restedLastStep());
    const Vec2 a = marbleScreen();
    InputFeed::mouseMove(a);
    InputFeed::mouseButton(0, true);
    steps(2);
    EXPECT_TRUE(cc()->mouseTracking);
    InputFeed::mouseMove(a + Vec2(0, -60));
    steps(2);
    InputFeed::mouseButton(0, false);
    steps(10);
    EXPECT_TRUE(cc()->isMoving());

    placeAt(Vec3(-40, 0.52f, 0));
    for (int i = 0; i < 150; ++i) {
        steps(1);
        ASSERT_FALSE(cc()->restedLastStep()) << "step " << i;
    }
}

TEST_F(Marble, BouncingStraightUpIsNotMovingButNotOnFlatGroundInTheAir) {
    placeAt(Vec3(0, 0.5f, 8), Vec3(0, 6, 0));
    steps(5);
    EXPECT_FALSE(cc()->isMoving());
    EXPECT_FALSE(cc()->isOnFlatGround());
    EXPECT_GT(marble()->position().y, 1.0f);
}

TEST_F(Marble, GravityAttenuationPushesEveryStep) {
    cc()->gravityAttenuationVector = Vec3(0, 9.81f, 0);  // cancels gravity for a mass of 1
    placeAt(Vec3(0, 3, 8));
    steps(25);
    EXPECT_NEAR(marble()->position().y, 3, 0.05f);
}

struct StatsCase {
    int speed, brake, bounce;
    float launch, friction, bounciness, brakeFactor;
};

class MarbleStats : public PlayTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(MarbleStats, TheRatingsOfTheEquippedMarbleSetItsPhysics) {
    const StatsCase c = GetParam();
    marbleData& m = MarbleCollection::marbles[7];
    m.maxSpeed = c.speed, m.brake = c.brake, m.bounce = c.bounce;
    GameGlobals::marbleSelected = 7;
    CameraControl* control = openLevel();
    EXPECT_FLOAT_EQ(1 + control->marbleMaxSpeed, c.launch);
    EXPECT_FLOAT_EQ(MarblePhysics::brakeFactor(control->marbleMaxBrake), c.brakeFactor);
    auto* ms = marble()->getComponent<MarbleScript>();
    ASSERT_TRUE(ms->ballMaterial);
    EXPECT_FLOAT_EQ(ms->ballMaterial->dynamicFriction, c.friction);
    EXPECT_FLOAT_EQ(ms->ballMaterial->staticFriction, c.friction);
    EXPECT_FLOAT_EQ(ms->ballMaterial->bounciness, c.bounciness);
    EXPECT_EQ(ms->marbleType, 7);
}

INSTANTIATE_TEST_SUITE_P(Ratings, MarbleStats,
                         ::testing::Values(StatsCase{5, 1, 1, 2, 0.1f, 0.2f, 0.99f},
                                           StatsCase{1, 5, 5, 1, 0.5f, 0.8f, 0.94f},
                                           StatsCase{3, 3, 3, 1.5f, 0.3f, 0.5f, 0.965f}));
