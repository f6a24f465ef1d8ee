// Keyframe clips played by the Animator on real scene objects, headless.
#include <cmath>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/render/Animation.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace {

// Adds nothing to SceneTest but a suite name of its own. The clip and curve cases written with
// plain TEST run without an engine.
class AnimationTest : public SceneTest {};

// Builds a lone position track, so that sampling can be checked without a clip around it. The
// callers list its keys in time order.
AnimationClip::Track track(std::vector<Keyframe<Vec4>> keys) {
    return {AnimationClip::Channel::Position, "", "", std::move(keys)};
}

::testing::AssertionResult near3(Vec3 got, Vec3 want, float tol = 1e-4f) {
    // The tolerance bounds the length of the difference, so errors on several axes add up: 1e-4 on
    // each of two axes is about 1.4e-4 and fails the default. A NaN makes the comparison false and
    // so ends in the failure below.
    if (glm::length(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

}  // namespace

TEST(AnimationClip, KeysInterpolateByTheirEase) {
    struct Case {
        Ease ease;
        double t;
        float want;
    };
    // From 0 to 10 over 2 s; the ease is on the first key.
    const Case cases[] = {
        {Ease::Linear, 0.5, 2.5f}, {Ease::Linear, 1.0, 5.0f},   {Ease::In, 1.0, 2.5f},
        {Ease::Out, 1.0, 7.5f},    {Ease::InOut, 0.5, 1.5625f}, {Ease::InOut, 1.0, 5.0f},
        {Ease::Step, 1.9, 0.0f},   {Ease::Linear, -1, 0.0f},    {Ease::Step, 2.0, 10.0f},
        {Ease::Linear, 5, 10.0f},
    };
    for (const Case& c : cases) {
        // With u = t / 2 the wanted values follow from 10 times the eased u: In is u * u (0.25 at
        // 1 s), Out is 1 - (1 - u) * (1 - u) (0.75 at 1 s), and InOut is 3u² - 2u³, which at u =
        // 0.25 is 0.15625. Step holds the first key until the second key's own time, and times
        // outside the keys hold the nearest one.
        const auto tr = track({{0, Vec4(0), c.ease}, {2, Vec4(10, 0, 0, 0)}});
        EXPECT_NEAR(AnimationClip::sample(tr, c.t).x, c.want, 1e-5)
            << static_cast<int>(c.ease) << " at " << c.t;
    }
    // Three keys: each segment has its own ease; keys given out of order are sorted.
    AnimationClip clip;
    // Once sorted, the linear segment runs from 0 to 2 over the first second, giving 1 at 0.5 s.
    // The Step on the middle key then holds 2 until the last key, so 1.5 s still reads 2.
    clip.position({{2, Vec3(0, 4, 0)}, {0, Vec3(0), Ease::Linear}, {1, Vec3(0, 2, 0), Ease::Step}});
    // The length is the latest key time, although that key comes first in the list.
    EXPECT_EQ(clip.length(), 2.0);
    EXPECT_NEAR(AnimationClip::sample(clip.tracks()[0], 0.5).y, 1.0f, 1e-6);
    EXPECT_NEAR(AnimationClip::sample(clip.tracks()[0], 1.5).y, 2.0f, 1e-6);
}

TEST(AnimationClip, WrapModesMapPlayTimeIntoTheClip) {
    struct Case {
        AnimationClip::Wrap wrap;
        double t, want;
    };
    const Case cases[] = {
        {AnimationClip::Wrap::Once, 0.5, 0.5},     {AnimationClip::Wrap::Once, 3.5, 2.0},
        {AnimationClip::Wrap::Loop, 2.5, 0.5},     {AnimationClip::Wrap::Loop, 4.0, 0.0},
        {AnimationClip::Wrap::PingPong, 1.5, 1.5}, {AnimationClip::Wrap::PingPong, 2.5, 1.5},
        {AnimationClip::Wrap::PingPong, 4.5, 0.5}, {AnimationClip::Wrap::Loop, -0.5, 1.5},
    };
    for (const Case& c : cases) {
        AnimationClip clip;
        clip.wrap = c.wrap;
        // The track is here for its last key, which makes the clip 2 s long; its values play no
        // part.
        clip.alpha({{0, 0}, {2, 1}});
        // PingPong has a period of twice the length: 2.5 comes back as 4 - 2.5 = 1.5, and 4.5 is
        // 0.5 into the second round. Loop maps an exact multiple to 0, not to the end, and needs a
        // remainder that stays positive: -0.5 becomes 1.5, where std::fmod alone would leave -0.5.
        EXPECT_NEAR(clip.wrapTime(c.t), c.want, 1e-9) << static_cast<int>(c.wrap) << " at " << c.t;
    }
}

TEST_F(AnimationTest, AClipMovesTurnsAndScalesAChildInPhysicsSteps) {
    auto clip = std::make_shared<AnimationClip>();
    // Target paths start below the object that carries the Animator, so "Robot" is not part of
    // them.
    clip->position({{0, Vec3(0)}, {1, Vec3(0, 2, 0)}}, "Arm/Hand");
    clip->rotation({{0, Vec3(0)}, {1, Vec3(0, 270, 0)}}, "Arm");  // more than half a turn
    clip->scale({{0, Vec3(1)}, {1, Vec3(2, 1, 1)}}, "Arm");
    Animator* anim = nullptr;
    GameObject *arm = nullptr, *hand = nullptr;
    int finished = 0;
    open("Robot", [&](Scene& s) {
        GameObject* robot = s.createObject("Robot");
        arm = robot->addChild("Arm");
        hand = arm->addChild("Hand");
        anim = robot->addComponent<Animator>(clip);
        anim->onFinished = [&] { ++finished; };
        anim->play();
    });
    Engine::runStepFrames(25);  // 0.5 s
    EXPECT_TRUE(near3(hand->localPosition(), Vec3(0, 1, 0)));
    // Half of 270 is 135 only when the angles themselves are interpolated. The shortest arc
    // between the two rotations goes 90 degrees the other way and would give -45 here.
    EXPECT_TRUE(near3(arm->localEulerAngles(), Vec3(0, 135, 0), 1e-3f));
    EXPECT_TRUE(near3(arm->localScale(), Vec3(1.5f, 1, 1)));
    EXPECT_TRUE(anim->isPlaying());
    // Together with the first 25 steps this is 1.3 s of a 1 s clip, at 0.02 s a step.
    Engine::runStepFrames(40);  // past the end: held at the last keys, finished once
    EXPECT_TRUE(near3(hand->localPosition(), Vec3(0, 2, 0)));
    // A direction is compared instead of angles, because 270 and -90 about y are the same rotation
    // and either could be read back.
    const Vec3 fwd = arm->localRotation() * Vec3(0, 0, 1);  // 270 about y: forward points to -x
    EXPECT_TRUE(near3(fwd, Vec3(-1, 0, 0), 1e-4f));
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(finished, 1);

    // Played backwards it returns to the first keys.
    anim->setSpeed(-1);
    anim->play();
    // 60 steps are 1.2 s, enough for the whole way back. The second finish is counted on top of
    // the first.
    Engine::runStepFrames(60);
    EXPECT_TRUE(near3(hand->localPosition(), Vec3(0)));
    EXPECT_EQ(finished, 2);
    // SetUp empties the log, so a count of zero covers this test alone. It also shows that both
    // target paths were found, since a missing target logs a warning.
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
}

TEST_F(AnimationTest, AnAdditiveClipMovesFromWhereThePieceWasPlaced) {
    auto slide = std::make_shared<AnimationClip>();
    slide->position({{0, Vec3(0)}, {0.5, Vec3(0, 3, 0), Ease::InOut}});
    slide->rotation({{0, Vec3(0)}, {0.5, Vec3(0, 0, 90)}});
    slide->additive = true;
    slide->wrap = AnimationClip::Wrap::PingPong;
    std::vector<GameObject*> doors;
    open("Doors", [&](Scene& s) {
        for (int i = 0; i < 2; ++i) {
            GameObject* d = s.createObject("Door" + std::to_string(i));
            d->setLocalPosition(Vec3(10.0f * i, 1, 0));
            d->setLocalEulerAngles(Vec3(0, 90, 0));
            // Both doors share one clip object, so the play time and the starting pose must be
            // kept by each Animator and not by the clip. Nothing calls play() here: playback
            // begins with the component's start.
            d->addComponent<Animator>(slide)->playOnStart = true;
            doors.push_back(d);
        }
    });
    Engine::runStepFrames(25);  // at the top of the ping-pong
    for (int i = 0; i < 2; ++i) {
        // The clip's 3 is added to the placed height of 1, and x stays at 0 or 10. Were the keys
        // taken as absolute positions, both doors would end up at x = 0.
        EXPECT_TRUE(near3(doors[i]->localPosition(), Vec3(10.0f * i, 4, 0), 1e-4f));
        // Turned about its own forward axis after its placement: its right now points up.
        EXPECT_TRUE(near3(doors[i]->right(), Vec3(0, 1, 0), 1e-4f));
    }
    // At 1 s the ping-pong time is 2 * 0.5 - 1 = 0, so the offset is zero and the door stands
    // where it was placed.
    Engine::runStepFrames(25);  // and back down
    EXPECT_TRUE(near3(doors[1]->localPosition(), Vec3(10, 1, 0), 1e-4f));
    EXPECT_TRUE(doors[1]->getComponent<Animator>()->isPlaying());
}

TEST_F(AnimationTest, LookTracksTintOnlyTheirOwnPieceAndInterfaceGraphics) {
    auto shared = Material::create("Teleport", Color(1, 1, 1, 1), Material::Blend::Transparent);
    auto fade = std::make_shared<AnimationClip>();
    fade->color({{0, Color(1, 1, 1, 1)}, {1, Color(0, 0, 1, 1)}});
    fade->alpha({{0, 1}, {1, 0}});
    fade->emission({{0, Color::black()}, {1, Color(0, 0, 2, 1)}});
    fade->materialFloat("_Glow", {{0, 0}, {1, 4}});
    auto flash = std::make_shared<AnimationClip>();
    flash->alpha({{0, 0}, {0.2, 1}});
    flash->wrap = AnimationClip::Wrap::Loop;

    MeshRenderer *pad = nullptr, *other = nullptr;
    Image* banner = nullptr;
    open("Pads", [&](Scene& s) {
        GameObject* p = s.createObject("Pad");
        pad = p->addComponent<MeshRenderer>(Primitives::box(), shared);
        auto* a = p->addComponent<Animator>(fade);
        // In Frame mode the clip must advance by frame time alone. If the 25 physics steps moved
        // it too, it would reach 1 s and every value checked below would be at its last key.
        a->setUpdateMode(Animator::UpdateMode::Frame);
        a->play();
        other = s.createObject("OtherPad")->addComponent<MeshRenderer>(Primitives::box(), shared);
        GameObject* canvas = s.createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* b = canvas->addChild("Banner");
        banner = b->addComponent<Image>();
        b->addComponent<Animator>(flash)->play();
    });
    Engine::runFrames(5, 0.1);  // 0.5 s of frames, with 25 physics steps among them
    // Looked up after the frames have run, because by then the animator has given the pad a
    // material of its own; a reference taken earlier would be to the shared one.
    const Material& m = *pad->sharedMaterial();
    EXPECT_NE(&m, shared.get());  // its own copy
    EXPECT_NEAR(m.color().r, 0.5f, 1e-4);
    // The colour track has alpha 1 in both keys, so 0.5 can only come from the alpha track, which
    // must not be overwritten by the colour.
    EXPECT_NEAR(m.color().a, 0.5f, 1e-4);
    EXPECT_NEAR(m.emission().b, 1.0f, 1e-4);
    EXPECT_NEAR(m.getFloat("_Glow"), 2.0f, 1e-4);
    EXPECT_EQ(other->sharedMaterial(), shared);
    EXPECT_EQ(shared->color(), Color(1, 1, 1, 1));
    // 0.5 s is two full loops and 0.1 s more, half of the way from 0 to 1.
    EXPECT_NEAR(banner->color().a, 0.5f, 1e-4);  // 0.5 s of a 0.2 s loop
}

TEST_F(AnimationTest, ATargetDestroyedMidClipIsSkipped) {
    auto clip = std::make_shared<AnimationClip>();
    clip->position({{0, Vec3(0)}, {1, Vec3(1, 0, 0)}}, "Left");
    clip->position({{0, Vec3(0)}, {1, Vec3(-1, 0, 0)}}, "Right");
    clip->wrap = AnimationClip::Wrap::Loop;
    Scene& s = open("Door", [&](Scene& sc) {
        GameObject* door = sc.createObject("Door");
        door->addChild("Left");
        door->addChild("Right");
        door->addComponent<Animator>(clip)->play();
    });
    Engine::runStepFrames(10);
    // Fetched before the other half is destroyed, and used after it to show that the remaining
    // track plays on.
    GameObject* right = s.find("Right");
    s.destroy(s.find("Left"));
    Engine::runStepFrames(10);  // 0.4 s in
    // New children can take the memory that Left had and make the child list grow, so a target
    // remembered by a stale address or by its index could move the wrong object.
    for (int i = 0; i < 20; ++i) s.find("Door")->addChild("Filler" + std::to_string(i));
    Engine::runStepFrames(10);
    // 30 steps are 0.6 s of the 1 s clip, so the destruction neither stopped nor restarted it.
    EXPECT_NEAR(right->localPosition().x, -0.6f, 1e-4);
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
}

TEST_F(AnimationTest, AMissingTargetIsReportedOnce) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Wave";
    // "Body" exists and its child does not, so the path fails at its second part.
    clip->scale({{0, Vec3(1)}, {1, Vec3(2)}}, "Body/NoSuchArm");
    open("Robot", [&](Scene& s) {
        GameObject* robot = s.createObject("Robot");
        robot->addChild("Body");
        robot->addComponent<Animator>(clip)->play();
    });
    Engine::runStepFrames(10);
    // Ten steps and a single warning: the animator must remember the failed lookup instead of
    // reporting it at each step.
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 1u);
}

