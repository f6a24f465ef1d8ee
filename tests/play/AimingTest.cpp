// Aiming and throwing with the pointer: dead zone, clamp, angle, timer, icons, read-outs.
#include "PlayFixture.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "play/MarbleScript.h"

using namespace playtest;

namespace {

// A wide flat floor: throws in any direction stay on it for a while.
void wideFloor(Scene& s) {
    startPiece(s, Vec3(0));
    // A 7 by 7 grid centred on the origin. The test x || z leaves out the centre, where the start
    // piece stands, which makes 48 tiles; the end piece goes one row beyond the grid.
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z)
            if (x || z) tile(s, "Tile0W", Vec3(kTile * float(x), 0, kTile * float(z)));
    endPiece(s, Vec3(0, 0, kTile * 4));
}

}  // namespace

// Starts every test with empty slots and a settled marble on the flat floor. A drag is built in
// order: holdDrag presses and records start_, moveHeld shifts the pointer relative to it, and
// release lets go. Each runs a step, so its effect can be read right after the call.
class Aiming : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        GameGlobals::abilityA = -1;
        GameGlobals::abilityB = -1;
        openLevel("Track 001", wideFloor);
        settle();
    }
    // Every attempt ends its ride up with a short drop onto the tile: wait until it is over.
    void settle() {
        ASSERT_TRUE(waitReady());
        // 60 steps are 1.2 s, time for the drop to happen; the second wait then covers the marble
        // coming to rest again.
        steps(60);
        ASSERT_TRUE(waitReady());
    }
    // Presses on the marble and drags by (dx, dy); the pointer stays down.
    void holdDrag(float dx, float dy) {
        start_ = marbleScreen();
        InputFeed::mouseMove(start_);
        InputFeed::mouseButton(0, true);
        // The press gets a step of its own before the pointer moves, so it is taken on the marble
        // and not at the end of the drag.
        steps(1);
        InputFeed::mouseMove(start_ + Vec2(dx, dy));
        steps(1);
    }
    void moveHeld(float dx, float dy) {
        // Offsets count from the press point, so repeated calls replace each other instead of
        // adding up.
        InputFeed::mouseMove(start_ + Vec2(dx, dy));
        steps(1);
    }
    void release() {
        InputFeed::mouseButton(0, false);
        steps(1);
    }
    Vec2 start_{0};
};

TEST_F(Aiming, DragLengthSetsThePowerWithADeadZoneAndAClamp) {
    struct Case {
        float drag, power;
    } cases[] = {{0, 0}, {40, 0}, {41, 1}, {150, 110}, {260, 220}, {300, 220}, {1000, 220}};
    // Power is the drag, cut off at 260 pixels, less the dead zone of 40: 150 gives 110, and both
    // 300 and 1000 give 220. The last case leaves the gauge at its full length, 260 + 90 = 350.
    holdDrag(0, 0);
    ASSERT_TRUE(cc()->mouseTracking);
    EXPECT_TRUE(Log::contains("LAUNCHER UP"));
    for (const Case& c : cases) {
        // The factors 0.6 and 0.8 form a 3-4-5 triangle, so the pointer's distance equals c.drag:
        // 150 becomes (90, -120).
        moveHeld(c.drag * 0.6f, -c.drag * 0.8f);
        EXPECT_NEAR(cc()->speedValue, c.power, 1e-3) << c.drag << " pixels";
    }
    // The gauge grows with the clamped drag: L = K + 90.
    EXPECT_NEAR(cc()->launcherBox->localScale().z, 350.0f / 5000.0f, 1e-6);
    EXPECT_NEAR(glm::distance(cc()->launcherArrow->position(), cc()->launcherBox->position()), 7.0f, 1e-3);
}

