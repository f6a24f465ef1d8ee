// Swipes on a phone browse the marbles and the emblem pages (and wait while a
// buying question is open); the arrow keys do the same at a grid's edge.
#include "MenuFixture.h"
#include "frontend/AlertDialog.h"
#include "online/EmblemsCamera.h"
#include "online/LevelSelectionCamera.h"
#include "online/MarbleSelectionCamera.h"

using namespace menutest;

class Swipes : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        InputFeed::setTouchDevice(true);
    }
    void swipe(float dx) {
        const Vec2 from(640, 360);
        InputFeed::touch(0, TouchPhase::Began, from);
        frames(1);
        InputFeed::touch(0, TouchPhase::Moved, from + Vec2(dx * 0.5f, 0));
        frames(1);
        InputFeed::touch(0, TouchPhase::Ended, from + Vec2(dx, 0));
        frames(2);
    }
    float far() const { return float(Screen::height() * 15 / 100 + 30); }
};

TEST_F(Swipes, MarblesFollowTheFingerButNotUnderAQuestion) {
    GameGlobals::playerCash = 100000;
    open("MarbleSelection");
    auto* ms = controller<MarbleSelectionCameraScript>();
    swipe(-far());  // to the left: the next marble
    EXPECT_EQ(ms->currentTarget, 1);
    swipe(far());
    EXPECT_EQ(ms->currentTarget, 0);
    swipe(far());  // nothing before the first
    EXPECT_EQ(ms->currentTarget, 0);
    swipe(-30);  // too short: a tap
    EXPECT_EQ(ms->currentTarget, 0);
    ms->nextMarble();
    press("selectButton");
    ASSERT_TRUE(ms->dialogShown());
    swipe(-far());
    EXPECT_EQ(ms->currentTarget, 1);
    press("alertDialogCancel");
    swipe(-far());
    EXPECT_EQ(ms->currentTarget, 2);
}

TEST_F(Swipes, EmblemPagesTurnBySwipes) {
    open("Emblems");
    auto* ec = controller<EmblemsCamera>();
    run(2);
    swipe(-far());
    EXPECT_EQ(ec->groupNumber, 2);
    run(2);
    swipe(far());
    EXPECT_EQ(ec->groupNumber, 1);
    run(2);
    swipe(far());
    EXPECT_EQ(ec->groupNumber, 1);
    EXPECT_FALSE(ec->prevButton->active);
}

TEST_F(Swipes, TheArrowKeysTurnEmblemPagesAtTheGridsEdgeAndWalkTheLevelList) {
    InputFeed::setTouchDevice(false);
    open("Emblems");
    auto* ec = controller<EmblemsCamera>();
    run(2);
    key(Key::Tab);  // the first cell
    for (int i = 0; i < 3; ++i) key(Key::Right);
    EXPECT_EQ(ec->groupNumber, 1);
    key(Key::Right);  // past the last column: the next page
    EXPECT_EQ(ec->groupNumber, 2);
    run(2);
    PieceTemplates::registerAll();
    TavoLevels::loadAll();
    LevelSelectionCamera::levelSelected = 1;
    open("LevelSelection");
    press("ListButton");
    key(Key::Tab);  // S1
    key(Key::Down);
    key(Key::Right);
    key(Key::Return);  // S12
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 12);
}
