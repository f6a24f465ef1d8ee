// A headless engine with one scene built by the test.
#pragma once

#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Gives each test a freshly started engine. A test calls open() first, then drives frames itself
// and looks at the active scene through scene().
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::init(EngineConfig{});
        // Drops the lines logged during start-up, so a test that counts log lines sees only its
        // own.
        Log::clearLines();
    }
    void TearDown() override {
        Engine::shutdown();
        // Removes the builders as well, so a scene name registered by one test is unknown to the
        // next.
        SceneManager::clearRegistry();
    }

    // Registers `name` with the builder and runs the frame that loads it.
    Scene& open(const std::string& name, std::function<void(Scene&)> build) {
        SceneManager::registerScene(name, std::move(build));
        SceneManager::loadScene(name);
        // The frame has a length of zero, so the scene is loaded without game time passing.
        Engine::runFrames(1, 0.0);
        return SceneManager::activeScene();
    }
    Scene& scene() { return SceneManager::activeScene(); }
};

// Has a collider but no RigidBody, so it serves as fixed scenery.
inline GameObject* makeBox(Scene& s, const std::string& name, Vec3 pos, Vec3 size) {
    GameObject* o = s.createObject(name);
    o->setPosition(pos);
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
}

inline GameObject* makeBall(Scene& s, const std::string& name, Vec3 pos, float radius = 0.5f) {
    GameObject* o = s.createObject(name);
    o->setPosition(pos);
    o->addComponent<SphereCollider>()->setRadius(radius);
    auto* rb = o->addComponent<RigidBody>();
    // Continuous collision keeps a fast ball from passing through a thin collider between two
    // physics steps.
    rb->setContinuousCollision(true);
    return o;
}
