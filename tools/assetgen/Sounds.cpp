/*
 * Synthesises the game's sound effects by name, as mono clips. One-shot effects are small
 * functions of time, sampled in order and then brought to a common loudness with faded ends.
 * Looping hums are built separately so that their last sample runs on into their first, and they
 * skip that last stage. Oscillators, filters and noise sources live outside the sampled lambdas
 * and advance one step per call, so a clip depends on being sampled once per step from start to
 * end. Noise seeds are fixed, so a name gives the same clip each time.
 */
#include "Sounds.h"

#include <cmath>
#include <functional>
#include <map>

#include "Synth.h"
#include "progress/ResourceCatalog.h"

namespace {

constexpr int kRate = 44100;

// Renders `seconds` of mono sound from f(t, i) with t in seconds.
Audio render(float seconds, const std::function<float(float)>& f) {
    // Calls f exactly once per sample in rising time, which the captured oscillators and filters
    // rely on: a skipped or repeated call would shift their pitch and state.
    Audio a;
    a.rate = kRate;
    a.channels = 1;
    const size_t n = static_cast<size_t>(seconds * kRate);
    a.samples.resize(n);
    for (size_t i = 0; i < n; ++i) a.samples[i] = f(static_cast<float>(i) / kRate);
    return a;
}

// Levels every effect to about the same loudness (RMS near -17 dBFS), with the
// peak kept at or under `peak` so nothing clips.
void finish(Audio& a, float peak = 0.7f) {
    // Peak scaling comes first, then loudness can only lower the clip, so the peak limit still
    // holds. A clip with RMS 0.28 is halved to reach 0.14. The fades come last, on the final
    // levels.
    normalise(a, peak);
    double sum = 0;
    for (float s : a.samples) sum += static_cast<double>(s) * s;
    // An empty clip counts as silent here, which avoids dividing by zero.
    const float rms = a.samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / a.samples.size()));
    const float target = 0.14f;
    if (rms > target)
        for (float& s : a.samples) s *= target / rms;
    fadeEnds(a, 0.002f, 0.015f);
}

// Adds a little room to a dry effect.
void addRoom(Audio& a, float wet, float size = 0.6f) {
    // The clip keeps its length, so echo past its end is cut off. Effects that use this are
    // rendered longer than their dry sound, and the closing fade in finish softens the cut.
    Reverb rv(a.rate, size, 0.4f);
    for (float& s : a.samples) s = s + wet * rv.process(s);
}

// A sweep tone whose frequency moves from f0 to f1 (exponentially) over the clip.
struct Sweep {
    Phase ph;
    // Moves by equal ratios, which the ear hears as an even glide: halfway from 300 to 640 Hz it
    // is at about 438 Hz, not 470. Both frequencies must be above zero.
    float operator()(float t, float len, float f0, float f1, int rate) {
        const float hz = f0 * std::pow(f1 / f0, std::clamp(t / len, 0.0f, 1.0f));
        return sine01(ph.step(hz, rate));
    }
};

Audio hover() {
    Sweep s;
    return render(0.09f, [&](float t) { return s(t, 0.09f, 1200, 1600, kRate) * expDecay(t, 0.025f); });
}

Audio launcher(bool up) {
    Phase p1, p2;
    Svf f;
    const float len = up ? 0.38f : 0.3f;
    return render(len, [&](float t) {
        const float k = t / len;
        // Up climbs from 180 to 700 Hz, slowly at first because k is squared; down falls evenly
        // from 600 to 180 Hz. The filter below opens or closes in the same direction.
        const float hz = up ? 180 + 520 * k * k : 600 - 420 * k;
        const float dt = static_cast<float>(hz / kRate);
        const float tone = saw01(p1.step(hz, kRate), dt) * 0.5f + sine01(p2.step(hz * 2, kRate)) * 0.3f;
        // The rising version still has 0.6 of its level at the end, so it leans on the fade in
        // finish to close without a click.
        const float env = up ? std::min(1.0f, t / 0.05f) * (1 - 0.4f * k) : expDecay(t, 0.12f);
        return f.lp(tone, 600 + 2400 * (up ? k : 1 - k), 1.5f, kRate) * env;
    });
}