TEST_F(Aiming, ADragOfFortyPixelsCancelsAndFortyOneThrows) {
    dragFromMarble(0, -40);
    EXPECT_EQ(cc()->movesCount, 0);
    EXPECT_FALSE(cc()->timerRunning);
    EXPECT_FALSE(cc()->mouseTracking);
    EXPECT_TRUE(cc()->marbleHS->activeSelf());
    EXPECT_TRUE(Log::contains("LAUNCHER DOWN"));
    EXPECT_EQ(GameGlobals::noThrows, 0);

    const Vec3 before = marble()->position();
    dragFromMarble(0, -41);
    EXPECT_EQ(cc()->movesCount, 1);
    EXPECT_EQ(GameGlobals::noThrows, 1);
    EXPECT_TRUE(cc()->timerRunning);
    EXPECT_FALSE(cc()->marbleHS->activeSelf());
    EXPECT_EQ(cc()->speedValue, 0);
    // p = f(1/220): well under one unit per second, away from the drag.
    EXPECT_NEAR(CameraControl::speedTransform(1.0f / 220), 0.0077f, 1e-4);
    steps(5);
    // The pointer was pulled down the screen and the marble rolls toward larger z, opposite to the
    // pull.
    EXPECT_GT(marble()->position().z, before.z);
    EXPECT_LT(glm::length(body()->velocity()), 0.8f);
}

TEST_F(Aiming, TheAngleIsMeasuredInTheCameraFrameAndTurnedHalfWay) {
    cc()->headingAngle = 0;
    // This step applies heading 0 before the drag, so the measured angle does not depend on the
    // heading the level opened with.
    steps(1);
    holdDrag(0, -200);  // straight toward the bottom of the screen
    // The angle is not wrapped to one turn: 630 is 360 + 270, and 270 is the half turn of the 90
    // that the angle read-out shows for the same drag.
    EXPECT_NEAR(cc()->throwingAngle, 630, 0.05f);
    release();
    EXPECT_NEAR(cc()->throwDirectionVector.x, -1, 1e-3);  // sin(630°) = sin(270°)
    EXPECT_NEAR(cc()->throwDirectionVector.z, 0, 1e-3);
}

TEST_F(Aiming, ThrowsGoTheWorldDirectionTheSolutionNames) {
    for (float angle : {0.f, 90.f, 180.f, 270.f, 30.f, 300.f}) {
        ASSERT_TRUE(waitReady(2000));
        const Vec3 from = marble()->position();
        throwAt(20, angle);
        steps(10);
        const Vec3 d = marble()->position() - from;
        const float rad = angle * kDegToRad;
        // The first check is the distance along (sin, cos) of the angle, the second the drift
        // across it. At 90 degrees they reduce to d.x and d.z: the marble must go more than 0.3
        // along +x and stay within 0.05 in z.
        EXPECT_GT(d.x * std::sin(rad) + d.z * std::cos(rad), 0.3f) << angle;
        EXPECT_NEAR(std::fabs(d.x * std::cos(rad) - d.z * std::sin(rad)), 0, 0.05f)
            << angle << " d " << d.x << "," << d.y << "," << d.z << " dir " << cc()->throwDirectionVector.x
            << "," << cc()->throwDirectionVector.z << " from " << from.x << "," << from.y << "," << from.z;
        // Restarting puts the marble back, so each angle has the same stretch of floor ahead.
        cc()->doRestart();
        steps(1);
    }
}

TEST_F(Aiming, TheFirstThrowStartsTheTimerAtZeroAndLaterThrowsDoNotRestartIt) {
    EXPECT_EQ(cc()->currentTime, 0);
    const double t0 = now();
    throwAt(3, 90);
    EXPECT_NEAR(cc()->startDeltaTime, t0 + 0.04, 0.03);
    const double started = cc()->startDeltaTime;
    ASSERT_TRUE(waitReady(3000));
    const float atRest = cc()->currentTime;
    EXPECT_GT(atRest, 0.5f);
    throwAt(3, 270);
    // The comparison is exact because a later throw must leave the start time untouched, while
    // currentTime keeps growing.
    EXPECT_EQ(cc()->startDeltaTime, started);
    steps(10);
    EXPECT_GT(cc()->currentTime, atRest);
}

TEST_F(Aiming, TheMovesIconFollowsTheMedalThatTheMovesStillEarn) {
    // With 1, 2 and 3 as the move limits, the first throw still shows gold, the second silver and
    // the third bronze; the fourth is past the last limit and stays bronze.
    LevelData::setLevel(0, 1, 2, 3, 100, 80, 50);
    EXPECT_EQ(cc()->movesIcon->texture(), GameGlobals::goldIconTexture);
    const std::shared_ptr<Texture> expected[] = {GameGlobals::goldIconTexture, GameGlobals::silverIconTexture,
                                                 GameGlobals::bronzeIconTexture,
                                                 GameGlobals::bronzeIconTexture};
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(waitReady(3000));
        // Throws alternate between 270 and 90 degrees, so the marble goes back and forth instead
        // of nearing the edge.
        throwAt(6, k % 2 ? 90.f : 270.f);
        EXPECT_EQ(cc()->movesIcon->texture(), expected[k]) << "after throw " << k + 1;
    }
}

