/*
 * Turns one row of a style table into a seamless stereo loop. A seeded composer walks the bars and
 * writes a flat list of notes; these are then synthesised one by one and summed into two buffers
 * exactly one loop long, wrapping at the end. Reverb, soft limiting and level scaling follow. The
 * composer draws from a single random stream, so adding, removing or moving a draw changes what
 * comes after it in that track. The notes need no sorting, because a voice keeps its oscillators
 * and filters to itself.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Synth.h"

namespace {

constexpr int kRate = 44100;

enum class Inst { Pad, Bass, Lead, Arp, Bell, Kick, Snare, Hat, Clap };

// Velocity already includes the style's level for the part, so the renderer needs no mixer. Drum
// notes carry pitch 0, which their voices ignore in favour of fixed frequencies.
struct Note {
    double start;  // seconds into the loop
    float length;  // seconds the key is held
    float pitch;   // MIDI note
    float velocity;
    Inst inst;
    float pan;  // -1 left .. 1 right
};

// A new row should keep a seven-note scale, because the lead's chord snapping counts in sevens. In
// the present rows the bar count is also a multiple of the progression's length, so the loop
// restarts on the first chord just as the progression does.
struct Style {
    const char* mood;
    float bpm;
    int root;                      // MIDI note of the key's tonic (bass octave)
    std::vector<int> scale;        // semitones of the mode
    std::vector<int> progression;  // chord degree per bar, repeated
    int bars;
    // These select switch cases in compose. A bass number outside 0 to 4 gets the half-bar root
    // and fifth pattern, a drum number outside 1 to 5 gets no beat, and an arp number other than 1
    // or 2 plays eighths straight up the chord.
    int bassPattern, drumPattern, arpPattern;
    float leadDensity;  // chance of a new melody note per eighth
    // A level of 0 leaves the part out of the note list altogether. For bells and lead it also
    // skips their random draws, which shifts the draws of later bars.
    float pad, bass, lead, arp, bell, drums;
    float brightness;  // filter opening, 0.5 dark .. 2 bright
    float swing;       // delay of off-beat sixteenths, fraction of a sixteenth
    float reverb;
    uint64_t seed;
};

// Row order is track order: track 1 is row 0. Both public functions clamp to 1..10 before
// indexing, so the table must hold at least ten rows.
const std::vector<Style>& styles() {
    // clang-format off
    //  mood, bpm, root, mode, chords, bars, bass, drums, arp, melody density,
    //  pad, bass, lead, arp, bell, drums levels, brightness, swing, echo, seed
    static const std::vector<Style> s = {
        {"calm drift", 80, 45, {0, 2, 3, 5, 7, 8, 10}, {0, 5, 2, 6}, 32, 5, 3, 1, 0.35f, 0.8f, 0.7f, 0.5f, 0.5f, 0.5f, 0.35f, 0.8f, 0.0f, 0.5f, 101},
        {"bright and bouncy", 120, 48, {0, 2, 4, 5, 7, 9, 11}, {0, 4, 5, 3}, 48, 2, 1, 0, 0.55f, 0.5f, 0.8f, 0.7f, 0.4f, 0.2f, 0.8f, 1.4f, 0.0f, 0.3f, 202},
        {"mysterious", 90, 50, {0, 2, 3, 5, 7, 9, 10}, {0, 3, 0, 6, 0, 3, 4, 6}, 32, 5, 3, 2, 0.25f, 0.7f, 0.6f, 0.45f, 0.3f, 0.9f, 0.35f, 0.7f, 0.0f, 0.6f, 303},
        {"driving", 128, 40, {0, 2, 3, 5, 7, 8, 10}, {0, 5, 3, 6}, 48, 2, 2, 0, 0.45f, 0.5f, 0.9f, 0.6f, 0.6f, 0.1f, 0.9f, 1.6f, 0.0f, 0.3f, 404},
        {"dreamy", 70, 53, {0, 2, 4, 6, 7, 9, 11}, {0, 1, 4, 0, 5, 1, 3, 4}, 32, 0, 0, 1, 0.25f, 1.0f, 0.5f, 0.4f, 0.5f, 0.6f, 0.0f, 0.6f, 0.0f, 0.75f, 505},
        {"playful", 110, 43, {0, 2, 4, 5, 7, 9, 11}, {0, 3, 4, 0, 5, 3, 1, 4}, 40, 1, 5, 2, 0.6f, 0.4f, 0.8f, 0.7f, 0.3f, 0.3f, 0.7f, 1.3f, 0.35f, 0.3f, 606},
        {"tense", 100, 47, {0, 1, 3, 5, 7, 8, 10}, {0, 1, 0, 6}, 40, 4, 1, 1, 0.3f, 0.7f, 0.9f, 0.5f, 0.5f, 0.2f, 0.6f, 0.8f, 0.0f, 0.45f, 707},
        {"heroic", 115, 46, {0, 2, 4, 5, 7, 9, 11}, {0, 4, 5, 3, 0, 4, 3, 4}, 48, 5, 1, 0, 0.5f, 0.6f, 0.8f, 0.8f, 0.4f, 0.3f, 0.8f, 1.2f, 0.0f, 0.5f, 808},
        {"deep space", 60, 49, {0, 2, 3, 5, 7, 8, 10}, {0, 5, 0, 3}, 24, 0, 3, 1, 0.15f, 1.0f, 0.5f, 0.3f, 0.4f, 0.8f, 0.2f, 0.5f, 0.0f, 0.85f, 909},
        {"funky", 105, 38, {0, 2, 3, 5, 7, 9, 10}, {0, 0, 3, 4}, 40, 3, 4, 2, 0.45f, 0.4f, 0.9f, 0.6f, 0.5f, 0.2f, 0.9f, 1.1f, 0.3f, 0.3f, 1010},
    };
    // clang-format on
    return s;
}

// Degrees may run past either end of the scale and carry into the neighbouring octave. With root
// 45 and the scale 0 2 3 5 7 8 10, degree 9 at octave 0 becomes one octave plus index 2, so 45 +
// 12 + 3 = 60.
float scaleNote(const Style& st, int degree, int octave) {
    const int n = static_cast<int>(st.scale.size());
    // Division in C++ rounds toward zero, so negative degrees need this form to round down. Degree
    // -1 of seven gives (-1 - 7 + 1) / 7 = -1, which leaves index 6, the top note of the octave
    // below.
    const int oct = (degree >= 0 ? degree / n : (degree - n + 1) / n);
    const int idx = degree - oct * n;
    return static_cast<float>(st.root + 12 * (octave + oct) + st.scale[static_cast<size_t>(idx)]);
}

// Stacks every other scale degree, so the mode decides whether the chord is major or minor. For
// root 45 in the first row's mode, degree 5 at octave 1 takes degrees 5, 7 and 9 and gives 65, 69
// and 72.
std::vector<float> chord(const Style& st, int degree, int octave) {
    return {scaleNote(st, degree, octave), scaleNote(st, degree + 2, octave),
            scaleNote(st, degree + 4, octave)};
}

// Section of the loop a bar belongs to: 0 opening, 1 full, 2 breakdown (last quarter).
int sectionOf(const Style& st, int bar) {
    // With 48 bars the opening is bars 0 to 11, the full part 12 to 35 and the breakdown 36 to 47.
    if (bar < st.bars / 4) return 0;
    if (bar >= st.bars * 3 / 4) return 2;
    return 1;
}

std::vector<Note> compose(const Style& st) {
    std::vector<Note> notes;
    // Seeded from the style alone, so a track composes the same way each run. Draws inside a
    // braced note are also in fixed order, since a braced list is evaluated left to right.
    Rng rng(st.seed);
    const double beat = 60.0 / st.bpm, six = beat / 4;
    // Seconds at which a sixteenth step of a bar starts. Swing delays odd steps: at 110 bpm a
    // sixteenth lasts about 0.136 s, so a swing of 0.35 moves them about 0.048 s late while even
    // steps stay on the grid.
    auto at = [&](int bar, int step) {
        double t = (bar * 16 + step) * six;
        if (step % 2 == 1) t += st.swing * six;
        return t;
    };
    // A two-bar melody motif in scale degrees (-1 = rest), varied per phrase.
    std::vector<int> motifA(16, -1), motifB(16, -1);
    // Fills 16 eighth-note slots with a random walk over scale degrees. A slot that draws no note
    // stays -1, and the walk resumes from the last degree, so rests do not break the line.
    auto makeMotif = [&](std::vector<int>& m, int startDegree) {
        int d = startDegree;
        for (int i = 0; i < 16; ++i) {
            const bool strong = i % 4 == 0;
            // Every fourth slot is 0.3 more likely to hold a note; a density of 0.55 becomes 0.85
            // there.
            if (rng.uniform() < (strong ? st.leadDensity + 0.3f : st.leadDensity)) {
                const int moves[7] = {-2, -1, -1, 0, 1, 1, 2};
                d += moves[rng.below(7)];
                if (rng.uniform() < 0.12f) d += rng.uniform() < 0.5f ? 3 : -3;
                // Keeps the walk within 0..11, so it can never produce -1, which would read as a
                // rest.
                d = std::clamp(d, 0, 11);
                m[static_cast<size_t>(i)] = d;
            }
        }
        // The motif must open with a note, or its first bar could start in silence.
        if (m[0] < 0) m[0] = startDegree;
    };
    makeMotif(motifA, 4);
    makeMotif(motifB, 6);

    const int prog = static_cast<int>(st.progression.size());
    for (int bar = 0; bar < st.bars; ++bar) {
        const int sec = sectionOf(st, bar);
        const int deg = st.progression[static_cast<size_t>(bar % prog)];
        const auto ch = chord(st, deg, 1);
        const double t0 = at(bar, 0), barLen = 16 * six;
        // Pad: the bar's chord, held; voices spread across the stereo field.
        if (st.pad > 0)
            for (size_t i = 0; i < ch.size(); ++i)
                notes.push_back({t0, static_cast<float>(barLen * 0.98), ch[i],
                                 st.pad * (sec == 2 ? 1.1f : 0.9f), Inst::Pad,
                                 -0.5f + 0.5f * static_cast<float>(i)});
        // Bass.
        const float br = scaleNote(st, deg, 0), fifth = scaleNote(st, deg + 4, 0);
        // In the breakdown the moving patterns rest on odd bars to thin the music out. Pattern 0,
        // one long note per bar, plays on.
        if (st.bass > 0 && !(sec == 2 && st.bassPattern != 0 && bar % 2 == 1)) {
            // Adds one bass note: start step, length in sixteenths, pitch, and a factor on the
            // style's bass level.
            auto b = [&](int step, float len16, float p, float v) {
                notes.push_back(
                    {at(bar, step), static_cast<float>(len16 * six), p, st.bass * v, Inst::Bass, 0});
            };
            switch (st.bassPattern) {
                case 0:
                    b(0, 15.5f, br, 1);
                    break;
                case 1:
                    for (int q = 0; q < 4; ++q) b(q * 4, 3, q == 2 ? fifth : br, q == 0 ? 1 : 0.8f);
                    break;
                case 2:
                    // The fourth and eighth notes of the bar, at steps 6 and 14, jump up an
                    // octave.
                    for (int e = 0; e < 8; ++e) b(e * 2, 1.6f, e % 4 == 3 ? br + 12 : br, e % 2 ? 0.75f : 1);
                    break;
                case 3: {
                    const int steps[6] = {0, 3, 6, 8, 10, 14};
                    // The last pitch is ten semitones above the root, not a scale lookup. In the
                    // row that uses this pattern the chords stand at 0, 5 and 7 semitones, and 10,
                    // 15 and 17 above the tonic are all in its scale.
                    const float ps[6] = {br, br, br + 12, fifth, br, br + 10};
                    for (int k = 0; k < 6; ++k) b(steps[k], k == 0 ? 2.5f : 1.4f, ps[k], k == 0 ? 1 : 0.8f);
                    break;
                }
                case 4:
                    for (int s16 = 0; s16 < 16; ++s16) b(s16, 0.8f, br, s16 % 4 == 0 ? 1 : 0.6f);
                    break;
                default:
                    b(0, 7.5f, br, 1);
                    b(8, 7.5f, fifth, 0.85f);
                    break;
            }
        }
        // Drums: lighter in the opening, gone in the breakdown's first half.
        const bool drumsOn = st.drums > 0 && !(sec == 2 && bar < st.bars * 7 / 8);
        // For 48 bars the breakdown starts at bar 36 and drums return at bar 42, building back up
        // to the loop's restart.
        if (drumsOn) {
            const float dv = st.drums * (sec == 0 ? 0.7f : 1.0f);
            auto d = [&](int step, Inst inst, float v) {
                notes.push_back({at(bar, step), 0.1f, 0, dv * v, inst, 0});
            };
            switch (st.drumPattern) {
                case 1:
                    d(0, Inst::Kick, 1);
                    d(8, Inst::Kick, 0.9f);
                    if (bar % 2) d(10, Inst::Kick, 0.7f);
                    // The backbeat waits until the opening is over, so the full part arrives with
                    // an audible lift.
                    if (sec) {
                        d(4, Inst::Snare, 0.9f);
                        d(12, Inst::Snare, 0.9f);
                    }
                    for (int h = 0; h < 16; h += 2) d(h, Inst::Hat, h % 4 ? 0.5f : 0.7f);
                    break;
                case 2:
                    for (int k = 0; k < 16; k += 4) d(k, Inst::Kick, 1);
                    for (int h = 2; h < 16; h += 4) d(h, Inst::Hat, 0.8f);
                    if (sec) {
                        d(4, Inst::Clap, 0.8f);
                        d(12, Inst::Clap, 0.8f);
                    }
                    break;
                case 3:
                    d(0, Inst::Kick, 0.8f);
                    if (bar % 2) d(10, Inst::Kick, 0.5f);
                    d(8, Inst::Hat, 0.4f);
                    d(14, Inst::Hat, 0.3f);
                    break;
                case 4:
                    d(0, Inst::Kick, 1);
                    d(3, Inst::Kick, 0.7f);
                    d(10, Inst::Kick, 0.85f);
                    d(4, Inst::Snare, 0.9f);
                    d(12, Inst::Snare, 0.9f);
                    d(7, Inst::Snare, 0.25f);
                    d(15, Inst::Snare, 0.3f);
                    for (int h = 0; h < 16; ++h) d(h, Inst::Hat, h % 2 ? 0.35f : 0.6f);
                    break;
                case 5:
                    d(0, Inst::Kick, 1);
                    d(8, Inst::Kick, 0.8f);
                    d(4, Inst::Snare, 0.8f);
                    d(12, Inst::Snare, 0.8f);
                    for (int h = 0; h < 16; h += 2) d(h, Inst::Hat, 0.5f);
                    for (int h = 3; h < 16; h += 4) d(h, Inst::Hat, 0.35f);
                    break;
                default:
                    break;
            }
            // A short snare run leads into each new eight-bar phrase.
            if (sec == 1 && bar % 8 == 7 && st.drumPattern != 0 && st.drumPattern != 3)
                for (int k = 12; k < 16; ++k) d(k, Inst::Snare, 0.4f + 0.12f * static_cast<float>(k - 12));
        }
        // Arpeggio over the chord, in the full part and the breakdown.
        if (st.arp > 0 && sec >= 1) {
            const int stepLen = st.arpPattern == 1 ? 4 : 2;
            for (int s16 = 0, k = 0; s16 < 16; s16 += stepLen, ++k) {
                // Pattern 2 goes up and back down the chord; the others cycle upward. The second
                // group of three in each six notes is raised an octave, so eight upward steps play
                // 0 1 2, then 0 1 2 an octave higher, then 0 1.
                const int order[4] = {0, 1, 2, 1};
                const float p = ch[static_cast<size_t>(st.arpPattern == 2 ? order[k % 4] : k % 3)] + 12 +
                                (k % 6 >= 3 ? 12 : 0);
                notes.push_back({at(bar, s16), static_cast<float>(stepLen * six * 0.9), p,
                                 st.arp * (s16 % 8 ? 0.7f : 1.0f), Inst::Arp, (k % 2 ? 0.45f : -0.45f)});
            }
        }
        // Bells: a few chord tones here and there, everywhere.
        if (st.bell > 0)
            for (int q = 0; q < 4; ++q)
                if (rng.uniform() < 0.3f)
                    notes.push_back({at(bar, q * 4 + 2 * rng.below(2)), 1.5f,
                                     ch[static_cast<size_t>(rng.below(3))] + 12,
                                     st.bell * rng.range(0.5f, 1.0f), Inst::Bell, rng.range(-0.7f, 0.7f)});
        // Lead melody in the full part: motif A, A, B, A' over each four bars.
        if (st.lead > 0 && sec == 1) {
            // Motif B is heard in bars 6 and 7 of each eight counted from the start of the loop;
            // the other bars use motif A.
            const int phraseBar = bar % 4;
            const auto& m = (phraseBar >= 2 && (bar / 4) % 2 == 1) ? motifB : motifA;
            // A motif spans two bars: even bars read slots 0 to 7, odd bars 8 to 15.
            const int half = (bar % 2) * 8;
            for (int e = 0; e < 8; ++e) {
                const int d = m[static_cast<size_t>(half + e)];
                if (d < 0) continue;
                // The note is held through the rests after it, up to four eighths and never past
                // the bar line. A note at slot 6 with a rest at 7 lasts two eighths.
                int len = 1;
                while (e + len < 8 && m[static_cast<size_t>(half + e + len)] < 0 && len < 4) ++len;
                // Snap strong beats to the chord: its nearest tone in the scale.
                int dd = d + deg % 7;
                if (e % 4 == 0) {
                    // Distance above the chord's root within one octave. Chord tones are 0, 2 and
                    // 4; 1, 3 and 5 step down to them, while 6 steps up to the root of the next
                    // octave.
                    const int rel = ((dd - deg) % 7 + 7) % 7;
                    if (rel != 0 && rel != 2 && rel != 4) dd += (rel == 1 || rel == 3 || rel == 5) ? -1 : 1;
                }
                notes.push_back({at(bar, e * 2), static_cast<float>(len * 2 * six * 0.9),
                                 scaleNote(st, dd, 2), st.lead * rng.range(0.8f, 1.0f), Inst::Lead, 0.15f});
            }
        }
    }
    return notes;
}

// One voice of one note into the loop buffer; samples past the end wrap to the start.
void renderNote(const Style& st, const Note& n, std::vector<float>& left, std::vector<float>& right,
                uint64_t seed) {
    const size_t frames = left.size();
    const float hz = midiToHz(n.pitch);
    // Extra seconds rendered after the key is released, so the sound can die away instead of being
    // cut. It must outlast the voice's fade: the arpeggio, for one, is gated 0.25 s after release,
    // inside its 0.3 s.
    float tail;
    switch (n.inst) {
        case Inst::Pad:
            tail = 1.2f;
            break;
        case Inst::Bell:
            tail = 2.5f;
            break;
        case Inst::Kick:
            tail = 0.5f;
            break;
        case Inst::Snare:
        case Inst::Clap:
            tail = 0.3f;
            break;
        case Inst::Hat:
            tail = 0.08f;
            break;
        default:
            tail = 0.3f;
            break;
    }
    const size_t len = static_cast<size_t>((n.length + tail) * kRate);
    const size_t start = static_cast<size_t>(std::llround(n.start * kRate));
    // Equal-power panning: the squares of the two gains sum to 1. A centred note gets 0.707 on
    // both sides, and pan -0.5 gives 0.866 left and 0.5 right, so loudness stays even across the
    // field.
    const float gl = std::sqrt(0.5f * (1 - n.pan)), gr = std::sqrt(0.5f * (1 + n.pan));
    Phase p1, p2, p3, lfo;
    Svf f;
    OnePole hp;
    WhiteNoise noise(seed);
    // The note's frequency in cycles per sample. Oscillators running an octave lower pass half of
    // it, to match their own speed.
    const float dt = hz / kRate;
    for (size_t i = 0; i < len; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float s = 0;
        switch (n.inst) {
            case Inst::Pad: {
                // Two saws 0.4 percent above and below the pitch drift against each other; at 220
                // Hz they beat about 1.8 times a second, which thickens the chord. The third adds
                // weight an octave below.
                const float a = saw01(p1.step(hz * 1.004, kRate), dt) +
                                saw01(p2.step(hz * 0.996, kRate), dt) +
                                0.6f * saw01(p3.step(hz * 0.5, kRate), dt * 0.5f);
                const float cut = 500 * st.brightness * (1.2f + 0.4f * sine01(lfo.step(0.15, kRate)));
                s = f.lp(a, cut, 0.8f, kRate) * adsr(t, n.length, 0.5f, 0.5f, 0.8f, 1.1f) * 0.16f;
                break;
            }
            case Inst::Bass: {
                const float a = 0.7f * saw01(p1.step(hz, kRate), dt) +
                                0.5f * square01(p2.step(hz * 0.5, kRate), dt * 0.5f);
                // The filter starts open and closes within a fraction of a second, which gives the
                // pluck. At brightness 1.6 it falls from 2360 Hz toward 120 Hz.
                const float cut = 120 + 1400 * st.brightness * expDecay(t, 0.09f);
                s = f.lp(a, cut, 1.4f, kRate) * adsr(t, n.length, 0.005f, 0.1f, 0.8f, 0.08f) * 0.5f;
                break;
            }
            case Inst::Lead: {
                // Vibrato joins after 0.2 s, so short notes stay plain. The oscillator behind it
                // is not stepped before then, so the wobble begins from its starting phase.
                const float vib = t > 0.2f ? 0.006f * sine01(lfo.step(5.2, kRate)) : 0.0f;
                const float ph = p1.step(hz * (1 + vib), kRate);
                const float a = 0.6f * square01(ph, dt, 0.3f) + 0.5f * triangle01(ph);
                s = f.lp(a, 1200 + 1800 * st.brightness, 1.0f, kRate) *
                    adsr(t, n.length, 0.02f, 0.15f, 0.7f, 0.18f) * 0.2f;
                break;
            }
            case Inst::Arp: {
                const float ph = p1.step(hz, kRate);
                const float a = triangle01(ph) + 0.3f * sine01(static_cast<float>(std::fmod(ph * 2.0, 1.0)));
                s = f.lp(a, 900 + 2500 * st.brightness * expDecay(t, 0.1f), 1.2f, kRate) *
                    expDecay(t, 0.22f) * (t < n.length + 0.25f ? 1.0f : 0.0f) * 0.22f;
                break;
            }
            case Inst::Bell: {
                // The modulator is in radians, hence the division by kTwoPi before it is added to
                // a phase counted in cycles. Its ratio of 3.5 gives a metallic strike, and its
                // quick decay leaves a nearly pure tone ringing.
                const float m = sine01(p2.step(hz * 3.5, kRate)) * 1.4f * expDecay(t, 0.3f);
                s = sine01(static_cast<float>(std::fmod(p1.step(hz, kRate) + m / kTwoPi, 1.0))) *
                    expDecay(t, 0.9f) * 0.16f;
                break;
            }
            case Inst::Kick:
                // The pitch drops from 155 Hz to about 50 Hz in the first tenth of a second, which
                // is heard as the thump.
                s = sine01(p1.step(45 + 110 * std::exp(-t * 30), kRate)) * expDecay(t, 0.16f) * 0.9f;
                break;
            case Inst::Snare:
                s = (f.bp(noise.next(), 1900, 0.9f, kRate) * 0.9f * expDecay(t, 0.09f) +
                     sine01(p1.step(190, kRate)) * 0.4f * expDecay(t, 0.05f)) *
                    0.55f;
                break;
            case Inst::Clap: {
                // Three bursts, at 0, 12 and 25 ms, imitate several hands. The comparisons count
                // as 0 or 1 and mute a burst before its time, when the decay would see a negative
                // time and grow.
                const float bursts = expDecay(t, 0.01f) + expDecay(t - 0.012f, 0.01f) * (t > 0.012f) +
                                     expDecay(t - 0.025f, 0.06f) * (t > 0.025f);
                s = f.bp(noise.next(), 1300, 1.2f, kRate) * bursts * 0.5f;
                break;
            }
            case Inst::Hat:
                s = hp.highpass(noise.next(), 7000, kRate) * expDecay(t, 0.025f) * 0.25f;
                break;
        }
        // Every note opens and closes with a few milliseconds of fade, so none clicks.
        const float window = std::min(1.0f, t / 0.002f) * std::min(1.0f, static_cast<float>(len - i) / (0.02f * kRate));
        // The window is 0 on the first sample and full after 2 ms; the closing fade covers the
        // last 882 samples, 0.02 x 44100.
        s *= n.velocity * window;
        // In a 96-second loop, sound due at 96.5 s lands at 0.5 s, on top of the opening.
        const size_t k = (start + i) % frames;
        left[k] += s * gl;
        right[k] += s * gr;
    }
}

}  // namespace

const char* musicMood(int n) { return styles()[static_cast<size_t>(std::clamp(n, 1, 10) - 1)].mood; }

Audio makeMusic(int n) {
    const Style& st = styles()[static_cast<size_t>(std::clamp(n, 1, 10) - 1)];
    // Four beats per bar: 32 bars at 80 bpm last 96 s, or 4233600 frames.
    const double seconds = st.bars * 4 * 60.0 / st.bpm;
    const size_t frames = static_cast<size_t>(std::llround(seconds * kRate));
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f);
    const auto notes = compose(st);
    // The note's index goes into the seed, so repeated hats and snares do not share the same
    // noise.
    for (size_t i = 0; i < notes.size(); ++i) renderNote(st, notes[i], left, right, st.seed * 1000003ull + i);
    // The echo runs over the loop twice; only the second pass is kept, so the
    // tail of the end is already sounding at the start.
    Reverb rl(kRate, 0.9f, 0.45f, 0), rr(kRate, 0.9f, 0.45f, 23);
    std::vector<float> wl(frames), wr(frames);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
            // The second pass overwrites the first, while the reverb keeps what it still holds
            // from the end of the loop.
            wl[i] = rl.process(left[i]);
            wr[i] = rr.process(right[i]);
        }
    Audio a;
    a.rate = kRate;
    a.channels = 2;
    a.samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // tanh bends loud sums smoothly into -1..1, where dense passages would otherwise clip. It
        // comes before the level scaling, so that step works on samples already in range.
        a.samples[i * 2] = std::tanh(left[i] + st.reverb * wl[i]);
        a.samples[i * 2 + 1] = std::tanh(right[i] + st.reverb * wr[i]);
    }
    normalise(a, 0.85f);
    return a;
}
