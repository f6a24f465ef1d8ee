// Level selection: the preview rebuilt at every step, the arrows, their
// auto-repeat and the swipes at the ends, the list, the wheel zoom, and the
// player's own best on the level from a real server.
#include "MenuFixture.h"
#include "level/LevelDescription.h"
#include "online/LevelSelectionCamera.h"
#include "online/MenuCommon.h"
#include "platform/assets/Texture.h"
#include "progress/LevelData.h"

using namespace menutest;

// Drives the level selection screen with buttons, touches, keys and the wheel, and compares what
// it shows with the level texts, the shared game state and the scores on the test server. A test
// opens the screen at a level, feeds input, lets frames pass and only then reads the result. The
// controller pointer belongs to the scene it was opened with, so a test that opens the screen
// again must take the new one.
class LevelSelection : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        PieceTemplates::registerAll();
        ASSERT_GE(TavoLevels::loadAll(), 9);  // the tracks made so far
    }
    LevelSelectionCamera* ls() { return controller<LevelSelectionCamera>(); }
    LevelSelectionCamera* openAt(int level) {
        // Set before the scene loads, because the screen takes the level it opens on from this
        // static.
        LevelSelectionCamera::levelSelected = level;
        open("LevelSelection");
        return ls();
    }
    // The preview's pieces now: the active roots not kept across rebuilds.
    int previewRoots() {
        int n = 0;
        // A destroyed piece may still be listed among the roots; skipping it keeps the last
        // preview out of the count.
        for (GameObject* r : SceneManager::activeScene().rootObjects())
            if (r->activeSelf() && !r->isDestroyed() && r->tag() != "Static" && r->name() != "Main Camera")
                ++n;
        return n;
    }
    // Parses the level text afresh, so the expected number does not come from the screen under
    // test.
    static int piecesOf(int level) {
        return int(
            LevelText::parseLines(TavoLevels::lines(level - 1), PieceKinds::Artifact::Piece).pieces.size());
    }
    // A one-finger drag from the middle of the 1280 by 720 screen, to the right for a positive dx.
    // The frames between the phases let the screen see each phase by itself.
    void swipe(float dx) {
        const Vec2 from(640, 360);
        InputFeed::touch(0, TouchPhase::Began, from);
        frames(1);
        InputFeed::touch(0, TouchPhase::Moved, from + Vec2(dx * 0.5f, 0));
        frames(1);
        InputFeed::touch(0, TouchPhase::Ended, from + Vec2(dx, 0));
        frames(2);
    }
    // False for a missing image or texture, so it can be polled while replies are under way. Full
    // alpha is required because an unused picture is hidden by alpha 0, not by being disabled.
    bool shows(const ObjectRef<Image>& img, const std::string& part) {
        return img && img->texture() && img->texture()->name().find(part) != std::string::npos &&
               img->color().a == 1.0f;
    }
};

TEST_F(LevelSelection, EveryStepRebuildsThePreviewFromTheLevelText) {
    auto* c = openAt(1);
    EXPECT_EQ(text("infoText"), "Track 001");
    EXPECT_EQ(c->previewPieces, piecesOf(1));
    EXPECT_EQ(previewRoots(), piecesOf(1));
    EXPECT_GT(c->distanceFromTarget, 0);
    for (int n = 2; n <= 4; ++n) {
        press("nextButton");
        frames(1);
        EXPECT_EQ(text("infoText"), "Track 00" + std::to_string(n));
        EXPECT_EQ(previewRoots(), piecesOf(n)) << "the last preview is gone, the new one is whole";
    }
    // The camera frames the new level from where it was.
    const Vec3 center = find("Center")->position();
    // Three seconds are 150 steps of 0.02 s, time for the camera to glide to the new centre; the
    // half unit allows for what is left of the way.
    run(3);
    EXPECT_LT(glm::length(c->currentPosition - center), 0.5f);
}

TEST_F(LevelSelection, TheArrowsAndSwipesStopAtTheEnds) {
    auto* c = openAt(1);
    EXPECT_FALSE(c->prevButton->active);
    EXPECT_TRUE(c->nextButton->active);
    // The drag is 40 longer than the threshold, so it is the end of the list that holds the level,
    // not a swipe too short to count. The same length to the left does step.
    swipe(float(c->swipe.dragDistance + 40));  // to the right: the previous level
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 1);
    swipe(-float(c->swipe.dragDistance + 40));  // to the left: the next one
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 2);
    EXPECT_TRUE(c->prevButton->active);

    c = openAt(100);
    EXPECT_FALSE(c->nextButton->active);
    swipe(-float(c->swipe.dragDistance + 40));
    // Called directly, past the inactive button: the limit must hold in the method too.
    c->nextLevel();
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 100);
    EXPECT_EQ(text("infoText"), "Track 100");
}

