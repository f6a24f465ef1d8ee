// A level step with every element moving: the largest track with elements
// (Track 030: switching, unstable and jumping tiles, a teleport, the
// accelerated pipe, a lift and force fields), its solution played throw by
// throw. Each whole step frame is timed (the components' physics step, the
// physics world and its events, the null renderer), in this thread's CPU time,
// with the median, 99th percentile and worst step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"
#include "progress/GameGlobals.h"

namespace {

constexpr int kTrack = 30;

double cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

void report(benchmark::State& state, std::vector<double>& us, const std::string& prefix) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters[prefix + "median_us"] = us[us.size() / 2];
    state.counters[prefix + "p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters[prefix + "max_us"] = us.back();
}

std::vector<SolutionThrow> solution() {
    const auto text = Resources::loadText("levels/Solution Track 030");
    return SolutionPlayer::parse(text.value_or(""), nullptr).value_or(std::vector<SolutionThrow>{});
}

void open() {
    Engine::init(EngineConfig{});
    Resources::setRoot(std::string(MARBLE_SOURCE_DIR) + "/assets");
    SolutionPlayer::prepareRun();
    PieceTemplates::registerAll();
    TavoLevels::loadAll();
    LevelScene::registerScenes();
    Screen::setSize(1280, 720);
}

// The pointer drag of a throw, one frame each: press on the marble, drag, release.
void throwNow(CameraControl& cc, SolutionThrow t) {
    GameObject* marble = SceneManager::activeScene().find("Marble");
    const Vec3 p = Camera::main()->worldToScreenPoint(marble->position());
    const auto d = SolutionPlayer::dragFor(t.power, t.angle, cc.headingAngle);
    InputFeed::mouseMove(Vec2(p.x, p.y));
    InputFeed::mouseButton(0, true);
    Engine::runStepFrames(1);
    InputFeed::mouseMove(Vec2(p.x + d.dx, p.y + d.dy));
    Engine::runStepFrames(1);
    InputFeed::mouseButton(0, false);
    Engine::runStepFrames(1);
}

// Throw after throw, every step of the level timed while the elements move.
void BM_ElementTrackStep(benchmark::State& state) {
    open();
    const auto throws = solution();
    std::vector<double> steps;
    size_t next = 0;
    auto restart = [&] {
        SceneManager::loadScene(GameGlobals::levelSceneName(kTrack));
        Engine::runStepFrames(1);
        next = 0;
    };
    restart();
    int sinceThrow = 0, thrown = 0;
    for (auto _ : state) {
        CameraControl* cc = CameraControl::main();
        // The player's throws, made between timed steps once the marble rests.
        if (cc && cc->controlEnabled && !cc->isMoving() && cc->isOnFlatGround() && sinceThrow > 30) {
            state.PauseTiming();
            if (next >= throws.size()) {
                restart();
            } else {
                throwNow(*cc, throws[next++]);
                ++thrown;
            }
            sinceThrow = 0;
            state.ResumeTiming();
        }
        const double t0 = cpuMicros();
        Engine::runStepFrames(1);
        steps.push_back(cpuMicros() - t0);
        ++sinceThrow;
    }
    report(state, steps, "step_");
    state.counters["track"] = kTrack;
    state.counters["throws"] = thrown;
    Engine::shutdown();
    SceneManager::clearRegistry();
}
BENCHMARK(BM_ElementTrackStep)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
