// Trigger events: both sides, switching triggers off and on, triggers that
// move fast, closed mesh triggers; pieces that move staying out of the mesh.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineFixture.h"
#include "platform/assets/Primitives.h"

namespace {

// Writes trigger callbacks as lines such as "Gate enter Marble": own name, event, name of the
// other object. The vector behind out is borrowed, so logOn has to set it before a step delivers
// events, and it must outlive them.
struct Log : Component {
    std::vector<std::string>* out = nullptr;
    std::string who;
    void note(const std::string& what, Collider& o) {
        const std::string line = who + " " + what + " " + o.gameObject().name();
        // Only stay lines are reduced to one; repeated enter and exit lines are kept, so that a
        // count of 2 exposes a doubled event.
        if (what == "stay" && std::find(out->begin(), out->end(), line) != out->end())
            return;  // once is enough
        out->push_back(line);
    }
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerStay(Collider& o) override { note("stay", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }
};

Log* logOn(GameObject* o, std::vector<std::string>& out) {
    auto* l = o->addComponent<Log>();
    l->out = &out;
    l->who = o->name();
    return l;
}

size_t count(const std::vector<std::string>& v, const std::string& s) {
    return size_t(std::count(v.begin(), v.end(), s));
}

}  // namespace

// The marble floats without gravity at the centre of the 4-unit gate, so the overlap does not
// change by itself and only the enabled switch can cause events.
TEST_F(EngineTest, SwitchingATriggerOffAndOnTellsBothSidesOnce) {
    std::vector<std::string> events;
    GameObject* gate = nullptr;
    open("T", [&](Scene& s) {
        gate = makeBox(s, "Gate", Vec3(0, 0, 0), Vec3(4, 4, 4));
        gate->getComponent<BoxCollider>()->setTrigger(true);
        logOn(gate, events);
        GameObject* ball = makeBall(s, "Marble", Vec3(0, 0, 0));
        ball->getComponent<RigidBody>()->setUseGravity(false);
        logOn(ball, events);
    });
    Engine::runStepFrames(5);
    EXPECT_EQ(count(events, "Gate enter Marble"), 1u);
    EXPECT_EQ(count(events, "Marble enter Gate"), 1u);
    auto* box = gate->getComponent<BoxCollider>();
    box->setEnabled(false);
    Engine::runStepFrames(5);
    EXPECT_EQ(count(events, "Gate exit Marble"), 1u);
    EXPECT_EQ(count(events, "Marble exit Gate"), 1u);
    box->setEnabled(true);
    Engine::runStepFrames(5);
    EXPECT_EQ(count(events, "Gate enter Marble"), 2u);  // one enter after each exit, no more
    EXPECT_EQ(count(events, "Marble enter Gate"), 2u);
    EXPECT_EQ(count(events, "Gate exit Marble"), 1u);
}

TEST_F(EngineTest, FastThinTriggerSeesAMarbleAtRest) {
    for (float speed : {60.0f, 150.0f}) {
        std::vector<std::string> events;
        GameObject* blade = nullptr;
        open("T" + std::to_string(int(speed)), [&](Scene& s) {
            makeBox(s, "Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
            makeBall(s, "Marble", Vec3(0, 0.5f, 0));
            blade = makeBox(s, "Blade", Vec3(0, 1, -15), Vec3(4, 3, 0.1f));
            blade->getComponent<BoxCollider>()->setTrigger(true);
            logOn(blade, events);
        });
        Engine::runStepFrames(60);  // the marble settles and sleeps
        for (int i = 0; i < 20; ++i) {
            blade->setPosition(blade->position() + Vec3(0, 0, speed * 0.02f));
            Engine::runStepFrames(1);
        }
        EXPECT_EQ(count(events, "Blade enter Marble"), 1u) << speed;
        EXPECT_EQ(count(events, "Blade exit Marble"), 1u) << speed;
    }
}

// The box reaches from -3 to 3. At 5 units per second, 100 steps of 0.02 s cover about 10 units:
// from z = -10 to the middle, and later from the middle out through the far wall. The pause
// between matters, because a trigger that knew only its surface would report an exit there.
TEST_F(EngineTest, ClosedMeshTriggerSeesAMarbleInside) {
    std::vector<std::string> events;
    GameObject* ball = nullptr;
    open("T", [&](Scene& s) {
        GameObject* room = s.createObject("Room");
        auto* mc = room->addComponent<MeshCollider>();
        mc->setMesh(Primitives::box(Vec3(6)));
        mc->setTrigger(true);
        logOn(room, events);
        ball = makeBall(s, "Marble", Vec3(0, 0, -10));
        ball->getComponent<RigidBody>()->setUseGravity(false);
    });
    ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 5));
    Engine::runStepFrames(100);  // in through one wall
    EXPECT_EQ(ball->position().z > -3 && ball->position().z < 3, true);
    ball->getComponent<RigidBody>()->setVelocity(Vec3(0));
    Engine::runStepFrames(20);  // well inside, touching no wall
    EXPECT_EQ(count(events, "Room enter Marble"), 1u);
    EXPECT_EQ(count(events, "Room exit Marble"), 0u) << "inside is still inside";
    ball->getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 5));
    Engine::runStepFrames(100);
    EXPECT_EQ(count(events, "Room exit Marble"), 1u);
}

