// What a body keeps and reports: state across rebuilds, the velocity of a
// hit, exact steps, material rules, rest, layers, previews.
#include <cmath>
#include <sstream>
#include <type_traits>

#include "EngineFixture.h"

namespace {

struct HitLog : Component {
    std::vector<Vec3> enters;
    int stays = 0, exits = 0;
    void onCollisionEnter(const Collision& c) override { enters.push_back(c.relativeVelocity); }
    void onCollisionStay(const Collision&) override { ++stays; }
    void onCollisionExit(const Collision& c) override {
        ++exits;
        EXPECT_TRUE(c.contacts.empty());
    }
};

}  // namespace

TEST_F(EngineTest, BodyKeepsForcesAndSpinWhenItIsRebuiltWithinAStep) {
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) { ball = makeBall(s, "Marble", Vec3(0, 10, 0)); });
    auto* rb = ball->getComponent<RigidBody>();
    rb->setUseGravity(false);
    Engine::runStepFrames(1);
    // A force, then gravity switched in the same step: the force still acts.
    rb->addForce(Vec3(50, 0, 0));
    rb->setUseGravity(true);
    Engine::runStepFrames(1);
    EXPECT_NEAR(rb->velocity().x, 50 * 0.02f, 1e-4);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-4);
    // A force, then a new mass (a new Bullet body): the force still acts.
    rb->setUseGravity(false);
    rb->setVelocity(Vec3(0));
    Engine::runStepFrames(1);
    rb->addForce(Vec3(0, 0, 20));
    rb->setMass(2);
    Engine::runStepFrames(1);
    EXPECT_NEAR(rb->velocity().z, 20 * 0.02f / 2, 1e-4);
    // Spin and velocity set while kinematic are what it starts with when dynamic.
    rb->setKinematic(true);
    Engine::runStepFrames(1);
    rb->setAngularVelocity(Vec3(0, 7, 0));
    rb->setVelocity(Vec3(1, 0, 0));
    EXPECT_EQ(rb->angularVelocity(), Vec3(0, 7, 0));
    Engine::runStepFrames(1);
    rb->setKinematic(false);
    Engine::runStepFrames(1);
    EXPECT_NEAR(rb->angularVelocity().y, 7, 0.05);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4);
}

TEST_F(EngineTest, CollisionReportsTheVelocityItMetWithThenStaysAndExits) {
    GameObject* ball = nullptr;
    HitLog* log = nullptr;
    HitLog* floorLog = nullptr;
    open("T", [&](Scene& s) {
        GameObject* floor = makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        floor->getComponent<BoxCollider>()->material()->bounciness = 1;
        floorLog = floor->addComponent<HitLog>();
        ball = makeBall(s, "Marble", Vec3(0, 3, 0));
        ball->getComponent<SphereCollider>()->material()->bounciness = 0.2f;
        log = ball->addComponent<HitLog>();
    });
    auto* rb = ball->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setVelocity(Vec3(0, -20, 0));
    for (int i = 0; i < 20 && log->enters.empty(); ++i) Engine::runStepFrames(1);
    ASSERT_EQ(log->enters.size(), 1u);
    EXPECT_NEAR(log->enters[0].y, -20, 0.5f);  // not the rebound
    ASSERT_EQ(floorLog->enters.size(), 1u);
    EXPECT_NEAR(floorLog->enters[0].y, 20, 0.5f);
    // Now resting on the floor: stay every step, exit when lifted off.
    rb->setUseGravity(true);
    rb->setVelocity(Vec3(0));
    ball->setPosition(Vec3(0, 0.5f, 0));
    Engine::runStepFrames(30);
    EXPECT_GT(log->stays, 20);
    EXPECT_EQ(log->exits, 0);
    rb->setVelocity(Vec3(0, 8, 0));
    Engine::runStepFrames(5);
    EXPECT_EQ(log->exits, 1);
    EXPECT_EQ(floorLog->exits, 1);
}

