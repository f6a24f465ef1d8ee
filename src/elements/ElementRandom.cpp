#include "elements/ElementRandom.h"

#include <cmath>

void ElementRandom::reseed(Vec3 at, uint64_t salt) {
    // Millimetres: a piece placed at the same spot draws the same numbers.
    auto mm = [](float v) { return uint64_t(int64_t(std::llround(double(v) * 1000.0))); };
    reseed(mm(at.x) * 73856093ull ^ mm(at.y) * 19349663ull ^ mm(at.z) * 83492791ull ^ salt * 2654435761ull);
}

uint64_t ElementRandom::next() {
    // splitmix64: small, fast and the same on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float ElementRandom::uniform(float lo, float hi) {
    const double u = double(next() >> 11) / double(1ull << 53);
    return lo + float(u * (double(hi) - double(lo)));
}

int ElementRandom::wholeNumber(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + int(next() % uint64_t(hi - lo + 1));
}
