// Audio: sample buffers and their files (16-bit WAV, Ogg Vorbis).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Audio {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Scales the buffer so its peak is `peak` (nothing for silence).
void normalise(Audio& a, float peak);
// Short fades at both ends so a one-shot clip starts and stops without a click.
void fadeEnds(Audio& a, float inSeconds, float outSeconds);

bool writeWav(const std::string& file, const Audio& a);
// Vorbis at about quality 0.4; the seed fixes the stream serial number.
bool writeOgg(const std::string& file, const Audio& a, uint32_t seed);
// Reads a 16-bit PCM WAV (as espeak-ng writes it); false when it is not one.
bool readWav(const std::string& file, Audio& a);
