/*
 * Keeps the playing state of one source and passes its sound to the current AudioDevice if there
 * is one. play() records the game time and asks for a channel; without a channel, isPlaying()
 * judges by the clip's length instead. Volume and mute meet in effectiveVolume(), which is what
 * the device is given.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Time.h"

// The device stores a plain pointer to this source, so its channel must be released before the
// object goes.
AudioSource::~AudioSource() {
    if (AudioDevice* d = AudioDevice::instance()) d->stop(channel_, this);
}

// Setting the clip already in use leaves it playing; a different one stops the sound first.
void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
    if (c != clip_) stop();
    clip_ = std::move(c);
}

void AudioSource::setVolume(float v) {
    volume_ = v < 0 ? 0 : v > 1 ? 1 : v;
    if (AudioDevice* d = AudioDevice::instance()) d->setVolume(channel_, this, effectiveVolume());
}

// Goes through setVolume() to send the new effective volume to a playing channel; volume_ itself
// stays, so unmuting restores it.
void AudioSource::setMute(bool on) {
    mute_ = on;
    setVolume(volume_);
}

// Calling this while playing restarts the clip from the beginning.
void AudioSource::play() {
    stop();
    if (!clip_) return;
    playing_ = true;
    startTime_ = Time::time();
    if (AudioDevice* d = AudioDevice::instance(); d && !d->silent())
        channel_ = d->play(this, *clip_, effectiveVolume(), loop_);
}

void AudioSource::stop() {
    if (AudioDevice* d = AudioDevice::instance()) d->stop(channel_, this);
    channel_ = -1;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    AudioDevice* d = AudioDevice::instance();
    // With no channel free, channel_ is -1 and the timing below applies even though a device is
    // open.
    if (d && !d->silent() && channel_ >= 0) return d->playing(channel_, this);
    // Silent: by game time.
    return loop_ || Time::time() - startTime_ < clip_->length();
}

float AudioSource::time() const {
    if (!isPlaying()) return 0;
    const double t = Time::time() - startTime_;
    const double len = clip_->length();
    // Wraps for loops: 7 seconds into a looping 3-second clip gives 1.
    return static_cast<float>(len > 0 ? std::fmod(t, len) : 0);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) return;
    // The null owner keeps this sound apart from the source: stop() and later volume changes do
    // not reach it.
    if (AudioDevice* d = AudioDevice::instance(); d && !d->silent())
        d->play(nullptr, *clip, effectiveVolume() * volumeScale, false);
}

void AudioSource::start() {
    if (playOnAwake_ && !playing_) play();
}

void AudioSource::engineDisable() { stop(); }
