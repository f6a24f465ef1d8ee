// Noise: a seeded random source and tileable noise for textures and sounds.
//
// Everything here is integer hashing and plain float arithmetic, so the same
// seed gives the same numbers on every machine (no std distributions, whose
// results differ between standard libraries).
#pragma once

#include <cmath>
#include <cstdint>

class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>(next() >> 40) / 16777216.0f; }  // [0, 1)
    float range(float a, float b) { return a + (b - a) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t s_;
};

inline uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h =
        seed * 0x27d4eb2du ^ static_cast<uint32_t>(x) * 0x85ebca6bu ^ static_cast<uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}
inline float hashUnit(int x, int y, uint32_t seed) { return (hash3(x, y, seed) >> 8) / 16777216.0f; }

inline int wrapInt(int v, int p) {
    const int r = v % p;
    return r < 0 ? r + p : r;
}

// Value noise in [0, 1] that repeats every `period` units in x and y.
inline float valueNoise(float x, float y, int period, uint32_t seed) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    auto v = [&](int i, int j) { return hashUnit(wrapInt(xi + i, period), wrapInt(yi + j, period), seed); };
    const float a = v(0, 0) + (v(1, 0) - v(0, 0)) * ux;
    const float b = v(0, 1) + (v(1, 1) - v(0, 1)) * ux;
    return a + (b - a) * uy;
}

// Fractal noise in about [0, 1]; u, v in [0, 1) of one tile, base cells per tile.
inline float fbm(float u, float v, int base, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int p = base;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * p, v * p, p, seed + o * 101u);
        norm += amp;
        amp *= 0.5f;
        p *= 2;
    }
    return sum / norm;
}

struct Cell {
    float d1, d2;  // distances to the nearest and second nearest feature point, in cells
    uint32_t id;   // hash of the nearest cell
};

// Tileable cellular noise: `period` cells per tile, one feature point per cell.
inline Cell voronoi(float u, float v, int period, uint32_t seed) {
    const float x = u * period, y = v * period;
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    Cell c{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int cx = wrapInt(xi + i, period), cy = wrapInt(yi + j, period);
            const float px = xi + i + hashUnit(cx, cy, seed), py = yi + j + hashUnit(cx, cy, seed + 7u);
            const float d = std::hypot(px - x, py - y);
            if (d < c.d1) {
                c.d2 = c.d1;
                c.d1 = d;
                c.id = hash3(cx, cy, seed + 13u);
            } else if (d < c.d2) {
                c.d2 = d;
            }
        }
    return c;
}