TEST(AnimationCurve, EvaluatesThroughItsKeysWithTheirSlopes) {
    // A fade from black: alpha 1 to 0 over 5 s, through 0.5 at 2.5 s with slope -0.8.
    const AnimationCurve fade({{5, 0}, {0, 1}, {2.5, 0.5f, -0.8f, -0.8f}});
    struct Case {
        double t;
        float want;
    };
    // The values between the keys show cubic Hermite segments with flat outer ends. At 1.25 s the
    // average 0.75 gains 2.5 / 8 * 0.8 = 0.25 from the slope, giving 1.0; at 3.75 s the average
    // 0.25 loses the same and gives 0. Straight lines would give 0.75 and 0.25.
    const Case cases[] = {{-1, 1}, {0, 1}, {1.25, 1.0f}, {2.5, 0.5f}, {3.75, 0.0f}, {5, 0}, {9, 0}};
    for (const Case& c : cases) EXPECT_NEAR(fade.evaluate(c.t), c.want, 1e-5) << "at " << c.t;
    const double h = 1e-3;
    // A central difference across the middle key: both neighbouring segments must meet it with
    // slope -0.8.
    EXPECT_NEAR((fade.evaluate(2.5 + h) - fade.evaluate(2.5 - h)) / (2 * h), -0.8, 1e-3);
    EXPECT_EQ(fade.length(), 5.0);

    // The arguments are start time, start value, end time and end value, so the slope is 5 per
    // second and 1.5 s gives 10 + 2.5.
    const AnimationCurve line = AnimationCurve::linear(1, 10, 3, 20);
    EXPECT_NEAR(line.evaluate(1.5), 12.5f, 1e-5);
    EXPECT_NEAR(line.evaluate(2.9), 19.5f, 1e-4);
    EXPECT_EQ(AnimationCurve().evaluate(1), 0.0f);
}