Audio boost() {
    WhiteNoise n(11);
    Svf f;
    Phase thump, rise;
    return render(0.85f, [&](float t) {
        // The noise filter opens from 300 to 5300 Hz in a quarter of a second while the noise
        // itself dies away, so the burst brightens as it passes.
        const float whoosh =
            f.lp(n.next(), 300 + 5000 * std::min(1.0f, t / 0.25f), 1.2f, kRate) * expDecay(t, 0.3f);
        // A thump that falls from 130 Hz toward 40 Hz, under a tone that climbs to 1050 Hz in half
        // a second.
        const float low = sine01(thump.step(90 * std::exp(-t * 6) + 40, kRate)) * expDecay(t, 0.15f);
        const float up =
            sine01(rise.step(150 + 900 * std::min(1.0f, t / 0.5f), kRate)) * 0.35f * expDecay(t, 0.35f);
        return whoosh * 0.8f + low + up;
    });
}

Audio stopSound() {
    WhiteNoise n(12);
    Svf f;
    Phase p;
    return render(0.45f, [&](float t) {
        const float hz = 420 * std::exp(-t * 5) + 60;
        // A narrow noise band slides from 1800 down to 1260 Hz by the end of the clip, over a
        // square tone dropping from 480 Hz.
        const float screech = f.bp(n.next(), 1800 - 1200 * t, 6.0f, kRate) * expDecay(t, 0.12f);
        const float body = square01(p.step(hz, kRate), hz / kRate) * 0.4f * expDecay(t, 0.15f);
        return screech + body;
    });
}

// A bell-like note: a few inharmonic partials, each fading on its own.
float bell(float t, float hz, float tau) {
    // Phase is computed from t, not kept in an oscillator, so one clip can call this for several
    // notes with shifted times. Callers mute it for negative t, where the decay would grow instead
    // of fade. The upper partials die sooner, leaving the plain fundamental.
    return (sine01(static_cast<float>(std::fmod(t * hz, 1.0))) * 1.0f +
            sine01(static_cast<float>(std::fmod(t * hz * 2.76, 1.0))) * 0.5f * expDecay(t, tau * 0.5f) +
            sine01(static_cast<float>(std::fmod(t * hz * 5.4, 1.0))) * 0.25f * expDecay(t, tau * 0.25f)) *
           expDecay(t, tau);
}

Audio pickup() {
    Audio a = render(0.5f, [](float t) {
        // Two notes seven semitones apart, the higher one 70 ms later, overlapping the first.
        return bell(t, midiToHz(88), 0.12f) * 0.7f +
               bell(t - 0.07f, midiToHz(95), 0.18f) * (t > 0.07f ? 1.0f : 0.0f);
    });
    addRoom(a, 0.25f);
    return a;
}

Audio shardBreak() {
    Rng r(13);
    float freqs[7], starts[7];
    // Pitch and start time are drawn in turn from one stream, so changing the number of pieces
    // keeps the earlier ones as they were.
    for (int i = 0; i < 7; ++i) {
        freqs[i] = r.range(2500, 6000);
        starts[i] = r.range(0, 0.12f);
    }
    WhiteNoise n(14);
    OnePole hp;
    Audio a = render(0.55f, [&](float t) {
        // A very short burst of hissy noise marks the crack; the seven pings then scatter over the
        // first 0.12 s.
        float s = hp.highpass(n.next(), 3000, kRate) * expDecay(t, 0.01f);
        for (int i = 0; i < 7; ++i)
            if (t >= starts[i])
                s += sine01(static_cast<float>(std::fmod((t - starts[i]) * freqs[i], 1.0))) * 0.3f *
                     expDecay(t - starts[i], 0.08f);
        return s;
    });
    addRoom(a, 0.3f);
    return a;
}

