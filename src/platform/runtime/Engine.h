// Engine: one frame of the game, in a fixed order.
//
//   input (fed by the runner before the frame)
//   as many physics steps as game time owes, each: fixedUpdate of every
//     component, the physics step, then trigger and collision hooks
//   update, lateUpdate
//   delayed calls and per-frame tasks
//   render and overlay (onGUI)
//   destroys, then a requested scene load
//
// Services such as the renderer, audio and the HTTP client join as Subsystems
// and get their calls at the points of the frame named below.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Subsystem.h"

struct EngineConfig {
    bool headless = true;
    std::string dataDir;  // preferences, logs, the embedded server's database
};

namespace Engine {

void init(const EngineConfig& config);
void shutdown();
bool initialized();
const EngineConfig& config();

// Runs one frame covering frameDelta seconds of game time (clamped to
// Time::kMaxFrameDelta). Physics steps run for every whole 0.02 s owed.
void runFrame(double frameDelta);
// Headless helpers: n whole frames of exactly one physics step (0.02 s) each;
// n frames of dt.
void runStepFrames(int n);
void runFrames(int n, double frameDelta = 1.0 / 60.0);

// The engine's services; the list itself is core's (Subsystems).
inline void addSubsystem(std::shared_ptr<Subsystem> s) { Subsystems::add(std::move(s)); }
inline void removeSubsystem(const Subsystem* s) { Subsystems::remove(s); }
template <class T>
std::shared_ptr<T> findSubsystem() {
    return Subsystems::find<T>();
}
inline const std::vector<std::shared_ptr<Subsystem>>& subsystems() { return Subsystems::all(); }

inline void requestQuit() { Subsystems::requestQuit(); }
inline bool quitRequested() { return Subsystems::quitRequested(); }

}  // namespace Engine
