// AudioDevice: the sound output on SDL2_mixer, one mixer channel per playing
// source. Silent in headless runs and when no device opens: sources then keep
// their playing state by game time alone (a clip plays for its length).
// SDL_AUDIODRIVER=dummy gives a real mixer that outputs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Subsystem.h"

class AudioClip;
class AudioSource;
struct Mix_Chunk;

class AudioDevice : public Subsystem {
public:
    // silent: never touch the sound hardware.
    explicit AudioDevice(bool silent);
    ~AudioDevice() override;

    static AudioDevice* instance();  // the open device, or null
    bool silent() const { return !open_; }
    int frequency() const { return frequency_; }
    uint16_t format() const { return format_; }
    int outputChannels() const { return channels_; }
    uint64_t generation() const { return generation_; }  // changes when the device reopens

    float masterVolume() const { return master_; }
    void setMasterVolume(float v);

    // Mixer side of AudioSource: a channel, or -1 (silent or none free).
    int play(AudioSource* owner, AudioClip& clip, float volume, bool loop);
    void stop(int channel, const AudioSource* owner);
    void setVolume(int channel, const AudioSource* owner, float volume);
    bool playing(int channel, const AudioSource* owner) const;
    void stopAll();

    void sceneUnloading(Scene& scene) override;

private:
    Mix_Chunk* chunkFor(AudioClip& clip);  // made on first play, kept on the clip
    bool open_ = false;
    int frequency_ = 44100, channels_ = 2;
    uint16_t format_ = 0;
    float master_ = 1;
    uint64_t generation_ = 0;
    std::vector<const AudioSource*> owners_;
};
