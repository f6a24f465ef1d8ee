/*
 * Holds the chosen level and the settings derived from it in file-level state shared by the whole
 * program. setLevel() replaces both together, while the multisampling in force is tracked apart so
 * it can lag behind current().
 */
#include "platform/render/Quality.h"

#include <algorithm>

namespace {
int gLevel = 3;
QualitySettings gCurrent = Quality::settingsFor(3);
// Must stay below gCurrent, since initialisation runs in file order.
int gAppliedMsaa = gCurrent.msaaSamples;
}  // namespace

const char* Quality::levelName(int level) {
    static const char* names[kLevels] = {"Very low", "Low", "Medium", "High", "Very High", "Ultra"};
    return names[std::clamp(level, 0, kLevels - 1)];
}

QualitySettings Quality::settingsFor(int level) {
    QualitySettings s;
    switch (std::clamp(level, 0, kLevels - 1)) {
        case 0:
            s = {0, 2, false, 0.25f, 0.5f, false, 1};
            break;
        case 1:
            s = {0, 4, false, 0.5f, 0.75f, false, 2};
            break;
        case 2:
            s = {2, 8, true, 0.75f, 1.0f, true, 2};
            break;
        case 3:
            s = {4, 16, true, 1.0f, 1.0f, true, 3};
            break;
        case 4:
            s = {4, 24, true, 1.0f, 1.0f, true, 3};
            break;
        default:
            s = {8, 32, true, 1.0f, 1.0f, true, 3};
            break;
    }
    return s;
}

int Quality::level() { return gLevel; }

void Quality::setLevel(int level, bool applyExpensive) {
    gLevel = std::clamp(level, 0, kLevels - 1);
    gCurrent = settingsFor(gLevel);
    // Skipping this on a change from 3 to 5 leaves 4 samples applied while current() already says
    // 8.
    if (applyExpensive) gAppliedMsaa = gCurrent.msaaSamples;
}

const QualitySettings& Quality::current() { return gCurrent; }
int Quality::appliedMsaaSamples() { return gAppliedMsaa; }
