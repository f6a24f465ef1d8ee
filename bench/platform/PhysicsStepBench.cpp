// One physics step of a large level: 300 static pieces (flat tiles, ramps and
// walls in one merged mesh) with the marble rolling across them.
#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

#include <benchmark/benchmark.h>

namespace {

void buildLevel(Scene& s) {
    for (int i = 0; i < 300; ++i) {
        GameObject* piece = s.createObject("Tile0W (" + std::to_string(i) + ")");
        const int row = i / 15, col = i % 15;
        piece->setPosition(Vec3(float(col) * 4.0f, -0.125f, float(row) * 4.0f));
        if (i % 7 == 3) piece->setEulerAngles(Vec3(0, 90, 0));
        piece->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));
    }
    GameObject* marble = s.createObject("Marble");
    marble->setPosition(Vec3(2, 0.5f, 2));
    marble->addComponent<SphereCollider>()->setRadius(0.5f);
    marble->addComponent<RigidBody>()->setContinuousCollision(true);
}

void rollingStep(benchmark::State& state, float speed) {
    Engine::init(EngineConfig{});
    SceneManager::registerScene("Bench", buildLevel);
    SceneManager::loadScene("Bench");
    Engine::runStepFrames(5);
    Scene& scene = SceneManager::activeScene();
    GameObject* marble = scene.find("Marble");
    auto* rb = marble->getComponent<RigidBody>();
    PhysicsWorld& world = PhysicsWorld::of(scene);
    int n = 0;
    for (auto _ : state) {
        // Keep it rolling diagonally across the pieces, wrapping at the far side.
        if (n++ % 50 == 0) {
            marble->setPosition(Vec3(2, 0.5f, 2));
            rb->setVelocity(Vec3(speed * 0.6f, 0, speed * 0.8f));
            rb->setAngularVelocity(Vec3(speed * 1.6f, 0, -speed * 1.2f));
        }
        world.step(0.02);
        world.dispatchEvents();
    }
    state.counters["triangles"] = world.stats().mergedTriangles;
    Engine::shutdown();
    SceneManager::clearRegistry();
}

void BM_PhysicsStep300PiecesRolling20(benchmark::State& s) { rollingStep(s, 20); }
void BM_PhysicsStep300PiecesRolling100(benchmark::State& s) { rollingStep(s, 100); }
void BM_PhysicsStep300PiecesRolling200(benchmark::State& s) { rollingStep(s, 200); }

}  // namespace

BENCHMARK(BM_PhysicsStep300PiecesRolling20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep300PiecesRolling100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep300PiecesRolling200)->Unit(benchmark::kMicrosecond);

namespace {

// A switching tile turns its collider off and on every step. The first switch
// takes it out of the merged mesh (one rebuild); after that it is a body of its own.
void BM_SwitchingPieceStep300Pieces(benchmark::State& state) {
    Engine::init(EngineConfig{});
    SceneManager::registerScene("Bench", buildLevel);
    SceneManager::loadScene("Bench");
    Engine::runStepFrames(2);
    Scene& scene = SceneManager::activeScene();
    auto* tile = scene.find("Tile0W (7)")->getComponent<BoxCollider>();
    PhysicsWorld& world = PhysicsWorld::of(scene);
    for (auto _ : state) {
        tile->setEnabled(!tile->enabled());
        world.step(0.02);
    }
    state.counters["rebuilds"] = world.stats().mergedRebuilds;
    Engine::shutdown();
    SceneManager::clearRegistry();
}

}  // namespace

BENCHMARK(BM_SwitchingPieceStep300Pieces)->Unit(benchmark::kMicrosecond);
