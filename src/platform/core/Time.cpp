/*
 * Keeps one clock that the TimeControl functions write and the Time functions read. Between
 * beginFixedStep and endFixedStep, time() and deltaTime() answer for the step; otherwise they
 * answer for the frame.
 */
#include "platform/core/Time.h"

namespace {
struct Clock {
    double frameTime = 0;
    double frameDelta = 0;
    double stepTime = 0;
    bool inStep = false;
    double realtime = 0;
    unsigned long long frames = 0;
    unsigned long long steps = 0;
};
Clock clock_;
}  // namespace

namespace Time {
double time() { return clock_.inStep ? clock_.stepTime : clock_.frameTime; }
float deltaTime() { return clock_.inStep ? float(kFixedDeltaTime) : float(clock_.frameDelta); }
float fixedDeltaTime() { return float(kFixedDeltaTime); }
double realtimeSinceStartup() { return clock_.realtime; }
unsigned long long frameCount() { return clock_.frames; }
unsigned long long fixedStepCount() { return clock_.steps; }
bool inFixedStep() { return clock_.inStep; }
}  // namespace Time

namespace TimeControl {
void reset() { clock_ = Clock{}; }
void beginFrame(double frameDelta) {
    clock_.frameDelta = frameDelta;
    clock_.frameTime += frameDelta;
    ++clock_.frames;
}
void beginFixedStep(double stepTime) {
    clock_.stepTime = stepTime;
    clock_.inStep = true;
}
// A step is counted when it ends, so fixedStepCount() excludes the one in progress.
void endFixedStep() {
    clock_.inStep = false;
    ++clock_.steps;
}
void setRealtime(double seconds) { clock_.realtime = seconds; }
}  // namespace TimeControl