TEST_F(Aiming, ViewAbilitiesInBothSlotsFillBothReadOuts) {
    GameGlobals::abilityA = AbilityCollection::ViewPower;
    GameGlobals::abilityB = AbilityCollection::ViewAngle;
    // SetUp opened the level with empty slots, so a restart follows the change.
    cc()->doRestart();
    ASSERT_TRUE(waitReady());
    cc()->headingAngle = 0;
    steps(1);
    // The dead zone takes 40 of the 150 pixels, and the remaining 110 is half of the full 220,
    // hence "50".
    holdDrag(0, -150);  // power 110: 50 %, angle 90
    EXPECT_EQ(cc()->abilityAText->text(), "50");
    EXPECT_EQ(cc()->abilityBText->text(), "90");
    auto* ms = marble()->getComponent<MarbleScript>();
    EXPECT_EQ(ms->abilityAInfo->text(), "50");
    EXPECT_EQ(ms->abilityBInfo->text(), "90");
    EXPECT_TRUE(ms->abilityAInfo->enabled());
    EXPECT_TRUE(cc()->angleObject->activeSelf());
    EXPECT_EQ(cc()->oldAngle, 90);
    ASSERT_TRUE(cc()->angularMesh);
    EXPECT_EQ(cc()->angularMesh->vertices().size(), 62u);
    EXPECT_EQ(cc()->angularMesh->triangleCount(), 60u);
    release();
    EXPECT_EQ(cc()->abilityAText->text(), "");
    EXPECT_FALSE(ms->abilityAInfo->enabled());
    EXPECT_FALSE(cc()->angleObject->activeSelf());
}

TEST_F(Aiming, ThePathPreviewFliesAndTheMarbleStaysPut) {
    GameGlobals::abilityA = AbilityCollection::SimulatePath;
    cc()->doRestart();
    settle();
    const Vec3 at = marble()->position();
    holdDrag(0, -120);
    ASSERT_TRUE(cc()->ghostActivated);
    // The marble is kinematic during the preview, so physics cannot move it while the ghost flies.
    // Release must undo this for the real throw to work.
    EXPECT_TRUE(body()->isKinematic());
    steps(30);
    GameObject* ghost = scene().findRoot("MarbleGhost", true);
    EXPECT_GT(glm::distance(ghost->position(), at), 0.5f);
    EXPECT_LT(glm::distance(marble()->position(), at), 1e-3f);
    release();
    EXPECT_FALSE(cc()->ghostActivated);
    EXPECT_FALSE(ghost->activeSelf());
    EXPECT_FALSE(body()->isKinematic());
    EXPECT_EQ(cc()->movesCount, 1);
}

TEST_F(Aiming, TakingControlAwayWhileAimingThrows) {
    holdDrag(0, -100);
    // The button is still down here, so the counted throw comes from losing control, not from a
    // release.
    cc()->setControlEnabled(false, false);
    steps(1);
    EXPECT_FALSE(cc()->mouseTracking);
    EXPECT_EQ(cc()->movesCount, 1);
    InputFeed::mouseButton(0, false);
}

TEST_F(Aiming, APressOffTheMarbleTurnsTheCameraInsteadAnd157PixelsIsAQuarterTurn) {
    cc()->headingAngle = 0;
    steps(1);
    const Vec2 off = marbleScreen() + Vec2(300, 200);
    InputFeed::mouseMove(off);
    InputFeed::mouseButton(0, true);
    steps(1);
    EXPECT_TRUE(cc()->cameraTracking);
    EXPECT_FALSE(cc()->mouseTracking);
    InputFeed::mouseMove(off + Vec2(157, 0));
    steps(1);
    // The turn is 0.01 radian per pixel: 157 pixels make 1.57 radians, or 89.95 degrees, which is
    // why the tolerance is 0.1.
    EXPECT_NEAR(cc()->headingAngle * kRadToDeg, 90, 0.1f);
    InputFeed::mouseMove(off + Vec2(157, 10000));
    steps(1);
    EXPECT_EQ(cc()->heightAboveGround, 50);
    InputFeed::mouseButton(0, false);
    steps(1);
    EXPECT_FALSE(cc()->cameraTracking);
    EXPECT_EQ(cc()->movesCount, 0);
    // The next throw is aimed in the turned frame: a drag straight down throws away from the camera.
    ASSERT_TRUE(waitReady());
    holdDrag(0, -100);
    release();
    // The throw's height is dropped before normalizing, so a dot product of 1 compares level
    // directions only.
    const Vec3 away = -cc()->directionVector;
    EXPECT_NEAR(
        glm::dot(glm::normalize(Vec3(cc()->throwDirectionVector.x, 0, cc()->throwDirectionVector.z)), away),
        1, 1e-3);
}

