// One physics step of a level at the size of the largest track: 1,000 static
// pieces, 50 moving platforms, 30 triggers, the marble rolling across them.
// Reports the median, 99th percentile and worst step, since a hitch matters
// more to a player than the mean. Steps are timed in this thread's CPU time,
// so another process taking the core does not read as a hitch of ours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/runtime/Engine.h"

namespace {

double cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// Slides its object back and forth along x.
struct Slide : Component {
    Vec3 origin{0};
    float phase = 0;
    int steps = 0;
    void fixedUpdate() override {
        ++steps;
        const float t = float(steps) * 0.02f + phase;
        gameObject().setPosition(origin + Vec3(3.0f * std::sin(t), 0, 0));
    }
};

void buildLevel(Scene& s) {
    // 1,000 tiles in a 40 x 25 grid, every 9th turned, some ramps and walls.
    for (int i = 0; i < 1000; ++i) {
        GameObject* piece = s.createObject("Tile (" + std::to_string(i) + ")");
        const int row = i / 40, col = i % 40;
        piece->setPosition(Vec3(float(col) * 4.0f, -0.125f, float(row) * 4.0f));
        if (i % 9 == 4) piece->setEulerAngles(Vec3(0, 90, 0));
        piece->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));
    }
    for (int i = 0; i < 50; ++i) {
        GameObject* p = s.createObject("Platform (" + std::to_string(i) + ")");
        auto* slide = p->addComponent<Slide>();
        slide->origin = Vec3(float(i % 10) * 16.0f + 2, 3.0f + float(i / 10) * 2, 110);
        slide->phase = float(i) * 0.37f;
        p->setPosition(slide->origin);
        auto* box = p->addComponent<BoxCollider>();
        box->setSize(Vec3(4, 0.25f, 4));
        box->setMergeable(false);
    }
    for (int i = 0; i < 30; ++i) {
        GameObject* t = s.createObject("Trigger (" + std::to_string(i) + ")");
        t->setPosition(Vec3(float(i % 10) * 16.0f + 2, 1.0f, float(i / 10) * 30.0f + 10));
        auto* box = t->addComponent<BoxCollider>();
        box->setSize(Vec3(4, 2, 0.5f));
        box->setTrigger(true);
    }
    GameObject* marble = s.createObject("Marble");
    marble->setPosition(Vec3(2, 0.5f, 2));
    marble->addComponent<SphereCollider>()->setRadius(0.5f);
    marble->addComponent<RigidBody>()->setContinuousCollision(true);
}

void levelStep(benchmark::State& state, float speed) {
    Engine::init(EngineConfig{});
    SceneManager::registerScene("Bench", buildLevel);
    SceneManager::loadScene("Bench");
    Engine::runStepFrames(5);
    Scene& scene = SceneManager::activeScene();
    GameObject* marble = scene.find("Marble");
    auto* rb = marble->getComponent<RigidBody>();
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        // Roll diagonally across the grid, starting over before the far side.
        if (n++ % 40 == 0) {
            marble->setPosition(Vec3(2, 0.5f, 2));
            rb->setVelocity(Vec3(speed * 0.6f, 0, speed * 0.8f));
            rb->setAngularVelocity(Vec3(speed * 1.6f, 0, -speed * 1.2f));
        }
        const double t0 = cpuMicros();
        Engine::runStepFrames(1);
        times.push_back(cpuMicros() - t0);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["worst_us"] = times.back();
    }
    Engine::shutdown();
    SceneManager::clearRegistry();
}

// Twenty platforms start one per step (their component marks them as moving):
// the worst step should stay near the median, with no rebuild of the mesh.
struct Starter : Component {
    bool running = false;
    int steps = 0;
    Vec3 origin{0};
    bool movesObject() const override { return true; }
    void fixedUpdate() override {
        if (!running) return;
        ++steps;
        gameObject().setPosition(origin + Vec3(0, 0, 2.0f * std::sin(float(steps) * 0.05f)));
    }
};

void BM_TwentyPlatformsStartingOnePerStep(benchmark::State& state) {
    std::vector<double> times;
    int rebuilds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::init(EngineConfig{});
        std::vector<Starter*> starters;
        SceneManager::registerScene("Bench", [&](Scene& s) {
            buildLevel(s);
            for (int i = 0; i < 20; ++i) {
                GameObject* p = s.createObject("Starter (" + std::to_string(i) + ")");
                p->setPosition(Vec3(float(i) * 5.0f, 6, 60));
                auto* st = p->addComponent<Starter>();
                st->origin = p->position();
                starters.push_back(st);
                p->addComponent<BoxCollider>()->setSize(Vec3(4, 0.25f, 4));
            }
        });
        SceneManager::loadScene("Bench");
        Engine::runStepFrames(5);
        const int before = PhysicsWorld::of(SceneManager::activeScene()).stats().mergedRebuilds;
        state.ResumeTiming();
        for (int i = 0; i < 40; ++i) {
            if (i < 20) starters[size_t(i)]->running = true;
            const double t0 = cpuMicros();
            Engine::runStepFrames(1);
            times.push_back(cpuMicros() - t0);
        }
        state.PauseTiming();
        rebuilds += PhysicsWorld::of(SceneManager::activeScene()).stats().mergedRebuilds - before;
        Engine::shutdown();
        SceneManager::clearRegistry();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_us"] = times.back();
    state.counters["rebuilds"] = rebuilds;
}

// The first step of the level: it merges the 1,000 static pieces into one mesh.
void BM_FirstStepMerges1000Pieces(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Engine::init(EngineConfig{});
        SceneManager::registerScene("Bench", buildLevel);
        SceneManager::loadScene("Bench");
        Engine::runFrames(1, 0.0);  // loads the scene, steps nothing
        state.ResumeTiming();
        Engine::runStepFrames(1);
        state.PauseTiming();
        Engine::shutdown();
        SceneManager::clearRegistry();
        state.ResumeTiming();
    }
}

void BM_LevelStep1000PiecesMarble20(benchmark::State& s) { levelStep(s, 20); }
void BM_LevelStep1000PiecesMarble150(benchmark::State& s) { levelStep(s, 150); }

}  // namespace

BENCHMARK(BM_LevelStep1000PiecesMarble20)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_LevelStep1000PiecesMarble150)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_FirstStepMerges1000Pieces)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TwentyPlatformsStartingOnePerStep)->Unit(benchmark::kMicrosecond)->Iterations(20);
