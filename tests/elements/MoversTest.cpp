// Platforms (linear and eased timings, riding, the marble's scale), the
// generator's two cadences, paths, oscillators and the robot's loop.
#include "ElementFixture.h"
#include "elements/Movers.h"
#include "elements/Tiles.h"
#include "platform/core/ObjectTemplates.h"
#include "play/LevelTriggers.h"

using namespace elementtest;

namespace {

// A platform line: from (0,0,8) to `to`, with the fields given.
std::string platform(const char* kind, Vec3 to, bool randomStart, float speed, float sleep, float damped,
                     const char* scale = "1,1,1") {
    char b[256];
    std::snprintf(b, sizeof b, "%s,0,0,8,0,0,0,%s,0,0,8,%g,%g,%g,%s,True,%g,%g,0,%g,0\n", kind, scale, to.x,
                  to.y, to.z, randomStart ? "True" : "False", speed, sleep, damped);
    return b;
}

}  // namespace

class Platforms : public ElementTest {
protected:
    PlatformScript* platformOf() { return first<PlatformScript>(); }
};

TEST_F(Platforms, ALinearPlatformCrossesFourUnitsAtTwoPerSecondAndSleepsAtEachEnd) {
    openText(track(1, platform("Platform0W", Vec3(0, 0, 12), false, 2, 1, 0.02f)), false);
    PlatformScript* p = platformOf();
    ASSERT_TRUE(p);
    p->linearMotion = true;
    p->restart();
    EXPECT_EQ(p->gameObject().position(), Vec3(0, 0, 8));
    const double t0 = now();
    ASSERT_GT(stepsUntil([&] { return p->platformState == 2; }, 300), 0);
    EXPECT_NEAR(now() - t0, 2.0, 0.05);
    EXPECT_NEAR(glm::distance(p->gameObject().position(), Vec3(0, 0, 12)), 0, 1e-5);
    const double t1 = now();
    stepsUntil([&] { return p->platformState == 3; }, 300);
    EXPECT_NEAR(now() - t1, 1.0, 0.03);
    stepsUntil([&] { return p->platformState == 4; }, 300);
    EXPECT_NEAR(now() - t1, 3.0, 0.06);
    EXPECT_NEAR(glm::distance(p->gameObject().position(), Vec3(0, 0, 8)), 0, 1e-5);
}

TEST_F(Platforms, AnEasedPlatformTakes158StepsAndWithoutARandomStartJumpsToTheEndFirst) {
    openText(track(1, platform("Platform2W", Vec3(0, 0, 16), false, 1, 1, 0.02f)), false);
    PlatformScript* p = platformOf();
    p->restart();
    EXPECT_FLOAT_EQ(p->platformAlpha, 0);
    steps(1);
    EXPECT_EQ(p->gameObject().position(), Vec3(0, 0, 8));  // the first step only starts the motion
    steps(1);
    EXPECT_NEAR(glm::distance(p->gameObject().position(), Vec3(0, 0, 16)), 0, 1e-4);
    const int more = stepsUntil([&] { return p->platformState == 2; }, 400);
    EXPECT_EQ(more + 1, 158);
    EXPECT_NEAR(glm::distance(p->gameObject().position(), Vec3(0, 0, 8)), 0, 1e-3);
}

TEST_F(Platforms, ARandomStartIsAWholeDegreeAndTheSameAtEveryAttempt) {
    openText(track(1, platform("Platform0W", Vec3(0, 0, 16), true, 1, 1, 0.02f)), false);
    PlatformScript* p = platformOf();
    p->restart();
    const float a = p->platformAlpha;
    const float degrees = a * 180 / 3.1415f;
    EXPECT_NEAR(degrees, std::round(degrees), 1e-3);
    EXPECT_LE(degrees, 179.001f);
    steps(300);
    cc()->performRestart();
    EXPECT_FLOAT_EQ(p->platformAlpha, a);
    EXPECT_EQ(p->platformState, 0);
    EXPECT_EQ(p->gameObject().position(), Vec3(0, 0, 8));
}

TEST_F(Platforms, AMarbleRidesAlongAndKeepsItsSizeWhenItLeavesAScaledPlatform) {
    openText(track(1, platform("Platform0W", Vec3(0, 0, 8.001f), false, 1, 1, 0.02f, "1.5,1,1.5") +
                          "Tile0W,0,0,14,0,0,0,1,1,1\n"));
    PlatformScript* p = platformOf();
    const Vec3 size = marble()->localScale();
    placeMarble(Vec3(0, 0.52f, 8));
    steps(20);
    ASSERT_EQ(marble()->parent(), &p->gameObject());
    EXPECT_NEAR(glm::distance(marble()->lossyScale(), size), 0, 1e-4);
    // The platform now travels 3 units sideways in a straight line; the marble goes with it.
    p->linearMotion = true;
    p->endPosition = Vec3(3, 0, 8);
    p->restart();
    const Vec3 offset = marble()->position() - p->gameObject().position();
    stepsUntil([&] { return p->platformState == 2; }, 400);
    EXPECT_NEAR(glm::distance(marble()->position() - p->gameObject().position(), offset), 0, 0.05f);
    EXPECT_NEAR(glm::distance(marble()->lossyScale(), size), 0, 1e-4);
    // Rolled off onto the tile beyond, it is its own size again, with no parent.
    p->platformActive = false;
    p->gameObject().setPosition(Vec3(0, 0, 8));
    body()->setVelocity(Vec3(0, 0, 6));
    steps(60);
    EXPECT_EQ(marble()->parent(), nullptr);
    EXPECT_NEAR(glm::distance(marble()->localScale(), size), 0, 1e-5);
}

