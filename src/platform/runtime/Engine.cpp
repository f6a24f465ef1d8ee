#include "platform/runtime/Engine.h"

#include "platform/input/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace {
// A frame that owes a step but for rounding still runs it: 50 frames of 0.02 s
// give 50 steps with no drift. Step times count whole steps, never a sum.
constexpr double kStep = Time::kFixedDeltaTime;
constexpr double kStepSlack = 1e-9;

struct State {
    bool initialized = false;
    EngineConfig config;
    std::vector<std::shared_ptr<Subsystem>> subsystems;
    double accumulator = 0;
    unsigned long long steps = 0;
    bool quit = false;
};
State& state() {
    static State s;
    return s;
}

void applySceneLoad() {
    if (SceneManager::pendingLoad().empty()) return;
    State& s = state();
    Scene& old = SceneManager::activeScene();
    for (const auto& sub : std::vector(s.subsystems)) sub->sceneUnloading(old);
    if (SceneManager::applyPendingLoad())
        for (const auto& sub : std::vector(s.subsystems)) sub->sceneLoaded(SceneManager::activeScene());
}
}  // namespace

namespace Engine {

void init(const EngineConfig& config) {
    State& s = state();
    if (s.initialized) shutdown();
    s.config = config;
    s.accumulator = 0;
    s.steps = 0;
    s.quit = false;
    s.initialized = true;
    TimeControl::reset();
    Log::setClock(0);
    InputFeed::reset();
}

void shutdown() {
    State& s = state();
    if (!s.initialized) return;
    Scene& scene = SceneManager::activeScene();
    for (const auto& sub : std::vector(s.subsystems)) sub->sceneUnloading(scene);
    SceneManager::unload();
    s.subsystems.clear();
    s.initialized = false;
}

bool initialized() { return state().initialized; }
const EngineConfig& config() { return state().config; }

void runFrame(double frameDelta) {
    State& s = state();
    frameDelta = std::clamp(frameDelta, 0.0, Time::kMaxFrameDelta);
    TimeControl::beginFrame(frameDelta);
    Log::setClock(Time::time());

    // A load requested before the first frame (or between frames) happens now.
    applySceneLoad();
    for (const auto& sub : std::vector(s.subsystems)) sub->beginFrame();

    Scene& scene = SceneManager::activeScene();
    scene.runStarts();
    s.accumulator += frameDelta;
    while (s.accumulator + kStepSlack >= kStep) {
        s.accumulator -= kStep;
        ++s.steps;
        TimeControl::beginFixedStep(double(s.steps) * kStep);
        scene.runFixedUpdate();
        scene.runSystemsStep(kStep);
        TimeControl::endFixedStep();
    }
    if (s.accumulator < 0) s.accumulator = 0;

    scene.runUpdate();
    scene.runLateUpdate();
    for (const auto& sub : std::vector(s.subsystems)) sub->afterUpdate();
    scene.scheduler().run();

    for (const auto& sub : std::vector(s.subsystems)) sub->render(scene);
    scene.runGUI();
    for (const auto& sub : std::vector(s.subsystems)) sub->afterGUI(scene);

    scene.flushDestroys();
    applySceneLoad();
    InputFeed::endFrame();
}

void runFixedSteps(int n) {
    for (int i = 0; i < n; ++i) runFrame(kStep);
}

void runFrames(int n, double frameDelta) {
    for (int i = 0; i < n; ++i) runFrame(frameDelta);
}

void addSubsystem(std::shared_ptr<Subsystem> sub) {
    if (sub) state().subsystems.push_back(std::move(sub));
}

void removeSubsystem(const Subsystem* sub) {
    auto& v = state().subsystems;
    v.erase(std::remove_if(v.begin(), v.end(), [sub](const auto& p) { return p.get() == sub; }), v.end());
}

const std::vector<std::shared_ptr<Subsystem>>& subsystems() { return state().subsystems; }

void requestQuit() { state().quit = true; }
bool quitRequested() { return state().quit; }

}  // namespace Engine
