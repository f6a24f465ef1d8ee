// Teleports (only a resting marble, the last launch position after it, linked
// by name), doors, impulses, force fields and the asteroids' count.
#include "ElementFixture.h"
#include "elements/Teleports.h"
#include "platform/audio/AudioSource.h"
#include "progress/Notifications.h"

using namespace elementtest;

namespace {

// Start, a tile, the entrance at z = 8, two tiles, the exit at x = 12, z = 20.
std::string teleportTrack() {
    // The last value on the entrance's line is the exit's name without its "(1)" ending, which is
    // the name the built pieces carry and the one the link is made by.
    return track(1,
                 "TileTeleportIn (1),0,0,8,0,0,0,1,1,1,TileTeleportOut\n"
                 "Tile0W,0,0,12,0,0,0,1,1,1\n"
                 "Tile0W,0,0,16,0,0,0,1,1,1\n"
                 "TileTeleportOut (1),12,0,20,0,0,0,1,1,1\n"
                 "End,12,0,24,0,0,0,1,1,1\n");
}

}  // namespace

class Teleports : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        openText(teleportTrack());
    }
    TeleportIn* tp() { return first<TeleportIn>(); }
    GameObject* exitTile() { return scene().find("TileTeleportOut"); }
};

TEST_F(Teleports, TheEntranceIsLinkedToItsExitByName) {
    ASSERT_TRUE(tp());
    EXPECT_EQ(tp()->teleportTo, "TileTeleportOut");
    EXPECT_EQ(tp()->teleportOut.get(), exitTile());
    // The export writes the entrance without its "(1)" and puts the exit's name back as the tenth
    // value, so the link survives a round trip through text.
    EXPECT_NE(LevelBuilder::writeSDF(scene()).find("TileTeleportIn,0,0,8,0,0,0,1,1,1,TileTeleportOut"),
              std::string::npos);
}

TEST_F(Teleports, AMarbleRollingAcrossIsNotTakenOneThatRestsOnItIs) {
    // Fast along +z over the tile and on: it does not stop inside.
    placeMarble(Vec3(0, 0.5f, 5));
    // At 9 units/s, 60 steps of 0.02 s cover up to 10.8 units, enough to carry the marble from z =
    // 5 over the tile at 8 and past 10.5.
    body()->setVelocity(Vec3(0, 0, 9));
    // Keeps the highest state seen over the run; a single look at the end would miss a state that
    // was reached and then dropped again.
    int most = 0;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        most = std::max(most, tp()->state);
    }
    EXPECT_LT(most, 2);
    EXPECT_GT(marble()->position().z, 10.5f);
    EXPECT_TRUE(cc()->controlEnabled);

    // The second half starts at rest in the middle of the same tile, so only the speed differs
    // from the roll above.
    placeMarble(Vec3(0, 0.5f, 8));
    const int took = stepsUntil([&] { return tp()->state == 2; }, 100);
    ASSERT_GT(took, 0);
    EXPECT_FALSE(cc()->controlEnabled);
    EXPECT_TRUE(scene().findRoot("DissolveMesh", true)->activeSelf());
    ASSERT_GT(stepsUntil([&] { return tp()->state == 3; }, 200), 0);
    // State 3 is where the marble already hangs 5 above the exit, at (12, 5, 20); the 2.5 s until
    // control returns are counted from here.
    const double t3 = now();
    const Vec3 above = exitTile()->position() + Vec3(0, 5, 0);
    EXPECT_NEAR(glm::distance(marble()->position(), above), 0, 1e-3);
    ASSERT_GT(stepsUntil([&] { return tp()->state == 5; }, 300), 0);
    EXPECT_NEAR(now() - t3, 2.5, 0.05);
    EXPECT_TRUE(cc()->controlEnabled);
    // The last launch position is now the point above the exit, no longer one on the entrance's
    // side.
    EXPECT_NEAR(glm::distance(cc()->lastPosition, above), 0, 1e-3);
    EXPECT_FALSE(scene().findRoot("RespawnMesh", true)->activeSelf());
    // It drops onto the exit tile and rests there, free to be thrown again.
    ASSERT_TRUE(waitReady());
    EXPECT_NEAR(marble()->position().x, 12, 0.05f);
    EXPECT_NEAR(marble()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(marble()->position().z, 20, 0.05f);
}

