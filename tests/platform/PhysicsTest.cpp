/*
 * Builds small scenes, lets the physics engine run them and checks what comes out: trigger events,
 * resting heights, bounces, ray hits, merged pieces and repeatability. Most tests fill a scene in
 * the lambda given to open, keep pointers to the objects made there, set velocities afterwards and
 * advance by whole physics steps. A step is 0.02 s, so 50 steps make a second and a speed of 150
 * covers 3 units a step. The balls have a radius of 0.5, which is where the expected resting
 * heights come from. The last test plays a longer script twice, with an engine restart between,
 * and compares the results bit by bit.
 */
#include "EngineFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Writes trigger callbacks as text into a vector owned by the test. The pointer must be set before
// the first callback, because the handlers use it without a null check.
struct TriggerLog : Component {
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Collider& o) override { out->push_back("enter " + o.gameObject().name()); }
    void onTriggerStay(Collider& o) override {
        // Repeated stays collapse into one entry as long as nothing else is logged between them.
        // Two objects inside at once could alternate and add an entry each time.
        if (out->empty() || out->back() != "stay " + o.gameObject().name()) out->push_back("stay " + o.gameObject().name());
    }
    void onTriggerExit(Collider& o) override { out->push_back("exit " + o.gameObject().name()); }
};

}  // namespace

TEST_F(EngineTest, TriggerReportsEnterStayExitOnlyForWhatEntered) {
    std::vector<std::string> events;
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        GameObject* gate = makeBox(s, "Gate", Vec3(0, 0, 5), Vec3(4, 4, 2));
        gate->getComponent<BoxCollider>()->setTrigger(true);
        gate->addComponent<TriggerLog>()->out = &events;
        ball = makeBall(s, "Marble", Vec3(0, 0, 0));
        ball->getComponent<RigidBody>()->setUseGravity(false);
        // Stands 10 units to the side of the gate, so any event naming it would break the exact
        // list compared below.
        GameObject* bystander = makeBall(s, "Bystander", Vec3(10, 0, 0));
        bystander->getComponent<RigidBody>()->setUseGravity(false);
    });
    ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 5));
    // The gate spans z = 4 to 6, so the ball touches it while its centre is between 3.5 and 6.5.
    // At 5 units per second that takes about 0.6 s of the 3 s run, long enough for stays to be
    // reported.
    Engine::runStepFrames(150);
    EXPECT_EQ(events, (std::vector<std::string>{"enter Marble", "stay Marble", "exit Marble"}));
}

TEST_F(EngineTest, FastSphereStillCrossesAThinTrigger) {
    std::vector<std::string> events;
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        GameObject* gate = makeBox(s, "Gate", Vec3(0, 0, 20), Vec3(4, 4, 0.2f));
        gate->getComponent<BoxCollider>()->setTrigger(true);
        gate->addComponent<TriggerLog>()->out = &events;
        ball = makeBall(s, "Marble", Vec3(0, 0, 0));
        ball->getComponent<RigidBody>()->setUseGravity(false);
    });
    // The ball overlaps the gate only with its centre between 19.4 and 20.6. Steps of 3 take it
    // from 18 to 21, so no end-of-step position touches the gate and the crossing must be found
    // along the path.
    ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 150));  // 3 units per step
    Engine::runStepFrames(20);
    // Front and back of an empty vector are undefined, hence the assert. A stay between enter and
    // exit is allowed but not required.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "enter Marble");
    EXPECT_EQ(events.back(), "exit Marble");
}

TEST_F(EngineTest, DroppedSphereComesToRestOnABox) {
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        ball = makeBall(s, "Marble", Vec3(0, 3, 0));
    });
    Engine::runStepFrames(250);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(ball->getComponent<RigidBody>()->velocity()), 0.01f);
}