TEST_F(EngineTest, EveryStepMovesABodyByExactlyOneStepOfItsVelocity) {
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) { ball = makeBall(s, "Marble", Vec3(0, 0, 0)); });
    auto* rb = ball->getComponent<RigidBody>();
    rb->setUseGravity(false);
    rb->setAngularDrag(0);
    rb->setVelocity(Vec3(0, 0, 10));
    float shortest = 1e9f, longest = 0;
    for (int i = 0; i < 3000; ++i) {
        const float z = ball->position().z;
        Engine::runStepFrames(1);
        const float d = ball->position().z - z;
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    EXPECT_NEAR(shortest, 0.2f, 1e-4);
    EXPECT_NEAR(longest, 0.2f, 1e-4);
}

TEST_F(EngineTest, GameTimeIsDoubleAndCountsWholeSteps) {
    static_assert(std::is_same_v<decltype(Time::time()), double>);
    // A state machine waiting one second takes the same number of steps early
    // in a scene and after half an hour of it.
    struct Waiter : Component {
        double start = -1;
        int steps = 0;
        bool done = false;
        void fixedUpdate() override {
            if (done) return;
            if (start < 0) start = Time::time();
            ++steps;
            if (Time::time() - start >= 1.0) done = true;
        }
    };
    open("T", [](Scene&) {});
    std::vector<int> taken;
    for (int wait : {0, 90000}) {
        Engine::runStepFrames(wait);
        auto* w = scene().createObject("Waiter")->addComponent<Waiter>();
        Engine::runStepFrames(60);
        taken.push_back(w->steps);
    }
    EXPECT_EQ(taken[0], taken[1]);
    EXPECT_NEAR(Time::time(), double(Time::fixedStepCount()) * Time::kFixedDeltaTime, 1e-6);
}

TEST_F(EngineTest, MaterialsCombineByTheStrongerMode) {
    using C = PhysicMaterial::Combine;
    const struct {
        float a;
        C ma;
        float b;
        C mb;
        float expected;
    } cases[] = {
        {0.2f, C::Average, 0.6f, C::Average, 0.4f},  {0.2f, C::Minimum, 0.6f, C::Average, 0.2f},
        {0.2f, C::Average, 0.6f, C::Maximum, 0.6f},  {0.5f, C::Multiply, 0.6f, C::Minimum, 0.3f},
        {0.5f, C::Multiply, 0.6f, C::Maximum, 0.6f}, {0.0f, C::Minimum, 0.5f, C::Average, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(PhysicMaterial::combine(c.a, c.ma, c.b, c.mb), c.expected, 1e-6);
        EXPECT_NEAR(PhysicMaterial::combine(c.b, c.mb, c.a, c.ma), c.expected, 1e-6);
    }
}

TEST_F(EngineTest, ElasticPadBouncesByMaximumWithoutAddingEnergy) {
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        auto pad =
            makeBox(s, "Pad", Vec3(0, -0.5f, 0), Vec3(10, 1, 10))->getComponent<BoxCollider>()->material();
        pad->bounciness = 1;
        pad->bounceCombine = PhysicMaterial::Combine::Maximum;
        ball = makeBall(s, "Marble", Vec3(0, 5.5f, 0));
        ball->getComponent<SphereCollider>()->material()->bounciness = 0.2f;
    });
    auto* rb = ball->getComponent<RigidBody>();
    float top = 0;
    bool fell = false;
    for (int i = 0; i < 150; ++i) {
        Engine::runStepFrames(1);
        fell = fell || ball->position().y < 1;
        if (fell) top = std::max(top, ball->position().y);
    }
    (void)rb;
    EXPECT_GT(top, 5.5f * 0.9f);   // back up nearly all the way
    EXPECT_LT(top, 5.5f + 0.05f);  // and never higher
}

TEST_F(EngineTest, SlipperyPieceByMinimumLetsABrakedMarbleSlide) {
    for (bool slippery : {false, true}) {
        GameObject* ball = nullptr;
        open(slippery ? "Frost" : "Plain", [&](Scene& s) {
            auto floor = makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(100, 1, 10))
                             ->getComponent<BoxCollider>()
                             ->material();
            if (slippery) {
                floor->staticFriction = floor->dynamicFriction = 0;
                floor->frictionCombine = PhysicMaterial::Combine::Minimum;
            }
            ball = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
            auto m = ball->getComponent<SphereCollider>()->material();
            m->staticFriction = m->dynamicFriction = 0.5f;
        });
        auto* rb = ball->getComponent<RigidBody>();
        Engine::runStepFrames(5);
        rb->setVelocity(Vec3(5, 0, 0));  // sliding, not rolling
        rb->setAngularVelocity(Vec3(0));
        Engine::runStepFrames(25);
        if (slippery) {
            EXPECT_NEAR(rb->velocity().x, 5, 0.01f);
            EXPECT_NEAR(glm::length(rb->angularVelocity()), 0, 0.01f);
        } else {
            EXPECT_LT(rb->velocity().x, 4);  // friction turned sliding into rolling
        }
    }
}

