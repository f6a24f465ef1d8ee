// The abilities in play, on the real level template and physics: the boost
// amounts, the stop, the second chance's place and hover, the freeze of the
// timer, and what a slot shows once spent.
#include "PlayFixture.h"
#include "frontend/GUIButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/AbilityCollection.h"

using namespace playtest;

// Runs a level through cc() and checks what a spent or refused ability does to the marble, the
// timer and its slot. The tests fill the global slots before opening or restarting the level,
// bring the marble to rest or into a roll, fire the ability and read the state back. Immediate
// effects are read with no step in between, delayed ones after counted steps of 0.02 s. SetUp
// empties both slots because they are globals that would otherwise carry over from one test to the
// next.
class Abilities : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        GameGlobals::abilityA = -1;
        GameGlobals::abilityB = -1;
    }
    // Ready, then a short roll along the track; a few steps into it.
    void rolling() {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(waitReady(2000));
        throwAt(4, 0);
        steps(3);
        ASSERT_TRUE(cc()->isMoving());
    }
    GUIButton* slotButton(GameObject* o) { return o ? o->getComponent<GUIButton>() : nullptr; }
};

TEST_F(Abilities, EachBoostAddsItsAmountAlongTheMotion) {
    struct Case {
        int ability;
        float amount;
    };
    for (const Case& c : {Case{AbilityCollection::Boost1, 30}, Case{AbilityCollection::Boost2, 50},
                          Case{AbilityCollection::Boost3, 80}}) {
        GameGlobals::abilityA = c.ability;
        // The loop opens the level three times within one test, so the scenes registered by the
        // previous pass are cleared first.
        SceneManager::clearRegistry();
        openLevel();
        rolling();
        const Vec3 v = body()->velocity();
        // No step runs between the two velocity reads, so gravity and friction cannot blur the
        // sum: a roll at speed 4 must come out at 34, 54 or 84.
        cc()->useAbilityA();
        const Vec3 w = body()->velocity();
        EXPECT_NEAR(glm::length(w), glm::length(v) + c.amount, 1e-3) << c.ability;
        EXPECT_NEAR(glm::dot(glm::normalize(w), glm::normalize(v)), 1, 1e-5) << "same direction";
        EXPECT_TRUE(cc()->abilityAUsed);
        EXPECT_FALSE(slotButton(cc()->abilityAButton)->active);
        EXPECT_FALSE(cc()->abilityAMButton->activeSelf());
        // Once per attempt.
        cc()->useAbilityA();
        EXPECT_NEAR(glm::length(body()->velocity()), glm::length(w), 1e-3);
    }
}

TEST_F(Abilities, ABoostWhileFlyingUpGoesUpToo) {
    GameGlobals::abilityB = AbilityCollection::Boost1;
    openLevel();
    rolling();
    body()->setVelocity(Vec3(1, 10, 0));
    cc()->useAbilityB();
    const Vec3 w = body()->velocity();
    // The boost follows the whole velocity, not just its level part: (1, 10, 0) has length 10.05,
    // so about (2.99, 29.85, 0) is added.
    const Vec3 want = Vec3(1, 10, 0) + glm::normalize(Vec3(1, 10, 0)) * 30.0f;
    EXPECT_NEAR(glm::length(w - want), 0, 1e-3);
    EXPECT_TRUE(cc()->abilityBUsed);
}

TEST_F(Abilities, HandAbilitiesWaitWhileTheMarbleRests) {
    GameGlobals::abilityA = AbilityCollection::Boost3;
    GameGlobals::abilityB = AbilityCollection::Stop;
    openLevel();
    ASSERT_TRUE(waitReady(2000));
    cc()->useAbilityA();
    cc()->useAbilityB();
    EXPECT_FALSE(cc()->abilityAUsed);
    EXPECT_FALSE(cc()->abilityBUsed);
    // Either ability would show here, as Boost3 adds 80 to the speed and Stop sets 15 upward.
    EXPECT_LT(glm::length(body()->velocity()), 0.1f);
    EXPECT_TRUE(slotButton(cc()->abilityAButton)->active);
    // Views, the second chance and the freeze are never fired by hand.
    for (int a : {AbilityCollection::ViewPower, AbilityCollection::SimulatePath,
                  AbilityCollection::SecondChance, AbilityCollection::Freeze}) {
        GameGlobals::abilityA = a;
        cc()->doRestart();
        rolling();
        // The marble is moving now, so the refusal comes from the kind of ability and not from the
        // resting rule checked above.
        cc()->useAbilityA();
        EXPECT_FALSE(cc()->abilityAUsed) << a;
        EXPECT_FALSE(slotButton(cc()->abilityAButton)->active) << "no button for " << a;
    }
}

