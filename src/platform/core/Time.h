// Game time. Virtual: the windowed runner advances it from the clock, the
// headless runner by exact steps, so a run is the same on every machine.
#pragma once

namespace Time {

// Seconds per physics step (50 per second): the one place this length is set.
constexpr double kFixedDeltaTime = 0.02;
constexpr double kMaxFrameDelta = 0.1;  // a longer frame is clamped (at most 5 steps)

// Seconds of game time, in double so that a state machine compares the same
// way however long the scene has run: inside fixedUpdate the time of the
// current physics step, elsewhere the time of the current frame.
double time();
// Seconds the current phase covers: the fixed step inside fixedUpdate, else the frame.
float deltaTime();
float fixedDeltaTime();
// Seconds of real time since the engine started (for frame pacing, never for game rules).
double realtimeSinceStartup();
unsigned long long frameCount();
unsigned long long fixedStepCount();
bool inFixedStep();

}  // namespace Time

// The engine's side of the clock.
namespace TimeControl {
void reset();
void beginFrame(double frameDelta);  // advances frame time
void beginFixedStep(double stepTime);
void endFixedStep();
void setRealtime(double seconds);
}  // namespace TimeControl