TEST_F(EngineTest, BouncinessCombinesByAverage) {
    // 0.8 on the sphere and 0 on the floor bounce as 0.4.
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        GameObject* floor = makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        // Set explicitly so that the expected average, (0.8 + 0) / 2 = 0.4, does not depend on the
        // default material.
        floor->getComponent<BoxCollider>()->material()->bounciness = 0;
        ball = makeBall(s, "Marble", Vec3(0, 5.5f, 0));
        ball->getComponent<RigidBody>()->setContinuousCollision(false);
        ball->getComponent<SphereCollider>()->material()->bounciness = 0.8f;
    });
    auto* rb = ball->getComponent<RigidBody>();
    float impact = 0, rebound = 0;
    float lastVy = 0;
    for (int i = 0; i < 200 && rebound == 0; ++i) {
        Engine::runStepFrames(1);
        const float vy = rb->velocity().y;
        // The bounce is the first step whose velocity points up after one that fell faster than 1
        // unit per second; the limit keeps small jitter from counting. A non-zero rebound also
        // ends the loop.
        if (lastVy < -1 && vy > 0) {
            impact = lastVy;
            rebound = vy;
        }
        lastVy = vy;
    }
    // A fall of 5 units arrives at about sqrt(2 * 9.81 * 5) = 9.9 units per second. If no bounce
    // was seen, impact is still 0 and this stops the test before the division.
    ASSERT_LT(impact, -5);
    EXPECT_NEAR(rebound / -impact, 0.4f, 0.05f);
}

TEST_F(EngineTest, AllHitsRayCastReturnsEveryColliderNearestFirst) {
    open("T", [&](Scene& s) {
        // Created farthest first (Box0 at z = 12, Box3 at z = 3), so creation order cannot pass
        // for nearest first.
        for (int i = 0; i < 4; ++i) makeBox(s, "Box" + std::to_string(i), Vec3(0, 0, 3.0f + 3.0f * float(3 - i)), Vec3(1));
        makeBall(s, "Ball", Vec3(0, 0, 20))->getComponent<RigidBody>()->setUseGravity(false);
        GameObject* trig = makeBox(s, "Trigger", Vec3(0, 0, 1), Vec3(1));
        trig->getComponent<BoxCollider>()->setTrigger(true);
    });
    std::vector<RaycastHit> hits = Physics::raycastAll(Vec3(0, 0, -5), Vec3(0, 0, 1), 100);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Box3", "Box2", "Box1", "Box0", "Ball"}));
    ASSERT_FALSE(hits.empty());
    // Box3's near face is at z = 2.5, which is 7.5 from the origin at z = -5.
    EXPECT_NEAR(hits[0].distance, 7.5f, 1e-3);
    EXPECT_NEAR(hits[0].normal.z, -1, 1e-5);
    // The last argument lets triggers in: four boxes, the ball and the trigger make six.
    EXPECT_EQ(Physics::raycastAll(Vec3(0, 0, -5), Vec3(0, 0, 1), 100, true).size(), 6u);
    RaycastHit first;
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), &first, 100));
    EXPECT_EQ(first.gameObject()->name(), "Box3");
    // Five units reach z = 0, short of the trigger's face at 0.5 and Box3's at 2.5.
    EXPECT_FALSE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), nullptr, 5));
}

TEST_F(EngineTest, RayNormalsOnFlatPiecesAreExact) {
    // The flat-ground test asks for less than 0.1 degrees, from any distance.
    open("T", [&](Scene& s) {
        makeBox(s, "Tile", Vec3(0, -0.125f, 0), Vec3(4, 0.25f, 4));
        GameObject* moving = makeBox(s, "Moving", Vec3(50, -0.125f, 0), Vec3(4, 0.25f, 4));
        // Kept out of merging so that the third ray, at x = 51, tests a separate box while the
        // first two hit the mergeable tile.
        moving->getComponent<BoxCollider>()->setMergeable(false);
    });
    for (Vec3 origin : {Vec3(1.3f, 0.5f, -0.7f), Vec3(0.2f, 400, 0.1f), Vec3(51, 300, 1)}) {
        RaycastHit h;
        ASSERT_TRUE(Physics::raycast(origin, Vec3(0, -1, 0), &h, 1000));
        // Rounding can push the dot product just above 1, where acos gives NaN; the min prevents
        // that.
        EXPECT_LT(std::acos(std::min(1.0f, glm::dot(h.normal, Vec3(0, 1, 0)))) * kRadToDeg, 0.1f);
    }
}

