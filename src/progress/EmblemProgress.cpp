/*
 * Turns the counters and status strings in GameGlobals, plus the owned counts of the catalogues,
 * into a fraction for an achievement code. The range a code falls in picks the source and the
 * goal, and updateAll stores the results in the emblem entries. Those are snapshots, so updateAll
 * has to run again after the counts change.
 */
#include "progress/EmblemProgress.h"

#include <algorithm>

#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/MarbleCollection.h"

namespace {

constexpr int kLevelSteps[12] = {1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
constexpr int kArtifactSteps[6] = {10, 50, 100, 200, 500, 1000};
constexpr int kMarbleSteps[5] = {2, 5, 10, 15, 20};
constexpr int kAbilitySteps[4] = {1, 2, 5, 9};
constexpr int kEmblemSteps[4] = {5, 10, 50, 120};

// Working in doubles keeps the fraction that integer division would drop, and the clamp holds
// counts beyond the goal at 1. The divisor must not be zero.
float ratio(double value, double divisor) {
    return static_cast<float>(std::clamp(value / divisor, 0.0, 1.0));
}

}  // namespace

float EmblemProgress::compute(int code) {
    using GG = GameGlobals;
    const double L = GG::countOnes(GG::levelStatus);
    const double G = GG::countOnes(GG::goldLevelStatus);
    const double M = MarbleCollection::getUnlockedMarblesCount();
    const double B = AbilityCollection::getUnlockedAbilityCount();
    const double E = EmblemsCollection::getUnlockedEmblemsCount();
    auto granted = [&] { return GG::achievementDone(code) ? 1.0f : 0.0f; };

    if (code >= 0 && code <= 11) return ratio(L, kLevelSteps[code]);
    // Gold medals reuse the level steps, shifted by 12: code 14 has goal 10, so four golds give
    // 0.4.
    if (code >= 12 && code <= 23) return ratio(G, kLevelSteps[code - 12]);
    if (code >= 24 && code <= 29) return ratio(GG::noArtifacts, kArtifactSteps[code - 24]);
    if (code >= 30 && code <= 34) return ratio(M, kMarbleSteps[code - 30]);
    if (code >= 35 && code <= 39) return granted();
    if (code >= 40 && code <= 43) return ratio(B, kAbilitySteps[code - 40]);
    if (code == 44) return ratio(GG::noDeaths, 1);
    if (code == 45) return ratio(GG::noThrows, 100);
    if (code >= 46 && code <= 49) return ratio(E, kEmblemSteps[code - 46]);
    if (code == 50) return ratio(GG::noDeaths, 1000);
    if (code == 51) return ratio(GG::noThrows, 1000);
    if (code == 52) return ratio(GG::noAsteroidHits, 1);
    if (code == 53) return ratio(M + B, 29);
    if (code >= 54 && code <= 59) return granted();
    return 0;
}

void EmblemProgress::updateAll() {
    // The order of codes does not matter, since compute reads purchase flags and never progress.
    for (int c = 0; c < 60; ++c)
        if (emblemData* e = EmblemsCollection::get(c)) e->progress = compute(c);
}