TEST_F(EngineTest, StaticFrictionHoldsABoxOnASlopeThatSlidingFrictionCannot) {
    GameObject* box = nullptr;
    open("T", [&](Scene& s) {
        GameObject* slope = makeBox(s, "Slope", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        slope->setEulerAngles(Vec3(20, 0, 0));
        // Laid on it, touching, at rest.
        box = makeBox(s, "Crate", slope->position() + slope->rotation() * Vec3(0, 1.0f, 0), Vec3(1));
        box->setEulerAngles(Vec3(20, 0, 0));
        box->getComponent<BoxCollider>()->material()->staticFriction = 0.9f;
        box->getComponent<BoxCollider>()->material()->dynamicFriction = 0.05f;
        slope->getComponent<BoxCollider>()->material()->staticFriction = 0.9f;
        slope->getComponent<BoxCollider>()->material()->dynamicFriction = 0.05f;
        box->addComponent<RigidBody>();
    });
    Engine::runStepFrames(10);
    const Vec3 settled = box->position();
    Engine::runStepFrames(100);
    EXPECT_LT(glm::length(box->position() - settled), 0.02f) << "held by static friction";
    // Pushed down the slope, it slides on (sliding friction 0.05 < tan 20).
    const Vec3 n = box->rotation() * Vec3(0, 1, 0), g(0, -1, 0);
    box->getComponent<RigidBody>()->setVelocity(glm::normalize(g - n * glm::dot(g, n)) * 2.0f);
    Engine::runStepFrames(50);
    EXPECT_GT(glm::length(box->position() - settled), 1.0f);
}

TEST_F(EngineTest, MarbleAtRestSleepsAndStaysPutUntilMoved) {
    GameObject* ball = nullptr;
    GameObject* tilted = nullptr;
    open("T", [&](Scene& s) {
        makeBox(s, "Floor", Vec3(0, -0.125f, 0), Vec3(20, 0.25f, 20));
        ball = makeBall(s, "Marble", Vec3(0, 1, 0));
        // A tile tilted by 0.2 degrees is not flat ground: a marble there rolls.
        tilted = makeBox(s, "Tilted", Vec3(40, -0.125f, 0), Vec3(20, 0.25f, 20));
        tilted->setEulerAngles(Vec3(0, 0, 0.2f));
    });
    auto* rb = ball->getComponent<RigidBody>();
    rb->setVelocity(Vec3(0.3f, 0, 0.2f));
    Engine::runStepFrames(50);
    for (int i = 0; i < 2000 && !rb->isSleeping(); ++i) {
        // The game's brake on flat ground.
        rb->setVelocity(rb->velocity() * 0.97f);
        rb->setAngularVelocity(rb->angularVelocity() * 0.97f);
        Engine::runStepFrames(1);
    }
    ASSERT_TRUE(rb->isSleeping());
    EXPECT_GE(PhysicsWorld::of(scene()).stats().sleepingBodies, 1);
    const Vec3 rest = ball->position();
    Engine::runStepFrames(3000);  // a minute
    EXPECT_EQ(ball->position(), rest);
    EXPECT_TRUE(rb->isSleeping());
    rb->setVelocity(Vec3(2, 0, 0));  // a throw wakes it
    EXPECT_FALSE(rb->isSleeping());
    Engine::runStepFrames(5);
    EXPECT_GT(ball->position().x, rest.x + 0.1f);
    // Rolling slower than the game's "moving" (0.01), where its brake no longer
    // acts: it comes to rest instead of creeping on for ever.
    rb->setVelocity(Vec3(0.008f, 0, 0));
    rb->setAngularVelocity(Vec3(0, 0, -0.016f));
    const Vec3 slow = ball->position();
    Engine::runStepFrames(3000);
    EXPECT_TRUE(rb->isSleeping());
    EXPECT_LT(glm::length(ball->position() - slow), 0.02f);
    // Laid on the tilted tile it rolls away instead of falling asleep.
    rb->setVelocity(Vec3(0));
    rb->setAngularVelocity(Vec3(0));
    ball->setPosition(Vec3(40, 0.5f, 0));
    Engine::runStepFrames(300);
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_GT(std::abs(ball->position().x - 40), 0.3f);  // half a*t*t with a = 5/7 g sin 0.2 degrees
}

TEST_F(EngineTest, LayersKeepThePreviewMarbleOffTheMarbleAndOutOfRays) {
    constexpr int kMarble = 8, kGhost = 9;
    Physics::setLayerCollision(kMarble, kGhost, false);
    GameObject* ball = nullptr;
    GameObject* ghost = nullptr;
    open("T", [&](Scene& s) {
        makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
        ball = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
        ball->setLayer(kMarble);
        ghost = makeBall(s, "MarbleGhost", Vec3(-5, 0.5f, 0));
        ghost->setLayer(kGhost);
    });
    Engine::runStepFrames(5);
    ghost->getComponent<RigidBody>()->setVelocity(Vec3(10, 0, 0));
    Engine::runStepFrames(50);
    EXPECT_GT(ghost->position().x, 2) << "passed through the marble";
    EXPECT_NEAR(ghost->position().y, 0.5f, 0.02f) << "still on the track";
    EXPECT_NEAR(ball->position().x, 0, 0.01f);
    // Rays take a mask; without the ghost's layer they see the floor under it.
    RaycastHit hit;
    const Vec3 above = ghost->position() + Vec3(0, 3, 0);
    ASSERT_TRUE(Physics::raycast(above, Vec3(0, -1, 0), &hit, 10));
    EXPECT_EQ(hit.gameObject(), ghost);
    ASSERT_TRUE(Physics::raycast(above, Vec3(0, -1, 0), &hit, 10, LayerMask::all().without(kGhost)));
    EXPECT_EQ(hit.gameObject()->name(), "Floor");
    EXPECT_EQ(Physics::raycastAll(above, Vec3(0, -1, 0), 10, LayerMask::only(kGhost)).size(), 1u);
    Physics::resetLayerCollisions();
    EXPECT_TRUE(Physics::layersCollide(kMarble, kGhost));
}

TEST_F(EngineTest, PreviewSceneKeepsCollidersAsDataWithoutAWorld) {
    GameObject* ball = nullptr;
    GameObject* tile = nullptr;
    open("Preview", [&](Scene& s) {
        PhysicsWorld::setSimulated(s, false);
        for (int i = 0; i < 10; ++i)
            tile =
                makeBox(s, "Tile" + std::to_string(i), Vec3(4.0f * float(i), -0.125f, 0), Vec3(4, 0.25f, 4));
        ball = makeBall(s, "Marble", Vec3(0, 3, 0));
    });
    Engine::runStepFrames(20);
    PhysicsWorld& world = PhysicsWorld::of(scene());
    EXPECT_FALSE(world.simulated());
    EXPECT_EQ(world.stats().mergedRebuilds, 0);
    EXPECT_EQ(world.stats().bodies, 0);
    EXPECT_EQ(ball->position().y, 3) << "nothing simulated";
    EXPECT_FALSE(Physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), nullptr, 10));
    EXPECT_NEAR(tile->getComponent<BoxCollider>()->bounds().size().x, 4, 1e-5) << "colliders stay data";
    // Played after all: everything joins the world.
    PhysicsWorld::setSimulated(scene(), true);
    Engine::runStepFrames(100);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.02f);
    EXPECT_EQ(world.stats().mergedColliders, 10);
}