TEST_F(EngineTest, RollingAcrossFlushPiecesDoesNotHop) {
    // Speed of the marble, how far from its resting height it may stray, and
    // whether one tile in the row is a piece of its own (a switching tile).
    const struct {
        float speed, tolerance;
        bool soloTile;
    } cases[] = {{20, 0.01f, false}, {60, 0.01f, false}, {100, 0.02f, false}, {200, 0.05f, false},
                 {20, 0.01f, true},  {60, 0.01f, true},  {200, 0.05f, true}};
    for (const auto& c : cases) {
        GameObject* ball = nullptr;
        open("Run" + std::to_string(int(c.speed)) + (c.soloTile ? "solo" : ""), [&](Scene& s) {
            for (int i = 0; i < 10; ++i) {
                GameObject* t = makeBox(s, "Tile" + std::to_string(i), Vec3(0, -0.125f, 4.0f * float(i)), Vec3(4, 0.25f, 4));
                if (c.soloTile && i == 4) t->getComponent<BoxCollider>()->setMergeable(false);
            }
            ball = makeBall(s, "Marble", Vec3(0, 0.5f, -1));
        });
        Engine::runStepFrames(10);  // settle
        ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, c.speed));
        // Rolling without slipping: moving along +z turns the ball about +x at speed / radius, so
        // friction has no slip to correct at the start.
        ball->getComponent<RigidBody>()->setAngularVelocity(Vec3(c.speed / 0.5f, 0, 0));
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 400 && ball->position().z < 30; ++i) {  // the row ends at 38
            Engine::runStepFrames(1);
            lo = std::min(lo, ball->position().y);
            hi = std::max(hi, ball->position().y);
        }
        const std::string what = std::to_string(int(c.speed)) + " units per second" + (c.soloTile ? ", solo tile" : "");
        EXPECT_GE(ball->position().z, 30) << what;
        // Compares the whole spread between lowest and highest centre, so a dip counts as much as
        // a hop.
        EXPECT_LT(hi - lo, c.tolerance) << what;
        // Confirms that the solo tile really stayed out of the merged mesh; otherwise both
        // variants would test the same surface.
        EXPECT_EQ(PhysicsWorld::of(scene()).stats().mergedColliders, c.soloTile ? 9 : 10);
        // The end of the row is a real edge: the marble rolls off it and falls.
        Engine::runStepFrames(100);
        EXPECT_LT(ball->position().y, -1.0f) << what;
    }
}

TEST_F(EngineTest, FastSphereDoesNotPassThroughAThinPiece) {
    for (bool mergeable : {true, false}) {
        GameObject* ball = nullptr;
        open(mergeable ? "Merged" : "Solo", [&](Scene& s) {
            GameObject* wall = makeBox(s, "Wall", Vec3(0, 0, 10), Vec3(6, 6, 0.25f));
            wall->getComponent<BoxCollider>()->setMergeable(mergeable);
            ball = makeBall(s, "Marble", Vec3(0, 0, 0));
            ball->getComponent<RigidBody>()->setUseGravity(false);
        });
        // Four units a step would carry the centre from z = 8 to z = 12, clear over a wall 0.25
        // thick.
        ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 200));
        Engine::runStepFrames(30);
        EXPECT_LT(ball->position().z, 10) << (mergeable ? "merged" : "solo");
    }
}

TEST_F(EngineTest, BodyChildOfAKinematicPistonRidesWithIt) {
    // A piston 6 units under the start rises 7 units in 2 s carrying the marble.
    struct Piston : Component {
        float startY = -6;
        double t0 = -1;
        void fixedUpdate() override {
            // A negative t0 means not started, so the two seconds count from the first fixed
            // update rather than from scene load.
            if (t0 < 0) t0 = Time::time();
            // Clamped at 1, so the piston stops at y = -6 + 7 = 1 and stays there for the rest of
            // the 2.4 s run.
            const float k = float(std::min(1.0, (Time::time() - t0) / 2.0));
            gameObject().setPosition(Vec3(0, startY + 7 * k, 0));
        }
    };
    GameObject* piston = nullptr;
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        piston = makeBox(s, "Piston", Vec3(0, -6, 0), Vec3(2, 1, 2));
        piston->addComponent<RigidBody>()->setKinematic(true);
        // Half the piston's height plus the radius is 1, so the ball starts resting exactly on top
        // and should end at y = 2.
        ball = makeBall(s, "Marble", Vec3(0, -5, 0));
    });
    ball->getComponent<RigidBody>()->setUseGravity(false);
    ball->setParent(piston);
    piston->addComponent<Piston>();
    Engine::runStepFrames(120);
    EXPECT_NEAR(piston->position().y, 1, 1e-4);
    EXPECT_NEAR(ball->position().y, 2, 0.02);  // on top of it
    EXPECT_NEAR(ball->position().x, 0, 0.01);
    // Let go: gravity on, detached, it stays on the piston.
    ball->setParent(nullptr);
    ball->getComponent<RigidBody>()->setUseGravity(true);
    Engine::runStepFrames(50);
    EXPECT_NEAR(ball->position().y, 2, 0.02);
}

