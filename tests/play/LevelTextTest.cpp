// A level scene from a level text on the game's own piece templates: the start
// piston lifts the marble, a throw along the track finishes it.
#include <fstream>

#include "PlayFixture.h"
#include "level/PieceTemplates.h"
#include "online/TitleCamera.h"
#include "platform/ui/Image.h"
#include "progress/TavoLocalize.h"

using namespace playtest;

namespace {

// One piece per line: its name, then position, rotation and scale as three numbers each, ten
// fields in all; the shard's eleventh is its value, 25. The pieces stand 4 apart along z, the
// width of a tile, and the artefact (z 4) and the shard (z 8) lie on the straight line to the end,
// so a throw at angle 0 meets both.
const char* kTrack =
    "Start,0,0,0,0,0,0,1,1,1\n"
    "Tile0W (1),0,0,4,0,0,0,1,1,1\n"
    "Tile0W (2),0,0,8,0,0,0,1,1,1\n"
    "Shard (1),0,0,8,0,0,0,1,1,1,25\n"
    "End,0,0,12,0,0,0,1,1,1\n"
    "Artefatto,0,0,4,0,0,0,1,1,1\n";

}  // namespace

class LevelText : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        PieceTemplates::registerAll();
        LevelScene::registerScenes();
        // Comes last so that each test starts with an empty registry: openLevel and openChallenge
        // register the scene they load.
        SceneManager::clearRegistry();
    }
    void openChallenge() {
        SceneManager::registerScene("Challenge", LevelScene::buildChallenge);
        SceneManager::loadScene("Challenge");
        steps(1);
    }
};

TEST_F(LevelText, ATrackFromItsTextIsPlayedToTheEnd) {
    // The lambda runs while the scene is being built. An ASSERT in it leaves only the lambda, so
    // the start piece is asserted again below before anything is played.
    openLevel("Track 001", [](Scene& s) { ASSERT_TRUE(LevelScene::buildPieces(s, kTrack, "test")); });
    ASSERT_TRUE(scene().findWithTag("Start"));
    GameObject* art = scene().find("Artefatto");
    ASSERT_TRUE(art);
    EXPECT_NEAR(art->position().z, 4, 1e-4);
    ASSERT_TRUE(waitReady(600)) << "no hand-over";
    ReplayResult r;
    for (float power : {6.f, 8.f, 10.f, 12.f, 16.f}) {
        // Each power is tried from a fresh start, so the shard and artefact checks below see the
        // run that finished and not a sum of several tries.
        cc()->doRestart();
        r = SolutionPlayer::play({{power, 0}});
        if (r.finished) break;
    }
    EXPECT_TRUE(r.finished) << r.why;
    EXPECT_EQ(cc()->shardsCash, 25);
    EXPECT_TRUE(cc()->artifact);
}

TEST_F(LevelText, AMalformedTextBuildsNothing) {
    openLevel("Track 001",
              [](Scene& s) { EXPECT_FALSE(LevelScene::buildPieces(s, "Tile0W,1,2\n", "test")); });
    EXPECT_FALSE(scene().findWithTag("HideObject"));
}

// The number 1 decides which level the text is played as, hence the scene name "Track 001". A
// malformed text is reported through the result's why.
TEST_F(LevelText, AnAuthorsTextIsReplayedAsTheLevelItStandsFor) {
    auto r = SolutionPlayer::replayText(1, kTrack, {{8, 0}}, {});
    EXPECT_TRUE(r.finished) << r.why;
    EXPECT_EQ(r.moves, 1);
    EXPECT_EQ(scene().name(), "Track 001");
    r = SolutionPlayer::replayText(1, "Start,0,0\n", {{8, 0}}, {});
    EXPECT_EQ(r.why, "the level text is malformed");
}

TEST_F(LevelText, TheChallengeIsBuiltFromItsDownloadedTextAndScoredByItsGoal) {
    const std::string bullet = "\xE2\x80\xA2";
    // After the track come the goal's type (0), its value (2), the prize (750) and the challenge's
    // id (31), each after a bullet, whose three UTF-8 bytes are spelled out above.
    TitleCamera::ChallengeData =
        std::string(kTrack) + bullet + "0" + bullet + "2" + bullet + "750" + bullet + "31";
    openChallenge();
    EXPECT_EQ(cc()->challengeType, 0);
    EXPECT_EQ(cc()->challengeValue, 2);
    EXPECT_EQ(cc()->challengePrize, 750);
    EXPECT_EQ(CameraControl::challengeID, 31);
    EXPECT_EQ(cc()->levelNum, -1);
    EXPECT_EQ(cc()->levelName, TavoLocalize::get(341) + " 2 " + TavoLocalize::get(343) + "!");
    ASSERT_TRUE(scene().findWithTag("Start"));
    EXPECT_NEAR(scene().find("Artefatto")->position().z, 4, 1e-4);
    ASSERT_TRUE(waitReady(600));
    auto r = SolutionPlayer::play({{8, 0}});
    ASSERT_TRUE(r.finished) << r.why;
    EXPECT_EQ(cc()->movesIcon->texture(), GameGlobals::bronzeIconTexture);  // no medals on the challenge
    ASSERT_TRUE(runToEndState(3));
    EXPECT_TRUE(endTrigger()->challengeCompleted);

    // A malformed challenge builds nothing and the scene goes back to the title.
    TitleCamera::ChallengeData = "Start,0,0" + bullet + "0" + bullet + "2" + bullet + "750" + bullet + "31";
    // Drops the first Challenge registration and the scenes with it; an empty Title is enough to
    // land on. The single step in openChallenge is all the return to it may take.
    SceneManager::clearRegistry();
    SceneManager::registerScene("Title", [](Scene&) {});
    openChallenge();
    EXPECT_EQ(scene().name(), "Title");
    EXPECT_TRUE(Log::contains("Challenge: line 1: Start needs 10 fields, the line has 3"));
    // The text is static and would outlive this test.
    TitleCamera::ChallengeData.clear();
}

TEST_F(LevelText, TheFirstTrackReplayedTwiceEndsWithTheSameTransforms) {
    std::ifstream f(std::string(MARBLE_SOURCE_DIR) + "/assets/levels/SDF Track 001.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    uint64_t hash[2];
    // Hides the fixture's steps() inside this test, which is why the call below goes through this.
    int steps[2];
    for (int run = 0; run < 2; ++run) {
        SolutionPlayer::Options o;
        auto r = SolutionPlayer::replayText(1, text, {{3, 0}, {8, 0}}, o);
        ASSERT_TRUE(r.finished) << r.why;
        // Runs on past the finish, so the hash also covers what still moves after the end is
        // reached.
        for (int i = 0; i < 200; ++i) this->steps(1);
        hash[run] = SolutionPlayer::transformHash(scene());
        steps[run] = r.steps;
        // Restarts the engine and the account between the runs, after the hash has been read from
        // the scene. The closing SetUp leaves a live engine for the TearDown that the test
        // framework calls itself.
        TearDown();
        SetUp();
    }
    EXPECT_EQ(steps[0], steps[1]);
    EXPECT_EQ(hash[0], hash[1]);
}
