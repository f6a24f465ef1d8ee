// A level step with every element moving: the largest track with elements
// (found among the stored tracks when the benchmark starts), and Track 030,
// the long one through every element, each with its solution played throw by
// throw. Each whole step frame is timed (the components' physics step, the
// physics world and its events, the null renderer), in this thread's CPU time,
// with the median, 99th percentile and worst step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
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

constexpr int kLongTrack = 30;
constexpr const char* kElementKinds[] = {"TileOnOff",        "Platform",       "JumpingTile", "HoveringTile",
                                         "Pipe_Accelerated", "TileTeleportIn", "ForceField",  "TileInstable"};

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

std::vector<SolutionThrow> solution(int track) {
    char path[64];
    std::snprintf(path, sizeof path, "levels/Solution Track %03d", track);
    const auto text = Resources::loadText(path);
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

// The stored track with the most pieces among those with an element.
int largestElementTrack() {
    int best = kLongTrack;
    size_t most = 0;
    for (int n = 1; n <= 100; ++n) {
        const auto& lines = TavoLevels::lines(n - 1);
        bool element = false;
        for (const std::string& l : lines)
            for (const char* k : kElementKinds) element = element || l.rfind(k, 0) == 0;
        if (element && lines.size() > most) most = lines.size(), best = n;
    }
    return best;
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
    const int track = state.range(0) > 0 ? int(state.range(0)) : largestElementTrack();
    const auto throws = solution(track);
    std::vector<double> steps;
    size_t next = 0;
    auto restart = [&] {
        SceneManager::loadScene(GameGlobals::levelSceneName(track));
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
    state.counters["track"] = track;
    state.counters["throws"] = thrown;
    Engine::shutdown();
    SceneManager::clearRegistry();
}
// 0: the largest track with elements.
BENCHMARK(BM_ElementTrackStep)->Arg(0)->Arg(kLongTrack)->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