TEST_F(AnimationTest, NamedClipsPlayInTurnFromThePiecesOwnPose) {
    auto opening = std::make_shared<AnimationClip>();
    opening->name = "Open";
    opening->rotation({{0, Vec3(0)}, {1, Vec3(0, 90, 0)}}, "Leaf");
    opening->additive = true;
    auto closing = std::make_shared<AnimationClip>();
    closing->name = "Close";
    closing->rotation({{0, Vec3(0, 90, 0)}, {1, Vec3(0)}}, "Leaf");
    closing->additive = true;
    auto walk = std::make_shared<AnimationClip>();
    walk->name = "anim_Walk_Loop";
    walk->position({{0, Vec3(0)}, {1, Vec3(0, 0, 1)}});
    walk->wrap = AnimationClip::Wrap::Loop;

    Animator *door = nullptr, *robot = nullptr;
    GameObject* leaf = nullptr;
    open("Doors", [&](Scene& s) {
        GameObject* d = s.createObject("Door");
        // The parent's turn is there to show that the leaf is animated in local space: it must not
        // appear in any rotation compared below.
        d->setEulerAngles(Vec3(0, 30, 0));
        leaf = d->addChild("Leaf");
        leaf->setLocalEulerAngles(Vec3(0, 0, 10));  // placed tilted: the swing keeps the tilt
        door = d->addComponent<Animator>();
        door->addClip(opening);
        door->addClip(closing);
        robot = s.createObject("Robot")->addComponent<Animator>();
        robot->addClip(walk);
    });
    // Read before anything plays, as the pose that both additive clips are measured from.
    const Quat placed = leaf->localRotation();

    door->play("Open");
    EXPECT_TRUE(door->isPlaying("Open"));
    Engine::runStepFrames(60);
    EXPECT_FALSE(door->isPlaying());
    // q and -q are the same rotation, so the absolute dot product is compared: it is 1 when the
    // two agree.
    EXPECT_NEAR(std::abs(glm::dot(leaf->localRotation(), placed * quatFromEuler(Vec3(0, 90, 0)))), 1.0f,
                1e-5);
    // The leaf now stands at +90. Close has to start from the pose it was placed in; if it took
    // the current pose as its base, its last key of 0 would leave the door open.
    door->play("Close");
    EXPECT_TRUE(door->isPlaying("Close"));
    EXPECT_FALSE(door->isPlaying("Open"));
    Engine::runStepFrames(60);
    EXPECT_NEAR(std::abs(glm::dot(leaf->localRotation(), placed)), 1.0f, 1e-5);  // back, not offset twice

    robot->setSpeed(0.5f);
    robot->play("anim_Walk_Loop");
    Engine::runStepFrames(50);  // 1 s at half speed
    // 1 s at half speed is 0.5 s of clip time, and the walk covers one unit in a second.
    EXPECT_NEAR(robot->gameObject().localPosition().z, 0.5f, 1e-4);
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 0u);
    robot->play("anim_Run");
    EXPECT_EQ(Log::countAtLeast(LogLevel::Warning), 1u);
    EXPECT_TRUE(robot->isPlaying("anim_Walk_Loop"));  // an unknown name changes nothing
}