TEST_F(EngineTest, DisabledCollidersAndInactiveObjectsLeaveTheWorld) {
    GameObject* floor = nullptr;
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        floor = makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
        ball = makeBall(s, "Marble", Vec3(0, 0.5f, 0));
    });
    Engine::runStepFrames(20);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.02f);
    floor->getComponent<BoxCollider>()->setEnabled(false);
    Engine::runStepFrames(20);
    // In 0.4 s of free fall the ball drops about 0.8 from y = 0.5, enough to bring its centre
    // below the old floor top.
    EXPECT_LT(ball->position().y, 0.0f);
    // A piece that switches leaves the merged mesh once, not at every switch.
    const int rebuilds = PhysicsWorld::of(scene()).stats().mergedRebuilds;
    for (int i = 0; i < 6; ++i) {
        floor->getComponent<BoxCollider>()->setEnabled(i % 2 == 0);
        Engine::runStepFrames(1);
    }
    EXPECT_LE(PhysicsWorld::of(scene()).stats().mergedRebuilds, rebuilds + 1);
    floor->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(Physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), nullptr, 3));
    const float y = ball->position().y;
    ball->setActive(false);
    Engine::runStepFrames(20);
    // Exact equality is meant: an inactive body is not simulated, so not even rounding may change
    // its height.
    EXPECT_EQ(ball->position().y, y);
    // Bounds must still answer for an inactive object, with the diameter of 1 as size.
    Bounds b = ball->getComponent<SphereCollider>()->bounds();
    EXPECT_NEAR(b.size().y, 1.0f, 1e-6);
}

namespace {
// The positions of a small level after a scripted run, as raw bytes.
std::vector<float> playScripted() {
    SceneManager::registerScene("Run", [](Scene& s) {
        for (int i = 0; i < 12; ++i) makeBox(s, "Tile" + std::to_string(i), Vec3(float(i % 3) * 4, -0.125f, float(i / 3) * 4), Vec3(4, 0.25f, 4));
        GameObject* ramp = makeBox(s, "Ramp", Vec3(4, 0.5f, 17), Vec3(4, 0.25f, 4));
        ramp->setEulerAngles(Vec3(-20, 10, 0));
        makeBall(s, "Marble", Vec3(0, 0.5f, 0));
        for (int i = 0; i < 5; ++i) makeBall(s, "Ball" + std::to_string(i), Vec3(float(i) + 3, 2 + float(i), 3));
    });
    SceneManager::loadScene("Run");
    // A frame of zero length lets the script begin without any simulated time having passed.
    Engine::runFrames(1, 0.0);
    std::vector<float> out;
    for (int frame = 0; frame < 600; ++frame) {
        if (frame == 30) SceneManager::activeScene().find("Marble")->getComponent<RigidBody>()->setVelocity(Vec3(3, 0, 9));
        if (frame == 200) SceneManager::activeScene().find("Ball2")->getComponent<RigidBody>()->addForce(Vec3(0, 400, 0));
        // Frames of 1/60 s do not line up with the 0.02 s steps, so the repeat also covers how
        // frame time is shared out into steps.
        Engine::runFrame(1.0 / 60.0);
    }
    for (GameObject* o : SceneManager::activeScene().allObjects()) {
        const Vec3 p = o->position();
        const Quat q = o->rotation();
        // Seven floats per object, in the order allObjects gives, so a changed order would show up
        // as a difference too.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}
}  // namespace

TEST_F(EngineTest, SameInputGivesTheSameRunBitForBit) {
    const std::vector<float> a = playScripted();
    // Restarting gives the second run a fresh engine, so state left over from the first cannot
    // influence it.
    Engine::shutdown();
    Engine::init(EngineConfig{});
    const std::vector<float> b = playScripted();
    // Must come before memcmp, which reads as many bytes from b as a holds.
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different here.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}
