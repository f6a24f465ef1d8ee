// The start of a level: the scene start, the start piston and the hand-over.
#include "PlayFixture.h"
#include "platform/render/Camera.h"

using namespace playtest;

TEST_F(PlayTest, StartPistonLiftsTheMarbleAndHandsOverControl) {
    CameraControl* c = openLevel();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->levelNum, 0);
    EXPECT_FALSE(c->controlEnabled);
    EXPECT_NEAR(c->marbleStartPosition.y, -6, 1e-4);
    ASSERT_TRUE(waitReady());
    EXPECT_TRUE(Log::contains("ENTER"));
    steps(50);
    EXPECT_NEAR(marble()->position().y, 0.5f, 0.04f);
    EXPECT_NEAR(marble()->position().x, 0, 0.01f);
    EXPECT_EQ(marble()->parent(), nullptr);
    EXPECT_TRUE(body()->useGravity());
}
