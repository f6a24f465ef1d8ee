// The switching tile's cycle, the jumping tile's throw and push, the delayed fall.
#include "ElementFixture.h"
#include "elements/Tiles.h"
#include "platform/assets/Material.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "progress/GameSettings.h"

using namespace elementtest;

namespace {

const std::string kOnOff = "TileOnOff (1),0,0,8,0,0,0,1,1,1,True,3,4,0,5,0.5,2\n";

struct Look {
    bool solid;
    std::shared_ptr<Material> material;
};

}  // namespace

class SwitchingTile : public ElementTest {
protected:
    TileOnOff* tile() { return first<TileOnOff>(); }
    std::shared_ptr<Material> shown() { return tile()->me->getComponent<MeshRenderer>()->sharedMaterial(); }
};

TEST_F(SwitchingTile, TheLevelTextSetsItsFieldsAndTheCycleRunsSolidWarningGoneSolid) {
    openText(track(1, kOnOff) + "End,0,0,12,0,0,0,1,1,1\n", false);
    TileOnOff* t = tile();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->gameObject().name(), "TileOnOff");
    EXPECT_TRUE(t->active);
    EXPECT_FLOAT_EQ(t->timeOn, 3);
    EXPECT_FLOAT_EQ(t->timeOff, 4);
    EXPECT_FLOAT_EQ(t->timeFlashing, 2);
    // The level start puts it in state 0: solid and lit.
    t->restart();
    steps(2);  // the restart takes its time from the first step; the start delay ends on the next
    const double t0 = now();
    EXPECT_EQ(t->state, 1);
    EXPECT_TRUE(t->solid());
    EXPECT_EQ(shown(), t->LitMaterial);

    const int toWarning = stepsUntil([&] { return t->state == 2; }, 400);
    EXPECT_NEAR(now() - t0, 3.0, 0.06) << toWarning;
    // The first toggle of the warning darkens the tile; the collider stays on throughout.
    stepsUntil([&] { return shown() != t->LitMaterial; }, 100);
    EXPECT_EQ(shown(), t->OnMaterial);
    EXPECT_FLOAT_EQ(t->spotLight->intensity(), 0);
    EXPECT_NEAR(now() - t0, 3.5, 0.1);
    stepsUntil([&] { return shown() == t->LitMaterial; }, 100);
    EXPECT_NEAR(now() - t0, 4.0, 0.1);
    EXPECT_TRUE(t->tickSound->isPlaying());
    EXPECT_FLOAT_EQ(t->spotLight->intensity(), t->lightIntensity);
    EXPECT_TRUE(t->solid());

    stepsUntil([&] { return t->state == 3; }, 200);
    EXPECT_NEAR(now() - t0, 5.0, 0.1);
    EXPECT_FALSE(t->solid());
    EXPECT_EQ(shown(), t->OffMaterial);
    EXPECT_TRUE(t->deactivateSound->isPlaying());

    stepsUntil([&] { return t->solid(); }, 400);
    EXPECT_NEAR(now() - t0, 9.0, 0.12);
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(shown(), t->LitMaterial);
    EXPECT_TRUE(t->activateSound->isPlaying());
}

TEST_F(SwitchingTile, AMarbleOnItFallsThroughWhileItIsGone) {
    openText(track(1, kOnOff) + "End,0,0,12,0,0,0,1,1,1\n");
    TileOnOff* t = tile();
    placeMarble(Vec3(0, 0.5f, 8));
    stepsUntil([&] { return t->state == 3; }, 600);
    steps(25);
    EXPECT_LT(marble()->position().y, -0.5f);
}

TEST_F(SwitchingTile, WithEffectsOffOnlyTheWarningTickSounds) {
    GameSettings::efxEnabled = false;
    openText(track(1, kOnOff) + "End,0,0,12,0,0,0,1,1,1\n", false);
    TileOnOff* t = tile();
    bool ticked = false, switched = false;
    for (int i = 0; i < 600; ++i) {
        steps(1);
        ticked = ticked || t->tickSound->isPlaying();
        switched = switched || t->activateSound->isPlaying() || t->deactivateSound->isPlaying();
    }
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(switched);
    GameSettings::efxEnabled = true;
}

