/*
 * Drives the game loop: each frame applies a waiting scene load, runs the fixed steps that are
 * owed, then updates, renders and cleans up. Leftover time and the step count live in one shared
 * State that init resets. Subsystems are called at set points around the scene's own work, and
 * scene changes are applied only at the two ends of a frame.
 */
#include "platform/runtime/Engine.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace {
// A frame that owes a step but for rounding still runs it: 50 frames of 0.02 s
// give 50 steps with no drift. Step times count whole steps, never a sum.
constexpr double kStep = Time::kFixedDeltaTime;
constexpr double kStepSlack = 1e-9;

struct State {
    bool initialized = false;
    EngineConfig config;
    double accumulator = 0;
    unsigned long long steps = 0;
};
// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
State& state() {
    static State s;
    return s;
}

void applySceneLoad() {
    if (SceneManager::pendingLoad().empty()) return;
    Scene& old = SceneManager::activeScene();
    // Loops over a copy of the list, here and in the other hooks, so a subsystem may add or remove
    // entries during its call without breaking the iteration. The copied shared_ptrs also keep a
    // removed one alive until the loop ends.
    for (const auto& sub : std::vector(Subsystems::all())) sub->sceneUnloading(old);
    // sceneUnloading has already gone out by now; sceneLoaded follows only when the load
    // succeeded.
    if (SceneManager::applyPendingLoad())
        for (const auto& sub : std::vector(Subsystems::all())) sub->sceneLoaded(SceneManager::activeScene());
}
}  // namespace

namespace Engine {

void init(const EngineConfig& config) {
    State& s = state();
    // Shutting down also clears the subsystem list, so on a repeated init, subsystems have to be
    // added after this call.
    if (s.initialized) shutdown();
    s.config = config;
    s.accumulator = 0;
    s.steps = 0;
    Subsystems::clearQuit();
    s.initialized = true;
    TimeControl::reset();
    Log::setClock(0);
    InputFeed::reset();
}

void shutdown() {
    State& s = state();
    if (!s.initialized) return;
    Scene& scene = SceneManager::activeScene();
    // Subsystems hear of the unloading while the scene still exists and before they are cleared
    // themselves.
    for (const auto& sub : std::vector(Subsystems::all())) sub->sceneUnloading(scene);
    SceneManager::unload();
    Subsystems::clear();
    s.initialized = false;
}

bool initialized() { return state().initialized; }
const EngineConfig& config() { return state().config; }

void runFrame(double frameDelta) {
    State& s = state();
    // Time beyond the maximum is dropped, not carried over, which limits how many steps one slow
    // frame can trigger. Negative deltas count as zero.
    frameDelta = std::clamp(frameDelta, 0.0, Time::kMaxFrameDelta);
    TimeControl::beginFrame(frameDelta);
    Log::setClock(Time::time());

    // A load requested before the first frame (or between frames) happens now.
    applySceneLoad();
    for (const auto& sub : std::vector(Subsystems::all())) sub->beginFrame();

    // Taken after the load above and used to the end of the frame; a load requested by a hook in
    // between waits for the applySceneLoad below.
    Scene& scene = SceneManager::activeScene();
    scene.runStarts();
    s.accumulator += frameDelta;
    // With 0.05 s owed and steps of 0.02 s, two steps run and 0.01 s stays for the next frame.
    while (s.accumulator + kStepSlack >= kStep) {
        s.accumulator -= kStep;
        ++s.steps;
        TimeControl::beginFixedStep(double(s.steps) * kStep);
        scene.runFixedUpdate();
        scene.runSystemsStep(kStep);
        TimeControl::endFixedStep();
    }
    // The slack can let a step run slightly early and leave a tiny negative remainder; it is
    // dropped so it cannot build up over many frames.
    if (s.accumulator < 0) s.accumulator = 0;

    scene.runUpdate();
    scene.runLateUpdate();
    for (const auto& sub : std::vector(Subsystems::all())) sub->afterUpdate();
    scene.scheduler().run();

    for (const auto& sub : std::vector(Subsystems::all())) sub->render(scene);
    scene.runGUI();
    for (const auto& sub : std::vector(Subsystems::all())) sub->afterGUI(scene);

    // Destroys finish in the current scene before a requested load may replace it.
    scene.flushDestroys();
    applySceneLoad();
    InputFeed::endFrame();
}

void runStepFrames(int n) {
    // Time left over from earlier frames stays below one step, so each call still runs a single
    // step and passes the remainder on.
    for (int i = 0; i < n; ++i) runFrame(kStep);
}

void runFrames(int n, double frameDelta) {
    for (int i = 0; i < n; ++i) runFrame(frameDelta);
}

}  // namespace Engine