TEST_F(EngineTest, PreviewUnderANoPhysicsObjectStaysDataInALiveScene) {
    GameObject* ball = nullptr;
    GameObject* previewBall = nullptr;
    open("Menu", [&](Scene& s) {
        makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        ball = makeBall(s, "Marble", Vec3(0, 2, 0));
        GameObject* preview = s.createObject("Preview");
        preview->addComponent<NoPhysics>();
        preview->setPosition(Vec3(100, 0, 0));
        for (int i = 0; i < 10; ++i)
            makeBox(s, "Tile" + std::to_string(i), Vec3(100 + 4.0f * float(i), -0.125f, 0), Vec3(4, 0.25f, 4))
                ->setParent(preview);
        previewBall = makeBall(s, "PreviewMarble", Vec3(100, 3, 0));
        previewBall->setParent(preview);
    });
    Engine::runStepFrames(50);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.02f) << "the scene's own physics runs";
    EXPECT_EQ(previewBall->position().y, 3) << "the preview's does not";
    EXPECT_EQ(PhysicsWorld::of(scene()).stats().mergedColliders, 1);
    EXPECT_EQ(PhysicsWorld::of(scene()).stats().mergedTriangles, 12) << "the floor's alone";
    EXPECT_EQ(PhysicsWorld::of(scene()).stats().mergedRebuilds, 1);
    EXPECT_FALSE(Physics::raycast(Vec3(104, 5, 0), Vec3(0, -1, 0), nullptr, 10));
}