// A restart while the marble rides a scaled platform: the marble is its own
// size again, rides the start piston up as on the first attempt, and the
// platform carries it again when it gets back on.
TEST_F(Platforms, ARestartTakesTheRiderOffAndTheNextAttemptRidesThePistonAndThePlatformAgain) {
    openText(track(1, platform("Platform0W", Vec3(0, 0, 8.001f), false, 1, 1, 0.02f, "1.5,1,1.5")));
    PlatformScript* p = platformOf();
    const Vec3 size = marble()->localScale();
    placeMarble(Vec3(0, 0.52f, 8));
    steps(20);
    ASSERT_EQ(marble()->parent(), &p->gameObject());
    cc()->doRestart();
    EXPECT_EQ(marble()->parent(), nullptr);
    EXPECT_NEAR(glm::distance(marble()->localScale(), size), 0, 1e-6);
    auto* start = first<StartTriggerScript>();
    bool rode = false;
    for (int i = 0; i < 200 && !cc()->controlEnabled; ++i) {
        steps(1);
        rode = rode || marble()->parent() == start->stantuffo.get();
        EXPECT_NE(marble()->parent(), &p->gameObject());
    }
    EXPECT_TRUE(rode);
    ASSERT_TRUE(waitReady());
    placeMarble(Vec3(0, 0.52f, 8));
    steps(20);
    EXPECT_EQ(marble()->parent(), &p->gameObject());
    EXPECT_NEAR(glm::distance(marble()->lossyScale(), size), 0, 1e-4);
}

// ---- generator ---------------------------------------------------------------

class Generator : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        ObjectTemplates::add("TestRock", [](GameObject& o) {
            o.addComponent<RigidBody>();
            o.addComponent<SphereCollider>()->setRadius(0.3f);
            o.addComponent<DelayedFall>();
        });
        ObjectTemplates::add("TestStone",
                             [](GameObject& o) { o.addComponent<SphereCollider>()->setRadius(0.3f); });
        openText(track(1, ""), false);
    }
    ObjectGenerator* generator(const char* templ) {
        auto* g = scene().createObject("Generator")->addComponent<ObjectGenerator>();
        g->myObject = templ;
        g->genCenter = Vec3(40, 10, 0);
        g->genRadius = 3;
        g->genFrequency = 1;
        g->genQuantity = 5;
        return g;
    }
};

TEST_F(Generator, WithADelayedFallItMakesOneCopyASecondAroundItsCentre) {
    ObjectGenerator* g = generator("TestRock");
    steps(1);
    std::vector<double> at;
    for (int i = 0; i < 400 && g->numObjects < 5; ++i) {
        const int n = g->numObjects;
        steps(1);
        if (g->numObjects > n) at.push_back(now());
    }
    ASSERT_EQ(at.size(), 5u);
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 1.0, 0.05);
    for (DelayedFall* f : scene().findObjectsOfType<DelayedFall>()) {
        EXPECT_TRUE(f->randomDelay);
        EXPECT_FLOAT_EQ(f->randomDelayMin, 0.01f);
        EXPECT_FLOAT_EQ(f->randomDelayMax, 1);
        const Vec3 d = f->startPos - g->genCenter;
        EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 3.0f);
    }
    // A restart clears the copies and starts the cadence again, with the same draws.
    const Vec3 firstAt = scene().findObjectsOfType<DelayedFall>().front()->startPos;
    g->restart();
    steps(1);
    EXPECT_EQ(g->numObjects, 0);
    stepsUntil([&] { return g->numObjects == 1; }, 100);
    std::vector<DelayedFall*> live;
    for (DelayedFall* f : scene().findObjectsOfType<DelayedFall>())
        if (!f->gameObject().isDestroyed()) live.push_back(f);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->startPos, firstAt);
}

TEST_F(Generator, WithoutOneItMakesTheRestOnConsecutiveStepsAfterTheFirstSecond) {
    ObjectGenerator* g = generator("TestStone");
    steps(1);
    const int first = stepsUntil([&] { return g->numObjects == 1; }, 100);
    EXPECT_NEAR(first, 50, 2);
    steps(4);
    EXPECT_EQ(g->numObjects, 5);
    steps(10);
    EXPECT_EQ(g->numObjects, 5);
}

// ---- paths, oscillators, robot ------------------------------------------------

class Paths : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        openText(track(1, ""), false);
    }
};

