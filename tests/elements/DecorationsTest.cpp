// The decorative rules: wrapping, swinging about the start, star textures, blinking.
#include "ElementFixture.h"
#include "elements/Decorations.h"
#include "elements/Movers.h"
#include "platform/assets/Texture.h"
#include "platform/render/Light.h"
#include "platform/ui/Image.h"

using namespace elementtest;

class Decorations : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        // The rules tested here do not need a playable marble, so the fixture does not wait for
        // control.
        openText(track(1, ""), false);
    }
    GameObject* object(const char* name) { return scene().createObject(name); }
};

TEST_F(Decorations, HSRotatorWrapsFrom360ToMinusOne) {
    auto* r = object("HS")->addComponent<HSRotator>();
    r->alpha = 359;
    r->alphaStep = 1;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        steps(1);
        seen.push_back(r->alpha);
    }
    // The value 360 is still shown for one step; only the next step wraps, and to -1, not 0. With
    // a step of 1 a full cycle therefore has 362 values, -1 to 360.
    EXPECT_EQ(seen, (std::vector<float>{360, -1, 0, 1}));
}

TEST_F(Decorations, AFlagSwingsAboutItsStartAnObjectOscillatorAddsUp) {
    GameObject* f = object("Flag");
    f->setLocalEulerAngles(Vec3(0, 40, 0));
    auto* flag = f->addComponent<FlagOscillator>();
    auto* osc = object("Osc")->addComponent<ObjectOscillator>();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 700; ++i) {
        steps(1);
        // The bounds start far outside the range, so the first step sets both. The flag starts at
        // a yaw of 40 and must reach 2 degrees to either side of it within the 700 steps.
        lo = std::min(lo, flag->rot.y);
        hi = std::max(hi, flag->rot.y);
    }
    EXPECT_NEAR(lo, 38, 0.05f);
    EXPECT_NEAR(hi, 42, 0.05f);
    EXPECT_GT(std::fabs(osc->rot.y), 5);  // far beyond its amplitude: the steps add up
}

TEST_F(Decorations, StarIndicatorShowsTheFirstTextureForZeroAndOneAndClampsHigh) {
    GameObject* o = object("Stars");
    auto* image = o->addComponent<Image>();
    auto* stars = o->addComponent<StarIndicator>();
    for (int i = 0; i < 5; ++i) stars->myTextures.push_back(std::make_shared<Texture>(2, 2, 4, "star"));
    struct Case {
        int val, texture, value;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {5, 4, 5}, {9, 4, 5}};
    // The value is first clamped to 1 through the number of textures, and the texture index is one
    // less: 9 becomes 5 and shows texture 4, 0 becomes 1 and shows texture 0.
    for (const Case& c : cases) {
        stars->setValue(c.val);
        // The textures are made alike, so only comparing the pointers tells which one is shown.
        EXPECT_EQ(image->texture(), stars->myTextures[size_t(c.texture)]) << c.val;
        EXPECT_EQ(stars->value, c.value) << c.val;
    }
}

TEST_F(Decorations, AFlashingLightStartsDarkLightsAfterItsOffTimeAndTurns) {
    GameObject* o = object("Beacon");
    auto* light = o->addComponent<Light>();
    light->setIntensity(3);
    auto* f = o->addComponent<FlashingLight>();
    f->timeOn = 0.2f;
    f->timeOff = 1;
    f->intensity = 2;
    // The first step has to run before `startTime` is read. It also replaces the light's own
    // intensity of 3 with darkness.
    steps(1);
    const double t0 = f->startTime;
    EXPECT_FLOAT_EQ(light->intensity(), 0);
    EXPECT_LE(f->rotation.y, -0.15f);
    EXPECT_GE(f->rotation.y, -0.25f);
    stepsUntil([&] { return f->isLit; }, 100);
    // A step is 0.02 s, so the tolerance is one and a half steps. A light that stayed dark would
    // end the wait after 100 steps, 2 s, and fail here.
    EXPECT_NEAR(now() - t0, 1.0, 0.03);
    // Lit, the light takes the component's intensity, not the 3 it was created with.
    EXPECT_FLOAT_EQ(light->intensity(), 2);
    const double lit = now();
    stepsUntil([&] { return !f->isLit; }, 100);
    EXPECT_NEAR(now() - lit, 0.2, 0.03);
    EXPECT_GT(std::fabs(o->localEulerAngles().y), 1);
}

TEST_F(Decorations, FollowersPulsesAndDelayedHiding) {
    GameObject* lead = object("Lead");
    lead->setPosition(Vec3(5, 6, 7));
    auto* follower = object("Follower")->addComponent<FollowParentPosition>();
    follower->parent = lead;
    auto* pulse = object("Pulse")->addComponent<PulsatingLight>();
    // The light is added after the pulse component but before the first step.
    pulse->gameObject().addComponent<Light>();
    GameObject* panel = object("Panel");
    auto* later = object("Later")->addComponent<DelayedDeactivation>();
    later->me = panel;
    steps(1);
    EXPECT_EQ(follower->gameObject().position(), lead->position());
    later->delayedDeactivate(0.5f);
    // Half a second is 25 steps: after 24 the panel must still be there, and after 27 it must be
    // gone.
    steps(24);
    EXPECT_TRUE(panel->activeSelf());
    steps(3);
    EXPECT_FALSE(panel->activeSelf());
    // Showing the panel again takes effect at once, without a step.
    later->reactivate();
    EXPECT_TRUE(panel->activeSelf());
    // The pulse has been running since the first step, so 185 steps have passed at the check
    // below. Changing any of the waits above moves its phase.
    steps(157);
    EXPECT_NEAR(pulse->myLight->intensity(), 1.5f, 0.03f);  // sin peaks after pi/2 of phase
}
