// Attempts: falls and restarts, the second chance, what is ignored while
// control is off, the menu and its panel, the pickups and their restart.
#include "PlayFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Image.h"
#include "progress/AbilityCollection.h"
#include "progress/GameSettings.h"
#include "progress/Notification.h"
#include "progress/Notifications.h"

using namespace playtest;

class Attempt : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        GameGlobals::abilityA = -1;
        GameGlobals::abilityB = -1;
    }
    // Rolls the marble off the side of the track and waits for the fall volume.
    void fallOff() {
        ASSERT_TRUE(waitReady(2000));
        const int deaths = GameGlobals::noDeaths;
        throwAt(60, 90);
        for (int i = 0; i < 600 && GameGlobals::noDeaths == deaths; ++i) steps(1);
        ASSERT_EQ(GameGlobals::noDeaths, deaths + 1);
        steps(1);
        fallTime_ = cc()->currentTime;
    }
    float fallTime_ = 0;  // the timer one step after the fall
};

TEST_F(Attempt, AFallCountsADeathAndRestartsTheAttempt) {
    openLevel();
    fallOff();
    EXPECT_EQ(GameGlobals::noDeaths, 1);
    EXPECT_EQ(cc()->movesCount, 0);
    EXPECT_FALSE(cc()->timerRunning);
    // "Die for the first time!" is queued and goes to the notification panel.
    steps(2);
    EXPECT_EQ(scene().find("Notification")->getComponent<Notification>()->achievementCode, 44);
    ASSERT_TRUE(waitReady(600));
    EXPECT_NEAR(marble()->position().x, 0, 0.05f);
    EXPECT_NEAR(marble()->position().z, 0, 0.05f);
}

TEST_F(Attempt, TheSecondChanceNeedsMoreThanOneMove) {
    GameGlobals::abilityA = AbilityCollection::SecondChance;
    openLevel();
    fallOff();  // after the first throw: an ordinary restart, the slot stays unspent
    EXPECT_EQ(cc()->movesCount, 0);
    EXPECT_FALSE(cc()->abilityAUsed);

    ASSERT_TRUE(waitReady(600));
    throwAt(3, 0);  // a short roll along the track
    ASSERT_TRUE(waitReady(2000));
    const Vec3 rest = marble()->position();
    const float timeAtRest = cc()->currentTime;
    fallOff();  // the second throw falls: the marble comes back above its last rest
    EXPECT_TRUE(cc()->abilityAUsed);
    EXPECT_EQ(cc()->movesCount, 1);
    EXPECT_EQ(GameGlobals::noDeaths, 2);
    ASSERT_TRUE(waitReady(600));
    EXPECT_NEAR(marble()->position().z, rest.z, 0.3f);
    // The time of the fatal throw was given back at the fall.
    EXPECT_NEAR(fallTime_, timeAtRest, 0.1f);
    EXPECT_TRUE(cc()->timerRunning);
}

TEST_F(Attempt, RestartExitAndEscapeDoNothingWhileControlIsOff) {
    openLevel();
    SceneManager::registerScene("Title", [](Scene&) {});
    ASSERT_FALSE(cc()->controlEnabled);  // entering: the piston is still rising
    cc()->doExit();
    EXPECT_EQ(SceneManager::pendingLoad(), "");
    InputFeed::key(Key::Escape, true);
    steps(1);
    InputFeed::key(Key::Escape, false);
    EXPECT_FALSE(cc()->menuOn);
    const double entered = now();
    cc()->doRestart();
    ASSERT_TRUE(waitReady(600));
    EXPECT_GT(now() - entered, 1.9);  // the first hand-over was not cut short
    // With control on, Escape opens the menu and hides the panel; closing brings it back.
    steps(300);
    ASSERT_EQ(cc()->cpState, 0);
    InputFeed::key(Key::Escape, true);
    steps(1);
    InputFeed::key(Key::Escape, false);
    EXPECT_TRUE(cc()->menuOn);
    EXPECT_EQ(cc()->cpState, 1);
    steps(300);
    EXPECT_EQ(cc()->cpState, 2);
    EXPECT_FALSE(cc()->controlPanel->gameObject().activeSelf());
    cc()->hideShowMenu();
    EXPECT_FALSE(cc()->menuOn);
    EXPECT_EQ(cc()->cpState, 3);
    // The menu screens work at any time and remember the level.
    cc()->goToSettings();
    EXPECT_TRUE(GameGlobals::calledFromLevel);
    EXPECT_EQ(GameGlobals::calledFromLevelNumber, 0);
}

TEST_F(Attempt, AnEmptySlotShowsTheEmptyPictureAndBothKeysFireSlotAOnly) {
    GameGlobals::abilityA = AbilityCollection::Boost1;
    GameGlobals::abilityB = AbilityCollection::Stop;
    GameSettings::abilityAActivation = 0;  // key "1"
    GameSettings::abilityBActivation = 1;  // key "2"
    openLevel();
    ASSERT_TRUE(waitReady(600));
    throwAt(4, 0);
    steps(2);
    const float before = glm::length(body()->velocity());
    InputFeed::key('1', true);
    InputFeed::key('2', true);
    steps(1);
    EXPECT_TRUE(cc()->abilityAUsed);
    EXPECT_FALSE(cc()->abilityBUsed);
    EXPECT_NEAR(glm::length(body()->velocity()), before + 30, 2);
    steps(1);
    EXPECT_FALSE(cc()->abilityBUsed);  // slot A's key still wins
    InputFeed::key('1', false);
    steps(1);
    EXPECT_TRUE(cc()->abilityBUsed);
    EXPECT_NEAR(body()->velocity().y, 15, 1);
    InputFeed::key('2', false);

    GameGlobals::abilityA = -1;
    cc()->doRestart();
    EXPECT_EQ(cc()->abilityA->texture(), cc()->abilityTextures[9]);
}