TEST_F(Aiming, WheelZoomStopsAtThreeAndTwenty) {
    for (int i = 0; i < 100; ++i) {
        // A wheel unit moves the camera by 0.6, so 100 of them ask for 60 units, far more than the
        // range of 3 to 20. Only a clamp can give the exact limits.
        InputFeed::wheel(Vec2(0, 1));
        steps(1);
    }
    EXPECT_EQ(cc()->distanceFromTarget, 20);
    for (int i = 0; i < 100; ++i) {
        InputFeed::wheel(Vec2(0, -1));
        steps(1);
    }
    EXPECT_EQ(cc()->distanceFromTarget, 3);
}

TEST_F(Aiming, APinchZoomsAndNeitherAimsNorTurns) {
    InputFeed::setTouchDevice(true);
    const float heading = cc()->headingAngle;
    const float d0 = cc()->distanceFromTarget;
    const Vec2 m = marbleScreen();
    InputFeed::touch(0, TouchPhase::Began, m);
    // The first finger lands on the marble and would start an aim alone; the second makes it a
    // pinch. The gap then grows from 100 to 300 pixels.
    InputFeed::touch(1, TouchPhase::Began, m + Vec2(100, 0));
    steps(1);
    InputFeed::touch(0, TouchPhase::Moved, m - Vec2(100, 0));
    InputFeed::touch(1, TouchPhase::Moved, m + Vec2(200, 0));
    steps(1);
    EXPECT_FALSE(cc()->mouseTracking);
    EXPECT_FALSE(cc()->cameraTracking);
    EXPECT_EQ(cc()->headingAngle, heading);
    // Spreading the fingers by 200 pixels on a 720-pixel screen: 200 / 45 units closer.
    EXPECT_NEAR(cc()->distanceFromTarget, std::max(3.0f, d0 - 200.0f / 45.0f), 1e-3);
    InputFeed::touch(0, TouchPhase::Ended, m);
    InputFeed::touch(1, TouchPhase::Ended, m);
    steps(2);
    EXPECT_TRUE(cc()->firstDoubleTouch);
    EXPECT_EQ(cc()->movesCount, 0);
}

TEST_F(Aiming, OnATouchDeviceTheTouchTargetTakesTheTap) {
    InputFeed::setTouchDevice(true);
    cc()->doRestart();
    ASSERT_TRUE(waitReady());
    steps(2);
    ASSERT_TRUE(cc()->marbleHS->activeSelf());
    auto r = SolutionPlayer::play({{10, 0}}, SolutionPlayer::Options{true});
    EXPECT_EQ(r.moves, 1) << r.why;
}

TEST_F(Aiming, APressOrAWheelTurnInAFrameWithoutAPhysicsStepIsNotLost) {
    const Vec2 off = marbleScreen() + Vec2(300, 200);
    InputFeed::mouseMove(off);
    InputFeed::mouseButton(0, true);
    InputFeed::wheel(Vec2(0, 2));
    const float d0 = cc()->distanceFromTarget;
    Engine::runFrame(0.004);  // too short for a physics step
    // Input is acted on in the physics step, so a frame without one must keep it waiting. The next
    // step applies both: the press starts the camera turn and two wheel units add 1.2 to the
    // distance, up to 20.
    EXPECT_FALSE(cc()->cameraTracking);
    Engine::runFrame(0.02);
    EXPECT_TRUE(cc()->cameraTracking);
    EXPECT_NEAR(cc()->distanceFromTarget, std::min(20.0f, d0 + 2 * 0.6f), 1e-4);
    steps(3);
    EXPECT_NEAR(cc()->distanceFromTarget, std::min(20.0f, d0 + 2 * 0.6f), 1e-4);  // counted once
    InputFeed::mouseButton(0, false);
    steps(1);
}
