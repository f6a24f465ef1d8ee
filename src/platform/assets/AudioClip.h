// AudioClip: a decoded sound (WAV or OGG) kept as 16-bit samples, so its length
// is known with or without a sound device. The sound device makes its own copy
// on first play and keeps it in deviceCopy(); the clip knows nothing of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioClip {
public:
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

    // The audio module's copy in the open device's format; released with the clip.
    struct DeviceCopy {
        virtual ~DeviceCopy() = default;
    };
    std::unique_ptr<DeviceCopy>& deviceCopy() { return deviceCopy_; }

private:
    AudioClip() = default;
    std::string name_;
    std::vector<int16_t> samples_;
    int frequency_ = 44100, channels_ = 2;
    std::unique_ptr<DeviceCopy> deviceCopy_;
};