TEST_F(EngineTest, MarbleOnANonUniformlyScaledPlatformIsDrawnWithoutShear) {
    GameObject* ball = nullptr;
    GameObject* platform = nullptr;
    open("T", [&](Scene& s) {
        platform = s.createObject("Platform");
        platform->setLocalScale(Vec3(4, 0.25f, 2));
        platform->setEulerAngles(Vec3(0, 30, 0));
        auto* box = platform->addComponent<BoxCollider>();
        box->setMergeable(false);
        ball = makeBall(s, "Marble", Vec3(0, 0.625f, 0));
    });
    ball->setParent(platform);
    auto* rb = ball->getComponent<RigidBody>();
    rb->setAngularVelocity(Vec3(3, 1, 2));  // spinning on it
    Engine::runStepFrames(20);
    const glm::mat3 m(ball->localToWorld());
    EXPECT_NEAR(glm::dot(glm::normalize(m[0]), glm::normalize(m[1])), 0, 1e-4);
    EXPECT_NEAR(glm::dot(glm::normalize(m[1]), glm::normalize(m[2])), 0, 1e-4);
    EXPECT_NEAR(glm::dot(glm::normalize(m[0]), glm::normalize(m[2])), 0, 1e-4);
    EXPECT_NEAR(glm::length(m[0]), glm::length(m[1]), 1e-4) << "a sphere stays round";
}

TEST_F(EngineTest, RollingFrictionBringsARollingMarbleToRest) {
    for (float rolling : {0.0f, 0.02f}) {
        GameObject* ball = nullptr;
        open("Rolling" + std::to_string(rolling), [&](Scene& s) {
            auto floor = makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(400, 1, 10))
                             ->getComponent<BoxCollider>()
                             ->material();
            floor->rollingFriction = rolling;
            ball = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
            ball->getComponent<SphereCollider>()->material()->rollingFriction = rolling;
        });
        auto* rb = ball->getComponent<RigidBody>();
        rb->setAngularDrag(0);
        Engine::runStepFrames(5);
        rb->setVelocity(Vec3(3, 0, 0));
        rb->setAngularVelocity(Vec3(0, 0, -6));
        // A ball of radius r slows by about 5/7 c g / r: 0.28 units/s each second here.
        Engine::runStepFrames(700);
        if (rolling > 0) {
            EXPECT_LT(glm::length(rb->velocity()), 0.01f);
            EXPECT_LT(ball->position().x, 100);
        } else {
            EXPECT_NEAR(rb->velocity().x, 3, 0.05f);  // nothing slows it
        }
    }
}