TEST_F(Paths, APathFollowerBlendsPoseToEachWaypointAndLoops) {
    GameObject* a = scene().createObject("A");
    a->setPosition(Vec3(10, 0, 0));
    GameObject* b = scene().createObject("B");
    b->setPosition(Vec3(10, 0, 4));
    b->setEulerAngles(Vec3(0, 90, 0));
    b->setLocalScale(Vec3(2));
    GameObject* mover = scene().createObject("Mover");
    mover->setPosition(Vec3(10, 0, 0));
    auto* f = mover->addComponent<PathFollower>();
    f->PathNode = {ObjectRef<GameObject>(a), ObjectRef<GameObject>(b)};
    f->MoveSpeed = 2;  // half a second a leg
    steps(2);          // starts, arrives at A at once (already there), turns to B
    EXPECT_EQ(f->CurrentNode, 1);
    steps(13);
    EXPECT_NEAR(mover->position().z, 2, 0.25f);
    EXPECT_NEAR(mover->localScale().x, 1.5f, 0.15f);
    stepsUntil([&] { return f->CurrentNode == 0; }, 100);
    EXPECT_NEAR(glm::distance(mover->position(), b->position()), 0, 1e-3);
    stepsUntil([&] { return f->CurrentNode == 1; }, 100);
    EXPECT_NEAR(glm::distance(mover->position(), a->position()), 0, 1e-3);
}

TEST_F(Paths, TheObjectOscillatorAddsUpItsStepsAndOscillatingCubesPulseOutwards) {
    GameObject* o = scene().createObject("Osc");
    auto* osc = o->addComponent<ObjectOscillator>();
    GameObject* parent = scene().createObject("Cubes");
    GameObject* cube = scene().createObject("Cube", parent);
    cube->setLocalPosition(Vec3(0, 0, 3));
    auto* cubes = cube->addComponent<OscillatingCubes>();
    cubes->alphaStep = 0.1f;
    steps(1);
    float peak = 0, z0 = 99, z1 = 0;
    for (int i = 0; i < 314; ++i) {
        steps(1);
        peak = std::max(peak, osc->rot.y);
        z0 = std::min(z0, cube->localPosition().z);
        z1 = std::max(z1, cube->localPosition().z);
    }
    // Sum of 2 sin(0.01 k) over half a turn: about 400 degrees at the turning point.
    EXPECT_NEAR(peak, 400, 5);
    EXPECT_NEAR(cube->localPosition().x, 0, 1e-5);
    EXPECT_NEAR(z0, 3, 0.05f);
    EXPECT_NEAR(z1, 7, 0.05f);
}

TEST_F(Paths, TheRobotWalksItsLoopAtOneThirtiethOfAUnitAStep) {
    GameObject* r = scene().createObject("Robot");
    auto* robot = r->addComponent<RobotSphereScript>();
    robot->positions = {Vec3(0, 20, 0), Vec3(3, 20, 0), Vec3(3, 20, 3)};
    steps(1);  // put at the first point, then the first step along
    EXPECT_NEAR(glm::distance(r->position(), Vec3(1.0f / 30, 20, 0)), 0, 1e-5);
    const int leg = stepsUntil([&] { return robot->index == 1; }, 200);
    EXPECT_NEAR(leg, 87, 2);
    EXPECT_EQ(r->position(), Vec3(3, 20, 0));
    stepsUntil([&] { return robot->index == 2; }, 200);
    stepsUntil([&] { return robot->index == 0; }, 300);
    EXPECT_EQ(r->position(), Vec3(0, 20, 0));
}

// Rocks tumbling far off, made and removed at every restart, leave the
// marble's path exactly as it is without them: the same path in a level
// without a generator, with one, and with one after two restarts.
TEST_F(Generator, RocksFarAwayLeaveTheMarblesPathAsItIsWithoutThemAlsoAfterRestarts) {
    auto pathOf = [&](bool rocks, int restarts) {
        TearDown();
        SetUp();
        // Next to each other: they knock together as they fall.
        ObjectTemplates::add("FarRock", [](GameObject& o) {
            o.addComponent<RigidBody>();
            o.addComponent<SphereCollider>()->setRadius(0.5f);
            o.addComponent<DelayedFall>();
        });
        // The marble glances off a force field on its way down the track.
        openText(track(5, "ForceField (1),4,0,4,0,0,0,1,1,1\n"), false);
        if (rocks) {
            ObjectGenerator* g = generator("FarRock");
            g->genCenter = Vec3(-60, 20, 40);
            g->genRadius = 0.6f;
            g->genFrequency = 0.05f;
            g->genQuantity = 20;
        }
        std::vector<Vec3> path;
        for (int r = 0; r <= restarts; ++r) {
            if (r > 0) cc()->doRestart(), steps(1);
            EXPECT_TRUE(waitReady());
            steps(30);
            body()->setVelocity(Vec3(2.5f, 0, 7));
            path.clear();
            for (int i = 0; i < 260; ++i) steps(1), path.push_back(marble()->position());
        }
        return path;
    };
    const std::vector<Vec3> plain = pathOf(false, 0);
    ASSERT_GT(plain.back().z, 20);  // it ran the track's length
    EXPECT_EQ(pathOf(true, 0), plain);
    EXPECT_EQ(pathOf(true, 2), plain);
}
