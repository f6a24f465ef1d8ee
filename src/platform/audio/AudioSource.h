// AudioSource: plays a clip on its object: play, stop, playing or not, volume,
// loop. Sources can be added at run time (a button's hover sound). Disabling or
// destroying the source stops it. Without a sound device it reports playing for
// the clip's length in game time, so game logic that waits for a sound works
// the same headless.
#pragma once

#include <memory>

#include "platform/core/Component.h"

class AudioClip;

class AudioSource : public Component {
public:
    AudioSource() = default;
    explicit AudioSource(std::shared_ptr<AudioClip> clip, float volume = 1, bool loop = false)
        : clip_(std::move(clip)), volume_(volume), loop_(loop) {}
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void setClip(std::shared_ptr<AudioClip> c);
    float volume() const { return volume_; }  // 0..1
    void setVolume(float v);
    bool loop() const { return loop_; }
    void setLoop(bool on) { loop_ = on; }
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool on) { playOnAwake_ = on; }
    bool mute() const { return mute_; }
    void setMute(bool on);

    void play();
    void stop();
    bool isPlaying() const;
    float time() const;  // seconds into the clip
    // Plays a clip once beside the current one, not tracked by isPlaying.
    void playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

    void start() override;

protected:
    void engineDisable() override;

private:
    float effectiveVolume() const { return mute_ ? 0 : volume_; }
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    bool loop_ = false, playOnAwake_ = false, mute_ = false;
    bool playing_ = false;
    double startTime_ = 0;
    int channel_ = -1;
};
