#include "app/Sandbox.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"

namespace {

// Gives the marble one push, then reports when it reaches the goal.
class SandboxMarble : public Component {
public:
    void start() override {
        if (auto* rb = getComponent<RigidBody>()) rb->setVelocity(Vec3(0, 0, 12));
    }
};

// A marble that falls off is put back at the start, as a level's reset volume does.
class SandboxReset : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        if (other.gameObject().name() != "Marble") return;
        other.gameObject().setPosition(Vec3(0, 0.5f, 0));
        if (auto* rb = other.gameObject().getComponent<RigidBody>()) {
            rb->setVelocity(Vec3(0, 0, 12));
            rb->setAngularVelocity(Vec3(0));
        }
        Log::info("RESET");
    }
};

class SandboxGoal : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        if (other.gameObject().name() == "Marble") Log::info("GOAL");
    }
};

void buildSandbox(Scene& scene) {
    for (int i = 0; i < 10; ++i) {
        GameObject* tile = scene.createObject("Tile0W (" + std::to_string(i) + ")");
        tile->setPosition(Vec3(0, -0.125f, float(i) * 4.0f));
        tile->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));
        tile->setTag("HideObject");
    }
    GameObject* ramp = scene.createObject("Ramp30");
    ramp->setPosition(Vec3(0, 1.0f, 42.0f));
    ramp->setEulerAngles(Vec3(-30, 0, 0));
    ramp->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));

    GameObject* goal = scene.createObject("End");
    goal->setPosition(Vec3(0, 0.5f, 30.0f));
    auto* trigger = goal->addComponent<BoxCollider>();
    trigger->setSize(Vec3(4, 1, 2));
    trigger->setTrigger(true);
    goal->addComponent<SandboxGoal>();

    GameObject* fall = scene.createObject("ResetTrigger");
    fall->setPosition(Vec3(0, -20, 20));
    auto* volume = fall->addComponent<BoxCollider>();
    volume->setSize(Vec3(200, 4, 200));
    volume->setTrigger(true);
    fall->addComponent<SandboxReset>();

    GameObject* marble = scene.createObject("Marble");
    marble->setPosition(Vec3(0, 0.5f, 0));
    marble->addComponent<SphereCollider>()->setRadius(0.5f);
    auto* rb = marble->addComponent<RigidBody>();
    rb->setContinuousCollision(true);
    marble->addComponent<SandboxMarble>();
}

}  // namespace

void registerSandboxScene() { SceneManager::registerScene("Sandbox", buildSandbox); }