TEST_F(Teleports, ASecondChanceAfterATeleportPutsTheMarbleAboveTheExit) {
    placeMarble(Vec3(0, 0.5f, 8));
    // One wait covers the whole passage from rest to state 5, hence the longer limit of 600 steps,
    // or 12 s.
    ASSERT_GT(stepsUntil([&] { return tp()->state == 5; }, 600), 0);
    ASSERT_TRUE(waitReady());
    EXPECT_NEAR(glm::distance(cc()->lastPosition, exitTile()->position() + Vec3(0, 5, 0)), 0, 1e-3);
}

TEST_F(Teleports, UnderAPieceOverTheExitTheMarbleAppearsBelowItNotInsideIt) {
    GameObject* roof = scene().createObject("Roof");
    roof->setPosition(exitTile()->position() + Vec3(0, 3, 0));
    // The box is 0.5 thick and centred 3 above the exit, so its underside is at 2.75.
    roof->addComponent<BoxCollider>()->setSize(Vec3(4, 0.5f, 4));
    steps(1);
    // 3 - 0.25 - 0.55 = 2.2: a marble of radius 0.5 there has its top at 2.7, which leaves 0.05
    // below the roof.
    EXPECT_NEAR(tp()->riseAbove(), 3 - 0.25f - 0.55f, 1e-3);
    placeMarble(Vec3(0, 0.5f, 8));
    ASSERT_GT(stepsUntil([&] { return tp()->state == 5; }, 600), 0);
    EXPECT_LT(marble()->position().y + 0.5f, roof->position().y - 0.25f);
    ASSERT_TRUE(waitReady());
    EXPECT_NEAR(glm::distance(marble()->position(), exitTile()->position() + Vec3(0, 0.5f, 0)), 0, 0.05f);
}

// ---- doors -------------------------------------------------------------------

class Doors : public ElementTest {};

TEST_F(Doors, ADoorOpensInItsTimeClosesInItsTimeAndNeverRests) {
    openText(track(1, ""), false);
    GameObject* leaf = scene().createObject("Door");
    auto* d = leaf->addComponent<DoorControl>();
    d->openingTime = 1;
    d->closingTime = 2;
    steps(1);
    const double t0 = d->startTime;
    EXPECT_EQ(d->state, 1);
    steps(25);
    // Shut is 90 degrees and open is 0. With an opening time of 1 s, 25 steps (0.5 s) bring the
    // leaf to about 45; one step is 1.8 degrees, within the tolerance of 2.
    EXPECT_NEAR(leaf->localEulerAngles().z, 90 - 90 * float(now() - t0), 2);
    stepsUntil([&] { return d->state == 3; }, 100);
    EXPECT_NEAR(now() - t0, 1.0, 0.05);
    EXPECT_NEAR(leaf->localEulerAngles().z, 0, 2);
    stepsUntil([&] { return d->state == 1; }, 200);
    // 1 s to open plus 2 s to close: state 1 is back at 3 s, which leaves no room for a pause at
    // either end.
    EXPECT_NEAR(now() - t0, 3.0, 0.1);
    EXPECT_NEAR(leaf->localEulerAngles().z, 90, 2);
    // A level restart shuts it and opens it again from then.
    steps(30);
    // The 30 steps before this leave the leaf partly open, so the restart has an angle to undo.
    // The checks follow without a step between, so the restart itself must set angle, state and
    // start time.
    cc()->performRestart();
    EXPECT_NEAR(leaf->localEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(d->state, 1);
    EXPECT_DOUBLE_EQ(d->startTime, now());
}

// ---- impulses, fields, asteroids ----------------------------------------------

class Hits : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        openText(track(3, ""));
    }
};