TEST_F(SwitchingTile, InactiveItKeepsItsLookAndARestartMakesItSolidAndLit) {
    openText(track(1, "TileOnOff,0,0,8,0,0,0,1,1,1,False,3,4,0,5,0.5,2\n"), false);
    TileOnOff* t = tile();
    steps(400);
    EXPECT_EQ(t->state, 0);
    EXPECT_TRUE(t->solid());
    t->active = true;
    stepsUntil([&] { return t->state == 3; }, 600);
    ASSERT_FALSE(t->solid());
    cc()->performRestart();
    EXPECT_EQ(t->state, 0);
    EXPECT_EQ(shown(), t->LitMaterial);
    steps(1);
    EXPECT_TRUE(t->solid());
}

// ---- jumping tiles -----------------------------------------------------------

class Jumping : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        openText(track(1, "JumpingTile,0,0,8,0,0,0,1,1,1," + mode_ + ",10\nTile0W,0,0,12,0,0,0,1,1,1\n"));
    }
    JumpingTile* jumper() { return first<JumpingTile>(); }
    // Drops the marble onto the jumper's trigger from just above it, moving at `v`.
    void enterWith(Vec3 v) {
        placeMarble(Vec3(0, 1.52f, 8));
        body()->setUseGravity(false);
        body()->setVelocity(v);
        steps(3);
        body()->setUseGravity(true);
    }
    std::string mode_ = "False";
};

TEST_F(Jumping, ASlowMarbleIsNotThrownAFastOneLeavesAlongThePiecesUp) {
    enterWith(Vec3(0, -0.5f, 0));
    EXPECT_NEAR(body()->velocity().y, -0.5f, 0.05f);
    placeMarble(Vec3(0, 3, 0));
    steps(2);
    enterWith(Vec3(1.6f, -1.2f, 0));  // 2 units/s, sideways and down
    const Vec3 v = body()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.z, 0, 1e-3);
    EXPECT_NEAR(v.y, 10, 0.3);
    EXPECT_TRUE(jumper()->audio->isPlaying());
}

class JumpingVariable : public Jumping {
protected:
    void SetUp() override {
        mode_ = "True";
        Jumping::SetUp();
    }
};

TEST_F(JumpingVariable, ThePushIsTheEntrySpeedTimesIntensityTimesAHundredEveryStepInside) {
    // Rolling in along the track.
    placeMarble(Vec3(0, 0.5f, 4.2f));
    body()->setVelocity(Vec3(0, 0, 4));
    ASSERT_GT(stepsUntil([&] { return glm::length(jumper()->forceApplied) > 0; }, 50), 0);
    const Vec3 f = jumper()->forceApplied;
    const Vec3 v = body()->velocity();  // as it entered: the variable mode leaves it
    EXPECT_NEAR(f.x, 0, 1e-3);
    EXPECT_NEAR(f.z, 0, 1e-3);
    EXPECT_NEAR(f.y, glm::length(v) * 10 * 100, 1);
    // A push, not a set velocity: each step inside adds f / m x 0.02 s upwards.
    steps(2);
    EXPECT_GT(body()->velocity().y - v.y, f.y / body()->mass() * 0.02f - 1.0f);
    EXPECT_NEAR(body()->velocity().z, v.z, 0.3f);
}

// ---- delayed fall ------------------------------------------------------------

class Falling : public ElementTest {};

TEST_F(Falling, ItHangsThenFallsTumblingAndComesBackToItsStartBelowRestartY) {
    openText(track(1, ""), false);
    GameObject* rock = scene().createObject("Rock");
    rock->setPosition(Vec3(30, 5, 0));
    auto* rb = rock->addComponent<RigidBody>();
    rock->addComponent<SphereCollider>()->setRadius(0.5f);
    auto* fall = rock->addComponent<DelayedFall>();
    fall->delay = 1;
    fall->gAttenuation = 0.5f;
    fall->startPos = Vec3(30, 5, 0);
    steps(2);
    EXPECT_TRUE(rb->isKinematic());
    steps(40);
    EXPECT_NEAR(rock->position().y, 5, 1e-4);  // hanging
    EXPECT_GT(glm::length(rb->angularVelocity()), 0.1f);
    stepsUntil([&] { return fall->fallStarted; }, 20);
    EXPECT_NEAR(now() - fall->startTime, 1.0, 0.03);
    // Half of gravity cancelled: about 4.9 units/s after a second of falling.
    steps(50);
    EXPECT_NEAR(rb->velocity().y, -4.9f, 0.3f);
    // Below -50 it is back at the start, hanging, and falls again after a new delay.
    const int back = stepsUntil([&] { return !fall->fallStarted; }, 1000);
    ASSERT_GT(back, 0);
    EXPECT_NEAR(glm::distance(rock->position(), fall->startPos), 0, 1e-3);
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_TRUE(stepsUntil([&] { return fall->fallStarted; }, 60) > 0);
}