TEST_F(EngineTest, PiecesMarkedAsMovingNeverEnterTheMergedMesh) {
    // A platform component says it moves its object: its collider and those
    // of its children are pieces of their own from the start, so starting
    // twenty of them one per step rebuilds nothing.
    struct Platform : Component {
        bool running = false;
        float t = 0;
        Vec3 origin{0};
        // True even while running is false, so the deck is kept out of the merged mesh before the
        // platform first moves.
        bool movesObject() const override { return true; }
        void fixedUpdate() override {
            if (!running) return;
            t += 0.02f;
            gameObject().setPosition(origin + Vec3(0, 0, std::sin(t) * 3));
        }
    };
    std::vector<Platform*> platforms;
    open("T", [&](Scene& s) {
        for (int i = 0; i < 100; ++i)
            makeBox(s, "Tile" + std::to_string(i), Vec3(4.0f * float(i % 10), -0.125f, 4.0f * float(i / 10)),
                    Vec3(4, 0.25f, 4));
        for (int i = 0; i < 20; ++i) {
            GameObject* p = s.createObject("Platform" + std::to_string(i));
            p->setPosition(Vec3(4.0f * float(i), 3, 60));
            auto* c = p->addComponent<Platform>();
            // Taken after setPosition, because fixedUpdate places the object relative to origin;
            // with t starting at 0, the first step moves it only about 0.06.
            c->origin = p->position();
            platforms.push_back(c);
            GameObject* deck = p->addChild("Deck");
            deck->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));
        }
    });
    Engine::runStepFrames(2);
    PhysicsWorld& world = PhysicsWorld::of(scene());
    const int rebuilds = world.stats().mergedRebuilds;
    EXPECT_EQ(world.stats().mergedColliders, 100);
    EXPECT_EQ(world.stats().soloColliders, 20);
    for (Platform* p : platforms) {
        p->running = true;
        Engine::runStepFrames(1);
    }
    Engine::runStepFrames(20);
    EXPECT_EQ(world.stats().mergedRebuilds, rebuilds);
}

namespace {

// A level with everything the physics does each step: merged and solo pieces,
// moving platforms, triggers that count, a marble thrown across, a ball that
// falls asleep. Returns the poses and the counted events.
std::vector<float> playBusyLevel() {
    // The position follows from the step count alone, with no clock or running sum, so equal
    // numbers of steps give equal poses.
    struct Mover : Component {
        Vec3 origin{0};
        int steps = 0;
        bool movesObject() const override { return true; }
        void fixedUpdate() override {
            ++steps;
            gameObject().setPosition(origin + Vec3(std::sin(float(steps) * 0.07f) * 3, 0, 0));
        }
    };
    // Enter adds 1 and exit adds 100, so one sum keeps both apart: a marble passing fully through
    // three gates gives 303.
    struct Counter : Component {
        int* n = nullptr;
        void onTriggerEnter(Collider&) override { ++*n; }
        void onTriggerExit(Collider&) override { *n += 100; }
    };
    // Static, so the captureless lambda can name it and the counters' pointers stay valid after
    // this function returns. The separate assignment clears it for the second call, which the
    // initialiser would not do.
    static int entered = 0;
    entered = 0;
    SceneManager::registerScene("Busy", [](Scene& s) {
        for (int i = 0; i < 60; ++i) {
            GameObject* t = makeBox(s, "Tile" + std::to_string(i),
                                    Vec3(float(i % 6) * 4, -0.125f, float(i / 6) * 4), Vec3(4, 0.25f, 4));
            // The solo tiles are 3, 10, 17 and so on up to 59. Tile 52 is one of them, centred at
            // x = 16, z = 32, which puts it under the corner where Sleeper lands.
            if (i % 7 == 3) t->getComponent<BoxCollider>()->setMergeable(false);
        }
        for (int i = 0; i < 3; ++i) {
            GameObject* p = makeBox(s, "Platform" + std::to_string(i),
                                    Vec3(8, 0.5f + float(i), 44 + 4.0f * float(i)), Vec3(4, 0.25f, 4));
            p->addComponent<Mover>()->origin = p->position();
            GameObject* gate =
                makeBox(s, "Gate" + std::to_string(i), Vec3(10, 1, 8 + 10.0f * float(i)), Vec3(20, 2, 0.3f));
            gate->getComponent<BoxCollider>()->setTrigger(true);
            gate->addComponent<Counter>()->n = &entered;
        }
        makeBall(s, "Marble", Vec3(2, 0.5f, 2));
        makeBall(s, "Sleeper", Vec3(18, 2, 30));  // on the corner of four tiles, one of them solo
    });
    SceneManager::loadScene("Busy");
    Engine::runFrames(1, 0.0);
    std::vector<float> out;
    for (int frame = 0; frame < 400; ++frame) {
        if (frame == 20)
            SceneManager::activeScene().find("Marble")->getComponent<RigidBody>()->setVelocity(
                Vec3(1, 0, 14));
        Engine::runFrame(1.0 / 60.0);
    }
    for (GameObject* o : SceneManager::activeScene().allObjects()) {
        const Vec3 p = o->position();
        const Quat q = o->rotation();
        // Seven floats per object in allObjects() order, so a change in that order can also show
        // up as a difference.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    // These two go last and in this order, since the test reads the count at size - 2 and the
    // sleep flag at back().
    out.push_back(float(entered));
    out.push_back(
        SceneManager::activeScene().find("Sleeper")->getComponent<RigidBody>()->isSleeping() ? 1.0f : 0.0f);
    return out;
}

}  // namespace

TEST_F(EngineTest, BusyLevelPlaysTheSameBitForBitAfterAReload) {
    const std::vector<float> a = playBusyLevel();
    Engine::shutdown();
    Engine::init(EngineConfig{});
    const std::vector<float> b = playBusyLevel();
    // Has to stop the test on a mismatch, as memcmp reads a.size() floats from both vectors.
    // Comparing bytes also tells 0.0 from -0.0, which == takes as equal.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_GT(a[a.size() - 2], 0) << "the marble went through gates";
    EXPECT_EQ(a.back(), 1.0f) << "the dropped ball fell asleep";
}