TEST_F(LevelSelection, HoldingNextFromTheFirstLevelForThreeSecondsEndsOnTheSeventh) {
    auto* c = openAt(1);
    // 1.5 is a marker: the press must reset the zoom to 1.0, while the repeats must leave the
    // marker set again below.
    c->currentZoom = 1.5f;
    InputFeed::mouseButton(0, true);
    c->nextLevel();  // the press: steps at 0, 0.7, 1.35, 1.95, 2.5 and 3.0 s
    EXPECT_EQ(c->currentZoom, 1.0f);
    c->currentZoom = 1.5f;
    // The waits shrink by 0.05 s from 0.7 s. By 2.9 s the steps at 0, 0.7, 1.35, 1.95 and 2.5 s
    // have led from level 1 to 6; the one at 3.0 s falls within the next 0.15 s.
    run(2.9);
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 6);
    run(0.15);
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 7);
    EXPECT_EQ(c->currentZoom, 1.5f);  // the repeat keeps the zoom
    InputFeed::mouseButton(0, false);
    // A second is longer than any wait between the steps so far, so a repeat still running after
    // the release would show.
    run(1);
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 7);
    EXPECT_EQ(previewRoots(), piecesOf(7));
}

TEST_F(LevelSelection, TheListHidesBothArrowsAndPicksALevel) {
    auto* c = openAt(1);
    // The closed list is parked far below the screen, not deactivated, so its height tells whether
    // it is open: -130 open, -1300 closed.
    const float hidden = c->quickSelection->localPosition().y;
    EXPECT_LT(hidden, -1000);
    press("ListButton");
    EXPECT_TRUE(c->quickSelectionOn);
    EXPECT_EQ(c->quickSelection->localPosition().y, -130);
    EXPECT_FALSE(find("prevButton"));
    EXPECT_FALSE(find("nextButton"));
    press("S9");
    EXPECT_EQ(LevelSelectionCamera::levelSelected, 9);
    EXPECT_EQ(text("infoText"), "Track 009");
    key(Key::Escape);  // closes the list first
    EXPECT_FALSE(c->quickSelectionOn);
    EXPECT_EQ(c->quickSelection->localPosition().y, -1300);
    EXPECT_TRUE(find("prevButton"));
    EXPECT_TRUE(find("nextButton"));
    press("PlayButton");
    frames(1);
    EXPECT_EQ(sceneName(), "Track 009");
    EXPECT_TRUE(GameGlobals::calledFromLevelSelection);
}

// The list walked with the keys; closed, it takes its focus with it, so Enter
// plays the level shown instead of pressing a level button no longer there.
TEST_F(LevelSelection, ClosingTheListTakesItsKeyboardFocus) {
    auto* c = openAt(1);
    press("ListButton");
    key(Key::Tab);
    key(Key::Down);
    // Shows that the focus is inside the list before it closes; without this the check for no
    // focus afterwards would prove little.
    EXPECT_EQ(focusName(), "S11");
    key(Key::Escape);
    EXPECT_FALSE(c->quickSelectionOn);
    EXPECT_EQ(focusName(), "nothing");
    key(Key::Return);
    frames(1);
    EXPECT_EQ(sceneName(), "Track 001");
}

TEST_F(LevelSelection, TheListColoursTheLevelsByStatus) {
    // One character for each of the 100 levels, the first for level 1. Level 1 is both completed
    // and gold, and gold must win; level 2 is completed only.
    GameGlobals::levelStatus = "11" + std::string(98, '0');
    GameGlobals::goldLevelStatus = "1" + std::string(99, '0');
    openAt(1);
    const auto colour = [&](const char* name) { return get<Image>(name)->color(); };
    EXPECT_EQ(colour("S1").r, 0.8f);  // gold
    EXPECT_EQ(colour("S2").g, 0.5f);  // completed
    EXPECT_EQ(colour("S3").r, 1.0f);  // not yet
    EXPECT_EQ(colour("S3").g, 0.0f);
}

