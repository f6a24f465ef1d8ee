// AudioClip: a decoded sound (WAV or OGG) kept as 16-bit samples, so its length
// is known with or without a sound device. The device's copy is made on first play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

class AudioClip {
public:
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // nullptr (and a log line) when the file is missing or cannot be decoded.
    static std::shared_ptr<AudioClip> fromFile(const std::string& path);
    static std::shared_ptr<AudioClip> fromMemory(const unsigned char* data, size_t size, std::string name);
    // Interleaved samples; for sounds made in code and tests.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, std::vector<int16_t> samples,
                                                  int frequency, int channels);

    const std::string& name() const { return name_; }
    float length() const;  // seconds
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    size_t sampleFrames() const { return channels_ ? samples_.size() / channels_ : 0; }
    const std::vector<int16_t>& samples() const { return samples_; }

    // The mixer's copy in the open device's format; null when no device is open.
    Mix_Chunk* chunk();

private:
    AudioClip() = default;
    std::string name_;
    std::vector<int16_t> samples_;
    int frequency_ = 44100, channels_ = 2;
    std::vector<uint8_t> converted_;
    Mix_Chunk* chunk_ = nullptr;
    uint64_t deviceGeneration_ = 0;
};