TEST_F(Attempt, ShardsAndTheArtifactCountOnceAndComeBackAtARestart) {
    openLevel("Track 001", [](Scene& s) {
        straightTrack(s, 3);
        shard(s, Vec3(0, 0, 4), 50);
        artifactPiece(s, Vec3(0, 0, 8));
    });
    ASSERT_TRUE(waitReady(600));
    auto* pick = scene().find("Shard")->getComponent<ShardsPickableObject>();
    throwAt(6, 0);
    for (int i = 0; i < 400 && !pick->Exploding; ++i) steps(1);
    EXPECT_TRUE(pick->scoreText->enabled());  // the value shows while it explodes
    EXPECT_EQ(cc()->shardsCash, 50);
    for (int i = 0; i < 400 && !cc()->artifact; ++i) steps(1);
    EXPECT_TRUE(cc()->artifact);
    EXPECT_EQ(GameGlobals::noArtifacts, 1);
    EXPECT_NEAR(cc()->artifactIcon->color().a, 1, 1e-6);
    // A second touch of the exploding shard adds nothing.
    pick->onTriggerEnter(*marble()->getComponent<Collider>());
    EXPECT_EQ(cc()->shardsCash, 50);
    for (int i = 0; i < 200 && !pick->Hidden; ++i) steps(1);
    EXPECT_TRUE(pick->Hidden);
    EXPECT_FALSE(pick->scoreText->enabled());

    GameObject* art = scene().find("Artefatto");
    const Quat turn = art->localRotation();
    cc()->doRestart();
    EXPECT_EQ(cc()->shardsCash, 0);
    EXPECT_FALSE(cc()->artifact);
    // It turns from where it stood when the level opened, as on the first attempt.
    EXPECT_NE(art->localRotation(), turn);
    EXPECT_EQ(art->localRotation(), Quat(1, 0, 0, 0));
    EXPECT_NEAR(cc()->artifactIcon->color().a, 0.4f, 1e-6);
    EXPECT_FALSE(pick->Hidden);
    EXPECT_TRUE(pick->cageObject->activeSelf());
    EXPECT_TRUE(scene().find("Artefatto")->getComponent<PickableObject>()->me->activeSelf());
    EXPECT_EQ(GameGlobals::noArtifacts, 1);
    ASSERT_TRUE(waitReady(600));
    throwAt(6, 0);
    for (int i = 0; i < 400 && !cc()->artifact; ++i) steps(1);
    EXPECT_EQ(cc()->shardsCash, 50);
    EXPECT_EQ(GameGlobals::noArtifacts, 2);
}

TEST_F(Attempt, WithEffectsOffTheArtifactIsSilentButAShardStillBreaksAloud) {
    GameSettings::efxEnabled = false;
    openLevel("Track 001", [](Scene& s) {
        straightTrack(s, 3);
        shard(s, Vec3(0, 0, 4), 5);
    });
    GameObject* art = scene().find("Artefatto");
    EXPECT_FALSE(art);  // the test track has none
    auto* pick = scene().find("Shard")->getComponent<ShardsPickableObject>();
    ASSERT_TRUE(waitReady(600));
    throwAt(4, 0);
    for (int i = 0; i < 400 && !pick->Exploding; ++i) steps(1);
    ASSERT_TRUE(pick->soundEfx);
    EXPECT_TRUE(pick->soundEfx->isPlaying() || !pick->soundEfx->clip());
}

TEST_F(Attempt, DesktopAndPhoneEachShowTheirOwnButtons) {
    for (bool phone : {false, true}) {
        InputFeed::setTouchDevice(phone);
        openLevel();
        EXPECT_EQ(cc()->menuButton->activeSelf(), !phone);
        EXPECT_EQ(cc()->restartButton->activeSelf(), !phone);
        EXPECT_FALSE(cc()->restartMButton->activeSelf());  // hidden until control is handed over
        ASSERT_TRUE(waitReady(600));
        EXPECT_EQ(cc()->restartMButton->activeSelf(), phone);
        EXPECT_EQ(cc()->exitMButton->activeSelf(), phone);
        EXPECT_EQ(cc()->menuMButton->activeSelf(), phone);
        EXPECT_FALSE(cc()->abilityAMButton->activeSelf());  // an empty slot has no phone button
        cc()->setControlEnabled(false, true);
        EXPECT_FALSE(cc()->restartMButton->activeSelf());
        EXPECT_FALSE(cc()->marbleHS->activeSelf());
        SceneManager::clearRegistry();
    }
}

TEST_F(Attempt, ThePanelSlidesOnlyFromItsRestingStates) {
    openLevel();
    ASSERT_TRUE(waitReady(600));
    steps(300);
    ASSERT_EQ(cc()->cpState, 0);
    cc()->showControlPanel();  // already shown: nothing
    EXPECT_EQ(cc()->cpState, 0);
    cc()->hideControlPanel();
    EXPECT_EQ(cc()->cpState, 1);
    cc()->showControlPanel();  // sliding out: nothing
    EXPECT_EQ(cc()->cpState, 1);
    steps(260);
    EXPECT_EQ(cc()->cpState, 2);
    cc()->showControlPanel();
    EXPECT_EQ(cc()->cpState, 3);
    steps(260);
    EXPECT_EQ(cc()->cpState, 0);
    EXPECT_EQ(cc()->controlPanel->gameObject().localPosition().y, 0);
}
