// Quality: six graphics levels, 0 "Very low" to 5 "Ultra", and what each costs.
//
// The renderer reads current() every frame; changing the level is cheap except
// for multisampling, which rebuilds the frame buffers (only when applyExpensive).
#pragma once

#include <string>

struct QualitySettings {
    int msaaSamples = 4;         // 0 (off), 2, 4 or 8
    int maxLights = 16;          // lights shading a pixel (the brightest first)
    bool specular = true;        // highlights from the lights
    float particleBudget = 1;    // share of each system's particles that are emitted
    float renderScale = 1;       // 3D scene resolution relative to the window
    bool postProcessing = true;  // bloom and vignette may run at this level
    int backdropStars = 3;       // star layers of the space backdrop (1..3)
};

namespace Quality {

constexpr int kLevels = 6;
const char* levelName(int level);  // "Very low" .. "Ultra"
QualitySettings settingsFor(int level);

int level();  // 3 ("High") until set
// Clamps to 0..5. Without applyExpensive, a change of multisampling waits for
// the next call that applies it (as a settings screen does on leaving).
void setLevel(int level, bool applyExpensive = true);
const QualitySettings& current();
int appliedMsaaSamples();

}  // namespace Quality