Audio levelComplete() {
    // A rising major arpeggio that lands on a held chord.
    const float notes[5] = {72, 76, 79, 84, 88};
    Audio a = render(1.9f, [&](float t) {
        float s = 0;
        for (int i = 0; i < 5; ++i) {
            const float st = i * 0.11f;
            if (t < st) continue;
            const float tt = t - st, hz = midiToHz(notes[i]);
            const float tone = sine01(static_cast<float>(std::fmod(tt * hz, 1.0))) +
                               0.3f * sine01(static_cast<float>(std::fmod(tt * hz * 2, 1.0)));
            // Later notes are held for less time, so the chord lets go almost together: the first
            // is held until 1.0 s, the last, starting at 0.44 s, until 1.22 s. The rest of the 1.9
            // s is for the release and the echo.
            s += tone * adsr(tt, 1.0f - st * 0.5f, 0.01f, 0.2f, 0.5f, 0.6f) * 0.3f;
        }
        return s;
    });
    addRoom(a, 0.45f, 0.9f);
    return a;
}

Audio tick() {
    Phase p;
    return render(0.04f, [&](float t) { return sine01(p.step(1500, kRate)) * expDecay(t, 0.006f); });
}

Audio tile(bool on) {
    Sweep s;
    WhiteNoise n(15);
    OnePole lp;
    return render(on ? 0.22f : 0.28f, [&](float t) {
        // Must equal the length given to render, so that the glide reaches its final pitch just as
        // the clip ends.
        const float len = on ? 0.22f : 0.28f;
        const float tone = on ? s(t, len, 300, 640, kRate) : s(t, len, 520, 180, kRate);
        const float fizz = on ? 0.0f : lp.lowpass(n.next(), 2000, kRate) * 0.4f * expDecay(t, 0.08f);
        return tone * expDecay(t, on ? 0.08f : 0.1f) + fizz;
    });
}

Audio jump(int k) {
    // A springy boing: a pitch that drops with a wobble, a little higher for each variant.
    const float base = 200 + 45.0f * k;
    Phase p;
    return render(0.4f, [&](float t) {
        // The pitch starts at 1.6 times the base and settles on it after 0.15 s, with an 18 Hz
        // wobble of up to 8 percent that fades. Variant 0 slides from 320 to 200 Hz.
        const float hz = base * (1.6f - 0.6f * std::min(1.0f, t / 0.15f)) *
                         (1 + 0.08f * std::sin(t * 2 * 3.14159f * 18) * expDecay(t, 0.15f));
        return (sine01(p.step(hz, kRate)) + 0.25f * triangle01(static_cast<float>(p.p))) * expDecay(t, 0.11f);
    });
}

// Loops: every frequency is a whole number of cycles in the clip's length.
Audio hum(float len, const std::vector<std::pair<float, float>>& partials, float tremoloHz, float noiseLevel,
          uint64_t seed) {
    const size_t n = static_cast<size_t>(len * kRate);
    Audio a;
    a.rate = kRate;
    a.channels = 1;
    a.samples.resize(n);
    // Noise made periodic by cross-fading two halves of a longer stream.
    std::vector<float> noise(n * 2);
    WhiteNoise wn(seed);
    Svf f;
    // The whole double-length stream goes through one filter in a single pass, so there is no jump
    // at its middle, where the loop will be joined.
    for (auto& v : noise) v = f.bp(wn.next(), 900, 2.0f, kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        float s = 0;
        for (const auto& [hz, amp] : partials) s += amp * static_cast<float>(std::sin(kTwoPi * hz * t));
        const float w = static_cast<float>(i) / n;
        // The first sample is noise[n] at full weight and the last is almost entirely noise[n -
        // 1]. Those are neighbours in the stream, so the repeat continues it without a step.
        const float nz = noise[i + n] * (1 - w) + noise[i] * w;
        const float trem = 0.8f + 0.2f * static_cast<float>(std::sin(kTwoPi * tremoloHz * t));
        a.samples[i] = s * trem + nz * noiseLevel;
    }
    normalise(a, 0.35f);  // a background hum sits under the effects
    return a;
}

