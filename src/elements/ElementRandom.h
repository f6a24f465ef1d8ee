// ElementRandom: the random draws of the level elements (a platform's phase, a
// falling object's delay and tumble, a generator's points). Each component keeps
// its own generator seeded from where it stands, so a level plays the same way
// on every run and every attempt: a replayed solution ends where it ended before.
#pragma once

#include <cstdint>

#include "platform/core/MathTypes.h"

class ElementRandom {
public:
    explicit ElementRandom(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull; }
    // Seed from a world position (and a salt for two generators on one spot).
    void reseed(Vec3 at, uint64_t salt = 0);

    uint64_t next();
    float uniform(float lo, float hi);  // [lo, hi]
    int wholeNumber(int lo, int hi);    // lo..hi inclusive

private:
    uint64_t state_ = 1;
};