// Kinematic bodies and a bare collider that moved in one step, then went or
// were rebuilt before the next: the next step runs on without them.
TEST_F(EngineTest, MoversThatGoOrAreRebuiltBetweenStepsLeaveTheNextStepSound) {
    GameObject *platform = nullptr, *slab = nullptr, *lift = nullptr, *ball = nullptr;
    open("T", [&](Scene& s) {
        platform = makeBox(s, "Platform", Vec3(0, 0, 0), Vec3(4, 0.5f, 4));
        platform->addComponent<RigidBody>()->setKinematic(true);
        lift = makeBox(s, "Lift", Vec3(-10, 0, 0), Vec3(4, 0.5f, 4));
        lift->addComponent<RigidBody>()->setKinematic(true);
        slab = makeBox(s, "Slab", Vec3(10, 0, 0), Vec3(4, 0.5f, 4));
        ball = makeBall(s, "Marble", Vec3(0, 0.75f, 0));
    });
    for (int i = 1; i <= 3; ++i) {
        platform->setPosition(Vec3(0.05f * float(i), 0, 0));
        lift->setPosition(Vec3(-10, 0.05f * float(i), 0));
        slab->setPosition(Vec3(10 + 0.05f * float(i), 0, 0));
        Engine::runStepFrames(1);
    }
    scene().destroy(platform);
    scene().destroy(slab);
    lift->getComponent<RigidBody>()->setMass(3);  // a new Bullet body
    Engine::runStepFrames(1);
    EXPECT_EQ(scene().find("Platform"), nullptr);
    EXPECT_EQ(scene().find("Slab"), nullptr);
    // The marble has nothing under it now, and the lift still carries on.
    Engine::runStepFrames(20);
    EXPECT_LT(ball->position().y, 0.5f);
    lift->setPosition(Vec3(-10, 1, 0));
    Engine::runStepFrames(1);
    EXPECT_NEAR(lift->position().y, 1, 1e-5);
}

TEST_F(EngineTest, MarbleSleepsOnASlightSlopeOnlyWhereItsPullStaysUnderTheThreshold) {
    // Gravity along a slope of a degrees gives a rolling marble 5/7 g sin a:
    // 0.006 u/s^2 at 0.05 degrees, 0.012 at 0.1, 0.024 at 0.2. Within the
    // second the rest rule watches, only the steeper two bring it to the
    // threshold (0.01 u/s), so there it must roll however it came to be
    // still: laid down, asleep on a tile that then tilts, or turning round
    // after rolling up. At 0.05 degrees it may sleep: that is flat ground to
    // the game, which brakes the marble to rest there anyway.
    enum class How { LaidDown, TileTilts, TurnsRound };
    for (float degrees : {0.05f, 0.1f, 0.2f}) {
        for (How how : {How::LaidDown, How::TileTilts, How::TurnsRound}) {
            std::ostringstream what;
            what << degrees << " degrees, "
                 << (how == How::LaidDown    ? "laid down"
                     : how == How::TileTilts ? "asleep on a tile that tilts"
                                             : "turning round");
            GameObject* ball = nullptr;
            GameObject* tile = nullptr;
            open(what.str(), [&](Scene& s) {
                tile = makeBox(s, "Tile", Vec3(0, -0.125f, 0), Vec3(40, 0.25f, 40));
                tile->getComponent<BoxCollider>()->setMergeable(false);
                if (how != How::TileTilts) tile->setEulerAngles(Vec3(0, 0, degrees));
                ball = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
            });
            auto* rb = ball->getComponent<RigidBody>();
            if (how == How::TileTilts) {
                Engine::runStepFrames(200);
                ASSERT_TRUE(rb->isSleeping()) << what.str();
                tile->setEulerAngles(Vec3(0, 0, degrees));
            }
            if (how == How::TurnsRound) {
                // Up the slope (towards +x) at 0.02 u/s: it stops and comes back.
                Engine::runStepFrames(1);
                rb->setVelocity(Vec3(0.02f, 0, 0));
                rb->setAngularVelocity(Vec3(0, 0, -0.04f));
            }
            const Vec3 from = ball->position();
            Engine::runStepFrames(400);  // eight seconds
            const float moved = glm::length(ball->position() - from);
            if (degrees >= 0.1f) {
                EXPECT_FALSE(rb->isSleeping()) << what.str();
                EXPECT_LT(rb->velocity().x, -0.02f) << what.str() << ": rolling down the slope";
            } else {
                EXPECT_TRUE(rb->isSleeping()) << what.str();
                EXPECT_LT(moved, 0.1f) << what.str();
            }
        }
    }
}
