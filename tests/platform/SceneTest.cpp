#include <vector>

#include "EngineFixture.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

namespace {

// Records which hooks ran, in order, into a shared list.
// Hook records outlive each test's scene, which is torn down after the test body.
std::vector<std::string> gLog;

struct Recorder : Component {
    std::vector<std::string>* out = &gLog;
    std::string label;
    explicit Recorder(std::string l = "") : label(std::move(l)) {}
    void note(const std::string& what) {
        if (out) out->push_back(label + "." + what);
    }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }
    void onDestroy() override { note("destroy"); }
};

struct Marker : Component {
    int value = 0;
};

}  // namespace

TEST(Transform, EulerAnglesApplyZThenXThenY) {
    // Turning 90 degrees about y takes forward (+z) to +x, as the throw formula expects.
    const Quat q = quatFromEuler(Vec3(0, 90, 0));
    const Vec3 f = q * Vec3(0, 0, 1);
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_NEAR(f.z, 0, 1e-6);
    // Pitch 90 about x looks down.
    const Vec3 down = quatFromEuler(Vec3(90, 0, 0)) * Vec3(0, 0, 1);
    EXPECT_NEAR(down.y, -1, 1e-6);

    const Vec3 cases[] = {{10, 20, 30}, {350, 45, 5}, {80, 200, 300}, {0, 0, 0}, {30, 0, 270}};
    for (Vec3 e : cases) {
        const Quat a = quatFromEuler(e);
        const Quat b = quatFromEuler(eulerFromQuat(a));
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << " " << e.y << " " << e.z;
    }
    // z is applied first: rolling then yawing differs from yawing then rolling.
    const Quat zxy = quatFromEuler(Vec3(0, 90, 90));
    const Vec3 up = zxy * Vec3(0, 1, 0);
    EXPECT_NEAR(up.z, 1, 1e-5);  // roll moves up to -x, then the yaw takes -x to +z
}

TEST_F(EngineTest, ChildrenFollowParentsAndKeepWorldPoseWhenReparented) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* parent = s.createObject("Parent");
    GameObject* child = s.createObject("Child", parent);
    parent->setPosition(Vec3(10, 0, 0));
    parent->setEulerAngles(Vec3(0, 90, 0));
    parent->setLocalScale(Vec3(2));
    child->setLocalPosition(Vec3(0, 0, 1));
    const Vec3 p = child->position();
    EXPECT_NEAR(p.x, 12, 1e-5);  // forward of the parent is +x, scaled by 2
    EXPECT_NEAR(p.z, 0, 1e-5);

    const uint64_t before = child->transformVersion();
    parent->translate(Vec3(0, 1, 0));
    EXPECT_GT(child->transformVersion(), before);
    EXPECT_NEAR(child->position().y, 1, 1e-5);

    child->setParent(nullptr);
    EXPECT_NEAR(child->position().x, 12, 1e-5);
    EXPECT_NEAR(child->localScale().x, 2, 1e-5);
    EXPECT_EQ(s.rootObjects().back(), child);

    // A parent cannot become the child of its own descendant.
    child->setParent(parent);
    parent->setParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
}

TEST_F(EngineTest, FindersFollowTheirRules) {
    Scene& s = open("T", [](Scene&) {});
    GameObject* a = s.createObject("A");
    GameObject* hidden = s.createObject("Hidden");
    hidden->setActive(false);
    GameObject* b = s.createObject("B", a);
    GameObject* c = s.createObject("C", b);
    GameObject* d = s.createObject("D", a);
    c->setTag("Start");
    b->addComponent<Marker>()->value = 1;
    d->addComponent<Marker>()->value = 2;
    a->addComponent<Marker>()->value = 0;

    EXPECT_EQ(s.find("C"), c);
    EXPECT_EQ(s.find("Hidden"), nullptr);
    EXPECT_EQ(s.findRoot("Hidden", true), hidden);
    EXPECT_EQ(s.findRoot("Hidden", false), nullptr);
    EXPECT_EQ(s.findWithTag("Start"), c);
    EXPECT_EQ(a->findInHierarchy("C"), c);
    // Depth-first, parent first.
    EXPECT_EQ(a->getComponentInChildren<Marker>()->value, 0);
    EXPECT_EQ(b->getComponentInChildren<Marker>()->value, 1);
    std::vector<int> order;
    for (Marker* m : a->getComponentsInChildren<Marker>()) order.push_back(m->value);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    b->setActive(false);
    EXPECT_EQ(s.find("C"), nullptr);
    EXPECT_EQ(a->getComponentsInChildren<Marker>().size(), 2u);
    EXPECT_EQ(a->getComponentsInChildren<Marker>(true).size(), 3u);
}