Audio teleport(bool depart) {
    WhiteNoise n(16);
    Svf f;
    Phase p1, p2;
    const float len = depart ? 1.0f : 0.8f;
    Audio a = render(len, [&](float t) {
        // Arrival runs the same curve backwards: departure climbs from 300 to 1800 Hz, arrival
        // falls from 1800 to 300 Hz.
        const float k = t / len, kk = depart ? k : 1 - k;
        const float hz = 300 + 1500 * kk * kk;
        const float shimmer = f.bp(n.next(), 800 + 5000 * kk, 8.0f, kRate) * 0.8f;
        const float tone = sine01(p1.step(hz, kRate)) * 0.4f + sine01(p2.step(hz * 1.5f, kRate)) * 0.2f;
        // Half a sine wave makes the sound swell and fade, near zero at both ends; arrival also
        // decays, so its weight is near the start.
        const float env = std::sin(3.14159f * std::min(1.0f, k)) * (depart ? 1.0f : expDecay(t, 0.4f) + 0.2f);
        return (shimmer + tone) * env;
    });
    addRoom(a, 0.35f);
    return a;
}

Audio pistonSlide() {
    // The start piston's two-second rise: a motor under a hiss of air.
    WhiteNoise n(17);
    Svf f;
    Phase p;
    return render(2.0f, [&](float t) {
        // The motor speeds up from 70 to 120 Hz over the two seconds.
        const float hz = 70 + 25 * t;
        const float motor = f.lp(saw01(p.step(hz, kRate), hz / kRate), 400, 1.0f, kRate);
        const float air = n.next() * 0.06f;
        const float env = std::min(1.0f, t / 0.1f) * std::min(1.0f, (2.0f - t) / 0.1f);
        return (motor + air) * env;
    });
}

Audio pistonSlam() {
    WhiteNoise n(18);
    OnePole lp;
    Phase p;
    Audio a = render(0.7f, [&](float t) {
        // The thud falls from 100 Hz toward 35 Hz; the noise crack above it is gone much sooner.
        const float thud = sine01(p.step(65 * std::exp(-t * 4) + 35, kRate)) * expDecay(t, 0.12f);
        const float crack = lp.lowpass(n.next(), 3000, kRate) * expDecay(t, 0.02f);
        const float ring = bell(t, 310, 0.2f) * 0.25f;
        return thud + crack * 0.7f + ring;
    });
    addRoom(a, 0.3f);
    return a;
}

Audio forceField() {
    Phase car, mod;
    return render(0.65f, [&](float t) {
        // Two wobbles push the pitch: this one at 37 Hz is fast enough to roughen the tone, while
        // the sine of t * 40 sways about 6 times a second.
        const float m = sine01(mod.step(37, kRate)) * 4.0f;
        const float hz = 220 * (1 + 0.02f * m) + 80 * std::sin(t * 40);
        return sine01(car.step(hz + m * 60, kRate)) * adsr(t, 0.45f, 0.03f, 0.1f, 0.7f, 0.2f);
    });
}

Audio explosion() {
    WhiteNoise n(19);
    Svf f;
    Phase sub;
    Audio a = render(1.6f, [&](float t) {
        // The filter closes from 2620 Hz toward 120 Hz, so the blast starts sharp and ends as a
        // low rumble.
        const float rumble = f.lp(n.next(), 2500 * std::exp(-t * 3) + 120, 0.9f, kRate) * expDecay(t, 0.45f);
        const float boom = sine01(sub.step(55 * std::exp(-t * 2) + 25, kRate)) * expDecay(t, 0.3f);
        return rumble * 1.2f + boom;
    });
    addRoom(a, 0.3f, 0.9f);
    return a;
}

Audio purchase() {
    WhiteNoise n(20);
    OnePole hp;
    Audio a = render(0.7f, [&](float t) {
        const float click = hp.highpass(n.next(), 2000, kRate) * expDecay(t, 0.008f);
        // The two bell notes start at 30 and 120 ms, after the click; the comparisons silence them
        // until then.
        float s = click * 0.6f + bell(t - 0.03f, midiToHz(84), 0.2f) * (t > 0.03f);
        s += bell(t - 0.12f, midiToHz(91), 0.25f) * (t > 0.12f);
        return s;
    });
    addRoom(a, 0.25f);
    return a;
}

Audio errorSound() {
    Phase p;
    OnePole gate, lp;
    return render(0.36f, [&](float t) {
        const bool on = (t < 0.13f) || (t > 0.19f && t < 0.32f);
        const float g = on ? 1.0f : 0.0f;
        // Smooths the on-off switch of the two beeps, which would click if the level jumped
        // between 0 and 1.
        const float env = gate.lowpass(g, 200, kRate);
        return lp.lowpass(square01(p.step(150, kRate), 150.0f / kRate), 1200, kRate) * env * 0.6f;
    });
}