TEST_F(Abilities, StopEndsTheRollAndHopsTheMarbleUp) {
    GameGlobals::abilityA = AbilityCollection::Stop;
    openLevel();
    rolling();
    cc()->useAbilityA();
    EXPECT_EQ(body()->velocity(), Vec3(0, 15, 0));
    EXPECT_TRUE(cc()->abilityAUsed);
    const Vec3 at = marble()->position();
    // Up and back down near the spot below (the spin it keeps rolls it a little).
    ASSERT_TRUE(waitReady(1000));
    EXPECT_NEAR(marble()->position().x, at.x, 0.5f);
    EXPECT_NEAR(marble()->position().z, at.z, 0.5f);
    // A restart gives the slot back.
    cc()->doRestart();
    EXPECT_FALSE(cc()->abilityAUsed);
    EXPECT_TRUE(slotButton(cc()->abilityAButton)->active);
}

TEST_F(Abilities, TheSecondChancePutsTheMarbleThreeUnitsAboveItsLastRestAndHoversIt) {
    GameGlobals::abilityB = AbilityCollection::SecondChance;
    openLevel();
    ASSERT_TRUE(waitReady(2000));
    cc()->lastPosition = Vec3(0, 0.5f, 8);
    cc()->movesCount = 2;
    // The last throw took 5 - 3 = 2 seconds, so the timer's start must move 2 seconds later to
    // take them off the count.
    cc()->currentTime = 5;
    cc()->lastTime = 3;
    const double deltaBefore = cc()->startDeltaTime;
    ASSERT_TRUE(cc()->abilitySecondChanceAvailable());
    cc()->useSecondChance();
    EXPECT_EQ(marble()->position(), Vec3(0, 3.5f, 8));
    EXPECT_EQ(body()->velocity(), Vec3(0, 5, 0));
    EXPECT_FALSE(body()->useGravity());
    EXPECT_TRUE(cc()->marbleFloating);
    EXPECT_EQ(cc()->movesCount, 1);
    EXPECT_NEAR(cc()->startDeltaTime - deltaBefore, 2.0, 1e-6);  // the fatal throw's time given back
    EXPECT_TRUE(cc()->abilityBUsed);
    EXPECT_FALSE(cc()->abilitySecondChanceAvailable());
    steps(15);  // 0.3 s: still hovering
    EXPECT_FALSE(body()->useGravity());
    steps(10);  // past 0.4 s
    EXPECT_TRUE(body()->useGravity());
    EXPECT_FALSE(cc()->marbleFloating);
}

TEST_F(Abilities, WithSecondChanceInBothSlotsASpentSlotAHidesSlotB) {
    GameGlobals::abilityA = GameGlobals::abilityB = AbilityCollection::SecondChance;
    openLevel();
    ASSERT_TRUE(waitReady(2000));
    cc()->movesCount = 3;
    cc()->useSecondChance();
    EXPECT_TRUE(cc()->abilityAUsed);
    EXPECT_FALSE(cc()->abilityBUsed);
    // Using the chance took a move off the count. Setting it back to 3 makes the spent slot A the
    // reason for the refusal, not the number of moves.
    cc()->movesCount = 3;
    EXPECT_FALSE(cc()->abilitySecondChanceAvailable());
}

TEST_F(Abilities, FreezeStopsTheTimerFromTheFirstRestUntilTheSecondThrow) {
    GameGlobals::abilityA = AbilityCollection::Freeze;
    openLevel();
    ASSERT_TRUE(waitReady(2000));
    throwAt(3, 0);
    steps(5);
    ASSERT_TRUE(cc()->timerRunning);
    ASSERT_TRUE(waitReady(2000));
    steps(2);
    EXPECT_FALSE(cc()->timerRunning);
    EXPECT_TRUE(cc()->abilityAUsed);
    const float frozen = cc()->currentTime;
    EXPECT_GT(frozen, 0);
    EXPECT_EQ(cc()->timerText->color(), Color::white());
    steps(100);  // two seconds of aiming do not count
    EXPECT_FLOAT_EQ(cc()->currentTime, frozen);
    throwAt(3, 0);
    steps(1);
    EXPECT_TRUE(cc()->timerRunning);
    // The timer resumes from the frozen value, so the two seconds of aiming must not appear; the
    // 50 steps that follow add one second.
    EXPECT_NEAR(cc()->currentTime, frozen, 0.05f);
    steps(50);
    EXPECT_NEAR(cc()->currentTime, frozen + 1.0f, 0.1f);
}
