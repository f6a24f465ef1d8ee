// Small readers for the asset tests: file kinds, WAV samples, decoded OGG, PNG pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string readBytes(const std::string& file);

bool looksLikePng(const std::string& bytes, int& width, int& height);
bool looksLikeWav(const std::string& bytes);
bool looksLikeOgg(const std::string& bytes);

struct Pcm {
    int rate = 0, channels = 0;
    std::vector<float> samples;  // interleaved, -1..1
    double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0; }
};
bool readWavPcm(const std::string& file, Pcm& out);
bool decodeOgg(const std::string& file, Pcm& out);

// The jump from the last sample to the first of channel 0, and the q-quantile of
// the jumps between neighbouring samples inside the clip, both in full scale units.
double seamJump(const Pcm& p);
double stepQuantile(const Pcm& p, double q);

struct Rgba8 {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
};
bool loadPng(const std::string& file, Rgba8& out);

// Runs a program with arguments (no shell); returns its exit status or -1.
int runProgram(const std::vector<std::string>& args);
