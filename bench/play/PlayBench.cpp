// Level play on the largest of the shipped tracks that has a recorded solution
// (the first track until solutions are in the tree): a frame's CPU time and the
// physics world's share of it while the marble rolls, and how much faster
// than real time a headless replay of a solution runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/runtime/Engine.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Track {
    int number = 1;
    std::string text, solution;
};

// The largest of tracks 1..10 that has a recorded solution; a stand-in when none has.
const Track& largest() {
    static const Track t = [] {
        Track best;
        char name[96];
        for (int n = 1; n <= 10; ++n) {
            std::snprintf(name, sizeof name, "%s/assets/levels/SDF Track %03d.txt", MARBLE_SOURCE_DIR, n);
            std::string text = readFile(name);
            if (text.size() <= best.text.size()) continue;
            std::snprintf(name, sizeof name, "%s/assets/levels/Solution Track %03d.txt", MARBLE_SOURCE_DIR,
                          n);
            std::string solution = readFile(name);
            if (!solution.empty()) best = {n, text, solution};
        }
        if (best.text.empty()) {
            // No solutions recorded yet: the first track and a throw known to finish it.
            std::snprintf(name, sizeof name, "%s/assets/levels/SDF Track 001.txt", MARBLE_SOURCE_DIR);
            best = {1, readFile(name), "8 0\n"};
        }
        return best;
    }();
    return t;
}

// Median and 99th percentile of the samples, as counters named with `prefix`.
void report(benchmark::State& state, std::vector<double>& us, const std::string& prefix) {
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    state.counters[prefix + "median_us"] = us[us.size() / 2];
    state.counters[prefix + "p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void openLargest() {
    Engine::init(EngineConfig{});
    SolutionPlayer::prepareRun();
    PieceTemplates::registerAll();
    LevelScene::registerScenes();
}

void BM_LevelFrameMarbleRolling(benchmark::State& state) {
    openLargest();
    const Track& t = largest();
    const auto throws = SolutionPlayer::parse(t.solution, nullptr).value_or(std::vector<SolutionThrow>{});
    std::vector<double> frame, physics;
    Scene* scene = nullptr;
    RigidBody* rb = nullptr;
    auto restart = [&] {
        // Each round: the level from its text, the first throw, then frames while it rolls.
        SolutionPlayer::Options o;
        SolutionPlayer::replayText(t.number, t.text, {}, o);
        scene = &SceneManager::activeScene();
        CameraControl* cc = CameraControl::main();
        for (int i = 0; i < 600 && !(cc->controlEnabled && cc->isOnFlatGround()); ++i)
            Engine::runStepFrames(1);
        Engine::runStepFrames(20);
        SolutionPlayer::play({throws.empty() ? SolutionThrow{8, 0} : throws[0]}, SolutionPlayer::Options{});
        rb = scene->find("Marble")->getComponent<RigidBody>();
    };
    int n = 0;
    for (auto _ : state) {
        if (n++ % 400 == 0 || !rb) {
            state.PauseTiming();
            restart();
            // A thrown marble rolling at a steady speed, as in the middle of a throw.
            rb->setVelocity(Vec3(0, 0, 6));
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        Engine::runStepFrames(1);
        const auto t1 = std::chrono::steady_clock::now();
        frame.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report(state, frame, "frame_");
    state.counters["track"] = t.number;
    Engine::shutdown();
    SceneManager::clearRegistry();
}

// The physics world's step alone on the same level, the marble rolling.
void BM_LevelPhysicsStepMarbleRolling(benchmark::State& state) {
    openLargest();
    const Track& t = largest();
    SolutionPlayer::replayText(t.number, t.text, {}, SolutionPlayer::Options{});
    Scene& scene = SceneManager::activeScene();
    CameraControl* cc = CameraControl::main();
    for (int i = 0; i < 600 && !cc->controlEnabled; ++i) Engine::runStepFrames(1);
    Engine::runStepFrames(30);
    GameObject* marble = scene.find("Marble");
    auto* rb = marble->getComponent<RigidBody>();
    const Vec3 start = marble->position();
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        if (n++ % 100 == 0) {
            marble->setPosition(start);
            rb->setVelocity(Vec3(0, 0, 5));
            rb->setAngularVelocity(Vec3(10, 0, 0));
        }
        const auto t0 = std::chrono::steady_clock::now();
        PhysicsWorld::of(scene).step(0.02);
        PhysicsWorld::of(scene).dispatchEvents();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    report(state, times, "");
    state.counters["track"] = t.number;
    Engine::shutdown();
    SceneManager::clearRegistry();
}

// A whole headless replay of the track's solution, scene load included, to
// the end of the completion sequence: game seconds per wall second, and per
// second of this thread's CPU time (the figure that holds on a busy machine).
void BM_HeadlessReplaySpeed(benchmark::State& state) {
    openLargest();
    const Track& t = largest();
    const auto throws = SolutionPlayer::parse(t.solution, nullptr).value_or(std::vector<SolutionThrow>{});
    double game = 0, wall = 0, cpu = 0;
    bool finished = true;
    // Once untimed: the run's one-off work (the marble looks, the piece meshes) is not a replay's.
    SolutionPlayer::replayText(t.number, t.text, throws, SolutionPlayer::Options{});
    for (auto _ : state) {
        SolutionPlayer::Options o;
        o.playToLeave = true;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuSeconds();
        ReplayResult r = SolutionPlayer::replayText(t.number, t.text, throws, o);
        cpu += threadCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        game += r.steps * 0.02;
        finished = finished && r.finished;
        if (!r.finished) state.SetLabel(r.why);
    }
    state.counters["times_real_time"] = wall > 0 ? game / wall : 0;
    state.counters["times_real_time_cpu"] = cpu > 0 ? game / cpu : 0;
    state.counters["finished"] = finished ? 1 : 0;
    state.counters["track"] = t.number;
    Engine::shutdown();
    SceneManager::clearRegistry();
}

}  // namespace

BENCHMARK(BM_LevelFrameMarbleRolling)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_LevelPhysicsStepMarbleRolling)->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_HeadlessReplaySpeed)->Unit(benchmark::kMillisecond)->Iterations(5);