TEST_F(EngineTest, InstantiateNamesTheCopyAfterItsTemplate) {
    ObjectTemplates::add("TileOnOff", [](GameObject& root) { root.addChild("Light"); });
    Scene& s = open("T", [](Scene&) {});
    GameObject* o = s.instantiate("TileOnOff", Vec3(1, 2, 3), quatFromEuler(Vec3(0, 90, 0)));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), "TileOnOff(Clone)");
    EXPECT_EQ(o->name().size(), std::string("TileOnOff").size() + 7);
    EXPECT_NE(o->findChild("Light"), nullptr);
    EXPECT_NEAR(o->position().y, 2, 1e-6);
    EXPECT_EQ(s.instantiate("NoSuchPiece"), nullptr);
    EXPECT_TRUE(Log::contains("Template not found: NoSuchPiece"));
    ObjectTemplates::clear();
}

TEST_F(EngineTest, HooksRunInFrameOrderAndStartComesFirst) {
    std::vector<std::string>& log = gLog;
    log.clear();
    open("T", [&](Scene& s) { s.createObject("R")->addComponent<Recorder>("r"); });
    // The load frame starts the component and runs no step (0 s); one frame of
    // 0.02 s runs one step before the update.
    Engine::runFrame(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"r.enable", "r.start", "r.update", "r.fixed", "r.update"}));
    log.clear();
    Engine::runFrame(0.05);  // two whole steps owed, the rest carried over
    EXPECT_EQ(std::count(log.begin(), log.end(), "r.fixed"), 2);
    Engine::runFrame(0.01);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r.fixed"), 3);
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    std::vector<std::string>& log = gLog;
    log.clear();
    struct Killer : Component {
        GameObject* victim = nullptr;
        bool goneFromFinders = false;
        size_t objectsRightAfter = 0;
        void fixedUpdate() override {
            if (!victim) return;
            scene().destroy(victim);
            goneFromFinders = scene().find("Victim") == nullptr;
            objectsRightAfter = scene().objectCount();
            victim = nullptr;
        }
    };
    Killer* killer = nullptr;
    GameObject* victim = nullptr;
    open("T", [&](Scene& s) {
        killer = s.createObject("Killer")->addComponent<Killer>();
        victim = s.createObject("Victim");
        victim->addComponent<Recorder>("v");
        s.createObject("Child", victim);
    });
    const size_t objects = scene().objectCount();
    killer->victim = victim;
    log.clear();
    Engine::runFrame(0.02);
    EXPECT_TRUE(killer->goneFromFinders);           // skipped by the finders at once
    EXPECT_EQ(killer->objectsRightAfter, objects);  // still in the scene until frame end
    EXPECT_EQ(scene().objectCount(), objects - 2);  // gone, with its child, after it
    // A doomed object takes no further part in the frame, then hears disable and destroy.
    EXPECT_EQ(log, (std::vector<std::string>{"v.disable", "v.destroy"}));
}

