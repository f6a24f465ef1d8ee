// Synth: the small building blocks of our sound effects and music.
//
// Oscillators keep their phase in doubles so long notes stay in tune; filters
// are the textbook one-pole and state-variable forms; the reverb is a
// Schroeder network. None of them reads a clock or a global random source.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Noise.h"

constexpr double kTwoPi = 6.283185307179586;

inline float midiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

struct Phase {
    double p = 0;
    float step(double hz, int rate) {
        p += hz / rate;
        p -= std::floor(p);
        return static_cast<float>(p);
    }
};

inline float sine01(float ph) { return static_cast<float>(std::sin(ph * kTwoPi)); }
inline float triangle01(float ph) { return 4.0f * std::fabs(ph - 0.5f) - 1.0f; }
// Band-limited enough for our pitches: a saw with a polyBLEP correction at the wrap.
inline float saw01(float ph, float dt) {
    float v = 2.0f * ph - 1.0f;
    if (ph < dt) {
        const float t = ph / dt;
        v -= t + t - t * t - 1.0f;
    } else if (ph > 1.0f - dt) {
        const float t = (ph - 1.0f) / dt;
        v -= t * t + t + t + 1.0f;
    }
    return v;
}
inline float square01(float ph, float dt, float width = 0.5f) {
    float shifted = ph + (1.0f - width);
    shifted -= std::floor(shifted);
    return 0.5f * (saw01(ph, dt) - saw01(shifted, dt));
}

class WhiteNoise {
public:
    explicit WhiteNoise(uint64_t seed) : rng_(seed) {}
    float next() { return rng_.uniform() * 2.0f - 1.0f; }

private:
    Rng rng_;
};

struct OnePole {
    float z = 0;
    float lowpass(float x, float hz, int rate) {
        const float a = 1.0f - std::exp(static_cast<float>(-kTwoPi) * hz / rate);
        z += a * (x - z);
        return z;
    }
    float highpass(float x, float hz, int rate) { return x - lowpass(x, hz, rate); }
};

// Chamberlin state-variable filter; q from 0.5 (soft) to ~10 (ringing).
struct Svf {
    float low = 0, band = 0;
    void run(float x, float hz, float q, int rate) {
        const float f = 2.0f * std::sin(static_cast<float>(M_PI) * std::min(hz, rate * 0.2f) / rate);
        const float damp = 1.0f / q;
        for (int i = 0; i < 2; ++i) {  // two half steps keep it stable at high cutoffs
            const float high = x - low - damp * band;
            band += 0.5f * f * high;
            low += 0.5f * f * band;
        }
    }
    float lp(float x, float hz, float q, int rate) {
        run(x, hz, q, rate);
        return low;
    }
    float bp(float x, float hz, float q, int rate) {
        run(x, hz, q, rate);
        return band;
    }
};

// Attack-decay-sustain-release in seconds; gate time is the note's length.
inline float adsr(float t, float gate, float a, float d, float s, float r) {
    if (t < 0) return 0;
    float lvl;
    if (t < a)
        lvl = t / a;
    else if (t < a + d)
        lvl = 1.0f - (1.0f - s) * (t - a) / d;
    else
        lvl = s;
    if (t > gate) {
        const float atGate = gate < a ? gate / a : (gate < a + d ? 1.0f - (1.0f - s) * (gate - a) / d : s);
        lvl = atGate * std::max(0.0f, 1.0f - (t - gate) / r);
    }
    return lvl;
}

inline float expDecay(float t, float tau) { return t < 0 ? 0 : std::exp(-t / tau); }

// A mono Schroeder reverb: four combs in parallel into two all-passes.
class Reverb {
public:
    Reverb(int rate, float size, float damping, int spread = 0) : damp_(damping) {
        const int combs[4] = {1116, 1188, 1277, 1356}, passes[2] = {556, 441};
        for (int i = 0; i < 4; ++i)
            comb_[i].assign(static_cast<size_t>((combs[i] + spread) * size * rate / 44100), 0.0f);
        for (int i = 0; i < 2; ++i)
            pass_[i].assign(static_cast<size_t>((passes[i] + spread) * rate / 44100), 0.0f);
        feedback_ = 0.7f + 0.28f * std::clamp(size - 0.5f, 0.0f, 1.0f);
    }
    float process(float x) {
        float out = 0;
        for (int i = 0; i < 4; ++i) {
            auto& buf = comb_[i];
            const size_t k = ci_[i];
            const float y = buf[k];
            store_[i] = y * (1 - damp_) + store_[i] * damp_;
            buf[k] = x + store_[i] * feedback_;
            ci_[i] = (k + 1) % buf.size();
            out += y;
        }
        out *= 0.25f;
        for (int i = 0; i < 2; ++i) {
            auto& buf = pass_[i];
            const size_t k = pi_[i];
            const float b = buf[k];
            buf[k] = out + b * 0.5f;
            out = b - out * 0.5f;
            pi_[i] = (k + 1) % buf.size();
        }
        return out;
    }

private:
    std::array<std::vector<float>, 4> comb_;
    std::array<std::vector<float>, 2> pass_;
    std::array<size_t, 4> ci_{};
    std::array<float, 4> store_{};
    std::array<size_t, 2> pi_{};
    float feedback_ = 0.84f, damp_ = 0.3f;
};
