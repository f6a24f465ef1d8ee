// Turning objects about their own axes, the world's axes and a world point.
#include "EngineFixture.h"

namespace {

::testing::AssertionResult near3(Vec3 got, Vec3 want) {
    if (glm::length(got - want) <= 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

}  // namespace

TEST_F(EngineTest, RotateTurnsAboutOwnOrWorldAxesAsNamed) {
    Scene& s = open("T", [](Scene&) {});
    struct Case {
        const char* what;
        std::function<void(GameObject&)> turn;
        Vec3 forward, up;  // world directions afterwards
    };
    // Every object starts turned 90 degrees about y: forward is +x, right is -z.
    const Case cases[] = {
        {"own right axis, 90", [](GameObject& o) { o.rotateAboutOwnAxis(Vec3(1, 0, 0), 90); }, Vec3(0, -1, 0),
         Vec3(1, 0, 0)},
        {"own axes as Euler angles", [](GameObject& o) { o.rotateAboutOwnAxes(Vec3(90, 0, 0)); },
         Vec3(0, -1, 0), Vec3(1, 0, 0)},
        {"world x axis, 90", [](GameObject& o) { o.rotateAboutWorldAxis(Vec3(1, 0, 0), 90); }, Vec3(1, 0, 0),
         Vec3(0, 0, 1)},
        {"world axes as Euler angles", [](GameObject& o) { o.rotateAboutWorldAxes(Vec3(90, 0, 0)); },
         Vec3(1, 0, 0), Vec3(0, 0, 1)},
        {"own forward axis (a roll)", [](GameObject& o) { o.rotateAboutOwnAxis(Vec3(0, 0, 1), 90); },
         Vec3(1, 0, 0), Vec3(0, 0, 1)},
        {"own and world up agree", [](GameObject& o) { o.rotateAboutOwnAxis(Vec3(0, 1, 0), 90); },
         Vec3(0, 0, -1), Vec3(0, 1, 0)},
        {"an axis that is not unit length", [](GameObject& o) { o.rotateAboutWorldAxis(Vec3(0, 5, 0), -90); },
         Vec3(0, 0, 1), Vec3(0, 1, 0)},
        {"no axis: no turn", [](GameObject& o) { o.rotateAboutOwnAxis(Vec3(0), 90); }, Vec3(1, 0, 0),
         Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        GameObject* o = s.createObject(c.what);
        o->setPosition(Vec3(3, 4, 5));
        o->setEulerAngles(Vec3(0, 90, 0));
        c.turn(*o);
        EXPECT_TRUE(near3(o->forward(), c.forward)) << c.what;
        EXPECT_TRUE(near3(o->up(), c.up)) << c.what;
        EXPECT_TRUE(near3(o->position(), Vec3(3, 4, 5))) << c.what;  // turned in place
    }
}

TEST_F(EngineTest, RotateUnderATurnedParentUsesTheNamedAxes) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* platform = s.createObject("Platform");
    platform->setEulerAngles(Vec3(0, 0, 90));  // rolled: the child's own up is the world's -x
    GameObject* wheel = platform->addChild("Wheel");
    wheel->setLocalPosition(Vec3(1, 0, 0));
    const Vec3 before = wheel->position();

    // About its own up (world -x): its forward turns to its own right, which the roll made world +y.
    wheel->rotateAboutOwnAxis(Vec3(0, 1, 0), 90);
    EXPECT_TRUE(near3(wheel->up(), Vec3(-1, 0, 0)));
    EXPECT_TRUE(near3(wheel->forward(), Vec3(0, 1, 0)));

    GameObject* vane = platform->addChild("Vane");
    // About the world's up whatever the parent: forward +z turns to +x, and its
    // up (world -x from the roll) turns to +z.
    vane->rotateAboutWorldAxis(Vec3(0, 1, 0), 90);
    EXPECT_TRUE(near3(vane->forward(), Vec3(1, 0, 0)));
    EXPECT_TRUE(near3(vane->up(), Vec3(0, 0, 1)));
    EXPECT_TRUE(near3(wheel->position(), before));
}

TEST_F(EngineTest, RotateAroundOrbitsAPointAndTurnsWithIt) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* arm = s.createObject("Arm");
    arm->setPosition(Vec3(3, 1, 0));
    arm->rotateAround(Vec3(1, 1, 0), Vec3(0, 1, 0), 90);  // +x turns to -z about y
    EXPECT_TRUE(near3(arm->position(), Vec3(1, 1, -2)));
    EXPECT_TRUE(near3(arm->forward(), Vec3(1, 0, 0)));
    for (int i = 0; i < 3; ++i) arm->rotateAround(Vec3(1, 1, 0), Vec3(0, 1, 0), 90);
    EXPECT_TRUE(near3(arm->position(), Vec3(3, 1, 0)));  // a full turn comes back
    EXPECT_TRUE(near3(arm->forward(), Vec3(0, 0, 1)));
}