TEST_F(Hits, AnImpulseSetsTheMarblesVelocityAlongItsRightWhateverItWas) {
    GameObject* pad = scene().createObject("Impulse");
    pad->setPosition(Vec3(0, 0.5f, 8));
    pad->setEulerAngles(Vec3(0, 90, 0));  // right is -z
    auto* box = pad->addComponent<BoxCollider>();
    box->setSize(Vec3(2, 1, 2));
    // As a trigger the box lets the marble in; a solid one could turn it back by itself and hide
    // what the impulse does.
    box->setTrigger(true);
    pad->addComponent<ImpulseTrigger>()->intensity = 7;
    placeMarble(Vec3(0, 0.5f, 4.5f));
    body()->setVelocity(Vec3(0, 0, 5));
    stepsUntil([&] { return body()->velocity().z < 0; }, 50);
    // The marble comes in at +5 and leaves at -7, so the velocity is replaced; adding the impulse
    // to it would give -2.
    EXPECT_NEAR(body()->velocity().z, -7, 0.2f);
    EXPECT_NEAR(body()->velocity().x, 0, 0.05f);
}

TEST_F(Hits, TheForceFieldThrowsTheMarbleBackAndSounds) {
    LevelScene::buildPieces(scene(), "ForceField,0,0,12,0,0,0,1,1,1\n", "field");
    steps(1);
    auto* field = first<ForceFieldScript>();
    ASSERT_TRUE(field && field->ffSound);
    placeMarble(Vec3(0, 0.5f, 5));
    body()->setVelocity(Vec3(0, 0, 6));
    // The sound and the furthest point are gathered at each step, since both may be over by the
    // end of the loop.
    bool sounded = false;
    float furthest = 0;
    for (int i = 0; i < 80; ++i) {
        steps(1);
        sounded = sounded || field->ffSound->isPlaying();
        furthest = std::max(furthest, marble()->position().z);
    }
    EXPECT_TRUE(sounded);
    EXPECT_LT(furthest, 9.6f);  // never into the field
    EXPECT_LT(marble()->position().z, 9.0f);
}

TEST_F(Hits, AsteroidHitsCountAndTheAchievementIsQueuedOnlyWhileNotGranted) {
    GameObject* rock = scene().createObject("Asteroid");
    rock->setPosition(Vec3(0, 0.5f, 9));
    rock->addComponent<SphereCollider>()->setRadius(0.8f);
    rock->addComponent<AsteroidCollision>();
    // The count is shared by the whole program and may not start at zero, so the checks compare
    // with its value here.
    const int hits = GameGlobals::noAsteroidHits;
    Notifications::reset();
    cc()->setEnabled(false);  // the level would show and take the notifications
    for (int i = 0; i < 2; ++i) {
        placeMarble(Vec3(0, 0.5f, 5));
        body()->setVelocity(Vec3(0, 0, 6));
        // The marble touches the rock at about z = 7.7, 2.7 units on, which takes some 23 steps at
        // 6 units/s; 40 leave time for the hit.
        steps(40);
    }
    EXPECT_EQ(GameGlobals::noAsteroidHits, hits + 2);
    EXPECT_EQ(Notifications::notCount(), 2);
    // Marks the achievement as granted: the third hit still raises the count, but the queue stays
    // at two.
    GameGlobals::achievementStatus[52] = '1';
    placeMarble(Vec3(0, 0.5f, 5));
    body()->setVelocity(Vec3(0, 0, 6));
    steps(40);
    EXPECT_EQ(GameGlobals::noAsteroidHits, hits + 3);
    EXPECT_EQ(Notifications::notCount(), 2);
}