Audio twoNotes(float a, float b, bool clunk) {
    WhiteNoise n(21);
    OnePole lp;
    return render(0.32f, [&](float t) {
        float s = bell(t, midiToHz(a), 0.08f) * 0.6f;
        if (t > 0.09f) s += bell(t - 0.09f, midiToHz(b), 0.1f) * 0.6f;
        if (clunk) s += lp.lowpass(n.next(), 800, kRate) * expDecay(t, 0.02f);
        return s;
    });
}

Audio whoosh() {
    WhiteNoise n(22);
    Svf f;
    return render(0.42f, [&](float t) {
        const float k = t / 0.42f;
        // Centre frequency and loudness follow the same half sine, from 400 up to 3000 Hz and
        // back, as if something passes by.
        return f.bp(n.next(), 400 + 2600 * std::sin(3.14159f * k), 1.5f, kRate) * std::sin(3.14159f * k);
    });
}

}  // namespace

bool isLoopingSound(const std::string& path) {
    return path == SoundNames::teleportHum || path == SoundNames::jumpingTileHum ||
           path == SoundNames::artifactHum;
}

// Returns false for an unknown name and leaves out untouched.
bool makeSound(const std::string& path, Audio& out) {
    namespace N = SoundNames;
    // The final else below stands for artifactHum. A name added to isLoopingSound needs its own
    // branch here, or it would get that hum.
    if (isLoopingSound(path)) {
        // Two-second loops; partials are whole multiples of 0.5 Hz.
        if (path == N::teleportHum)
            out = hum(2.0f, {{110, 0.6f}, {110.5f, 0.5f}, {220, 0.3f}, {330.5f, 0.15f}}, 2.0f, 0.15f, 31);
        else if (path == N::jumpingTileHum)
            out = hum(2.0f, {{60, 0.5f}, {120, 0.6f}, {180, 0.25f}, {240.5f, 0.2f}}, 4.0f, 0.05f, 32);
        else
            out = hum(2.0f, {{440, 0.4f}, {554.5f, 0.3f}, {659.5f, 0.3f}, {880, 0.1f}}, 1.0f, 0.08f, 33);
        // Loops return before finish, because its fades would leave a dip at the joint.
        return true;
    }
    // One more character must follow the prefix; it picks the variant, so a '3' gives k = 2 and a
    // base of 290 Hz.
    const std::string jumpPrefix = "Sounds/Jump";
    if (path == N::hover)
        out = hover();
    else if (path == N::launcherUp)
        out = launcher(true);
    else if (path == N::launcherDown)
        out = launcher(false);
    else if (path == N::boost)
        out = boost();
    else if (path == N::stop)
        out = stopSound();
    else if (path == N::pickup)
        out = pickup();
    else if (path == N::shardBreak)
        out = shardBreak();
    else if (path == N::levelComplete)
        out = levelComplete();
    else if (path == N::tick)
        out = tick();
    else if (path == N::tileOn)
        out = tile(true);
    else if (path == N::tileOff)
        out = tile(false);
    else if (path == N::teleport)
        out = teleport(true);
    else if (path == N::teleportArrive)
        out = teleport(false);
    else if (path == N::pistonSlide)
        out = pistonSlide();
    else if (path == N::pistonSlam)
        out = pistonSlam();
    else if (path == N::forceField)
        out = forceField();
    else if (path == N::explosion)
        out = explosion();
    else if (path == N::purchase)
        out = purchase();
    else if (path == N::error)
        out = errorSound();
    else if (path == N::install)
        out = twoNotes(79, 86, true);
    else if (path == N::uninstall)
        out = twoNotes(86, 79, true);
    else if (path == N::whoosh)
        out = whoosh();
    else if (path.rfind(jumpPrefix, 0) == 0 && path.size() == jumpPrefix.size() + 1)
        out = jump(path.back() - '1');
    else
        return false;
    // Hover gets a lower peak than the other effects.
    finish(out, path == N::hover ? 0.5f : 0.7f);
    return true;
}