TEST_F(EngineTest, SceneLoadsAtFrameEndAndUnknownNamesKeepTheScene) {
    static bool stillHere = false, updatedAfterRequest = false;
    struct Loader : Component {
        void fixedUpdate() override {
            SceneManager::loadScene("Next");
            stillHere = SceneManager::activeScene().name() == "First";
        }
        void update() override { updatedAfterRequest = true; }
    };
    SceneManager::registerScene("Next", [](Scene& s) { s.createObject("InNext"); });
    open("First", [&](Scene& s) { s.createObject("L")->addComponent<Loader>(); });
    SceneManager::loadScene("Nowhere");
    EXPECT_TRUE(Log::contains("Scene 'Nowhere' couldn't be loaded: no such scene"));
    EXPECT_EQ(SceneManager::pendingLoad(), "");
    updatedAfterRequest = false;
    Engine::runFrame(0.02);
    EXPECT_TRUE(stillHere);            // the request did not swap the scene mid-frame
    EXPECT_TRUE(updatedAfterRequest);  // the rest of the frame ran in the old scene
    EXPECT_EQ(scene().name(), "Next");
    EXPECT_NE(scene().find("InNext"), nullptr);
}

TEST_F(EngineTest, DelayedCallsRunOnTimeAndDieWithTheirOwner) {
    std::vector<double> at;
    Marker* owner = nullptr;
    Marker* doomed = nullptr;
    open("T", [&](Scene& s) {
        owner = s.createObject("A")->addComponent<Marker>();
        doomed = s.createObject("B")->addComponent<Marker>();
    });
    const double t0 = Time::time();
    owner->invoke(1.0f, [&] { at.push_back(Time::time() - t0); });
    owner->invoke(0.5f, [&] { at.push_back(Time::time() - t0); });
    bool ran = false;
    doomed->invoke(0.1f, [&] { ran = true; });
    scene().destroy(&doomed->gameObject());
    Engine::runStepFrames(60);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 0.5, 0.021);  // earliest first, in the first frame at or after its time
    EXPECT_NEAR(at[1], 1.0, 0.021);
    EXPECT_GE(at[0], 0.5 - 1e-9);
    EXPECT_FALSE(ran);
}

TEST_F(EngineTest, TasksResumeOncePerFrameAndAreDroppedWithTheirScene) {
    struct Counter : Component {
        int resumed = 0;
        bool finished = false;
        Task run(int frames) {
            for (int i = 0; i < frames; ++i) {
                co_await NextFrame{};
                ++resumed;
            }
            finished = true;
        }
    };
    Counter* c = nullptr;
    open("T", [&](Scene& s) { c = s.createObject("C")->addComponent<Counter>(); });
    c->startTask(c->run(3));
    EXPECT_EQ(c->resumed, 0);
    Engine::runFrame(0.0);
    EXPECT_EQ(c->resumed, 1);
    Engine::runFrames(5, 0.0);
    EXPECT_TRUE(c->finished);
    EXPECT_EQ(scene().scheduler().runningTasks(), 0u);

    // A task waiting when its scene is left never runs its rest.
    static bool handlerRan = false;
    handlerRan = false;
    struct Waiter : Component {
        Task wait() {
            co_await WaitUntil{[] { return false; }};
            handlerRan = true;
        }
    };
    Waiter* w = scene().createObject("W")->addComponent<Waiter>();
    w->startTask(w->wait());
    EXPECT_EQ(scene().scheduler().runningTasks(), 1u);
    SceneManager::registerScene("Other", [](Scene&) {});
    SceneManager::loadScene("Other");
    Engine::runFrames(3, 0.02);
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(scene().scheduler().runningTasks(), 0u);
}

TEST_F(EngineTest, DisablingAndReactivatingFireHooksOnce) {
    std::vector<std::string>& log = gLog;
    log.clear();
    Recorder* r = nullptr;
    GameObject* parent = nullptr;
    open("T", [&](Scene& s) {
        parent = s.createObject("P");
        r = s.createObject("C", parent)->addComponent<Recorder>("c");
    });
    log.clear();
    parent->setActive(false);
    parent->setActive(false);
    r->setEnabled(false);
    parent->setActive(true);  // still disabled itself
    r->setEnabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable", "c.enable"}));
    Engine::runFrame(0.0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c.start"), 0);  // it had started already
}