TEST_F(LevelSelection, TheWheelZoomsWithinItsLimits) {
    auto* c = openAt(3);
    for (int i = 0; i < 400; ++i) {
        InputFeed::wheel(Vec2(0, 1));
        frames(1);
    }
    // The zoom may pass a limit by a small last step, so the checks leave about 0.005 beyond 2.0
    // and 0.2 instead of asking for the exact value.
    EXPECT_GE(c->currentZoom, 2.0f);
    EXPECT_LT(c->currentZoom, 2.0051f);
    // More notches than before, as this way crosses the whole range from the upper limit to the
    // lower.
    for (int i = 0; i < 800; ++i) {
        InputFeed::wheel(Vec2(0, -1));
        frames(1);
    }
    EXPECT_LE(c->currentZoom, 0.2f);
    EXPECT_GT(c->currentZoom, 0.1949f);
}

TEST_F(LevelSelection, ThePlayersBestComesFromTheServer) {
    // Index 0 is Track 001. Fixed limits keep the expected cups independent of the game's own
    // level data.
    LevelData::setLevel(0, 2, 5, 8, 100, 80, 50);
    GameGlobals::emblemSelected = 5;
    Shop::uploadRecord();
    // The values come back below in the screen's form: 83.5 s as 01:23.500, 4 moves, ability 3 as
    // Ability03, -1 as an empty second ability, and marble 12.
    const auto sent = call<bool>(
        [&](auto done) { return ServerRequests::uploadScore(1, nick_, 83.5, 4, false, 3, -1, 12, done); });
    ASSERT_TRUE(sent.ok());
    auto* c = openAt(1);
    ASSERT_TRUE(runUntil([&] { return text("hsPersonalTime") == "01:23.500"; })) << text("netError");
    EXPECT_EQ(text("hsPersonalPosition"), "1.");
    EXPECT_EQ(text("hsPersonalMoves"), "4");
    EXPECT_EQ(text("hsPersonalNickname"), nick_);
    EXPECT_TRUE(shows(c->hsPersonalAbilityAImage, "Ability03"));
    EXPECT_EQ(c->hsPersonalAbilityBImage->color().a, 0.0f);
    EXPECT_TRUE(shows(c->hsPersonalMarbleImage, "Marble12"));
    EXPECT_TRUE(c->hsPersonalCupImage->enabled());
    EXPECT_NE(c->hsPersonalCupImage->texture()->name().find("trophy_gold"), std::string::npos);
    // Polled by itself, since the emblem may appear later than the time already waited for.
    ASSERT_TRUE(runUntil([&] { return shows(c->hsPersonalEmblemImage, "Emblem-005"); }));
    // The cup by the silver and bronze limits only.
    struct Case {
        int moves;
        const char* cup;
    };
    // With the limits 5 and 8, fewer than 5 moves give gold, 5 to 7 silver, and 8 bronze. Setting
    // the moves by hand needs no new reply from the server.
    for (const Case& k : {Case{4, "trophy_gold"}, Case{5, "trophy_silver"}, Case{7, "trophy_silver"},
                          Case{8, "trophy_bronze"}}) {
        c->movesForThisLevel = k.moves;
        c->updateTrohpy();
        EXPECT_NE(c->hsPersonalCupImage->texture()->name().find(k.cup), std::string::npos) << k.moves;
    }
    // A level without an entry: dashes and no cup.
    press("nextButton");
    // The condition never holds, so all 90 frames run. Dashes may stand there before the reply as
    // well, so waiting for them could end too early.
    runUntil([] { return false; }, 90);  // the replies of the new level
    EXPECT_EQ(text("hsPersonalTime"), "-");
    EXPECT_EQ(text("hsPersonalPosition"), "-");
    EXPECT_FALSE(c->hsPersonalCupImage->enabled());
    EXPECT_EQ(c->hsPersonalMarbleImage->color().a, 0.0f);
}

TEST_F(LevelSelection, WithoutTheServerThePreviewAndPlayStillWork) {
    stopServer();
    // Points the requests at a port where no game server is expected to answer, in place of the
    // stopped server's address.
    ServerConfig::set({"http://127.0.0.1:9", "http://127.0.0.1:9"});
    auto* c = openAt(5);
    // Waiting for the failure first makes the checks below cover the screen after its requests
    // have failed.
    ASSERT_TRUE(runUntil([&] { return text("netError") == "Internet connection unavailable!"; }));
    EXPECT_EQ(text("hsPersonalTime"), "-");
    EXPECT_EQ(c->previewPieces, piecesOf(5));
    // The fixture registers plain scenes for levels 1, 2, 7, 9 and 100 only, so level 5 needs its
    // own before Enter can load it.
    SceneManager::registerScene("Track 005", [](Scene& s) { s.createObject("Level"); });
    key(Key::Return);
    frames(1);
    EXPECT_EQ(sceneName(), "Track 005");
}
