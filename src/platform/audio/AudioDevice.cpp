/*
 * Plays clips through SDL_mixer and records which source owns each mixer channel. play() obtains
 * the clip's samples in the device format from chunkFor(), which converts them once per device and
 * stores the result on the clip, then notes the owner of the channel it got. Later calls must name
 * both channel and owner, so a source holding an old channel number cannot disturb the sound that
 * has since taken it over. While the device is not open, the mixer is left alone and play()
 * returns -1.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace {
AudioDevice* gInstance = nullptr;
uint64_t gGeneration = 0;
constexpr int kChannels = 32;
// Maps 0..1 to the mixer's integer scale, whose maximum is 128: 0.5 gives 64.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// A clip's samples in the open device's format, kept on the clip. A copy made
// for an earlier device is never freed through the mixer of a later one.
struct MixerCopy : AudioClip::DeviceCopy {
    // The chunk points into these bytes rather than owning a copy, so they must live as long as it
    // does and must not be resized once it is made.
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk = nullptr;
    uint64_t generation = 0;
    // Mix_FreeChunk also halts channels still playing the chunk. This body runs before the bytes
    // member is destroyed, so the mixer lets go of the samples while they still exist.
    ~MixerCopy() override {
        AudioDevice* d = AudioDevice::instance();
        if (chunk && d && d->generation() == generation) Mix_FreeChunk(chunk);
    }
};
}  // namespace

// Becomes the current instance even when silent, so callers have to check silent() as well as
// null. The generation rises with each device built, which marks chunks made for an earlier one as
// outdated.
AudioDevice::AudioDevice(bool silent) {
    gInstance = this;
    generation_ = ++gGeneration;
    if (silent) {
        Log::info("Audio: silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("Audio: no sound device (") + SDL_GetError() + "), playing silently");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warning(std::string("Audio: cannot open the mixer (") + Mix_GetError() + "), playing silently");
        // Undone here because the destructor shuts audio down only when open_ is set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The device may have opened with other values than those asked for; chunkFor() converts to
    // the ones read here.
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    Mix_AllocateChannels(kChannels);
    owners_.assign(kChannels, nullptr);
    open_ = true;
    Log::info(std::string("Audio: ") + SDL_GetCurrentAudioDriver() + " at " + std::to_string(frequency_) +
              " Hz");
}

AudioDevice::~AudioDevice() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A newer device may already have taken the place; it must not be cleared by an older one.
    if (gInstance == this) gInstance = nullptr;
}

AudioDevice* AudioDevice::instance() { return gInstance; }

// The value is stored even while silent, so masterVolume() still reports it.
void AudioDevice::setMasterVolume(float v) {
    master_ = std::clamp(v, 0.0f, 1.0f);
    if (open_) Mix_MasterVolume(mixVolume(master_));
}

int AudioDevice::play(AudioSource* owner, AudioClip& clip, float volume, bool loop) {
    if (!open_) return -1;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return -1;
    // Channel -1 asks the mixer for a free one. The loop count is of extra rounds: -1 repeats
    // without end, 0 plays once.
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(owners_.size())) return -1;
    // Set on each play, because a mixer channel keeps the volume of its previous sound.
    Mix_Volume(ch, mixVolume(volume));
    owners_[ch] = owner;
    return ch;
}

Mix_Chunk* AudioDevice::chunkFor(AudioClip& clip) {
    if (!open_ || clip.samples().empty()) return nullptr;
    auto* copy = dynamic_cast<MixerCopy*>(clip.deviceCopy().get());
    // A copy from an earlier device may be in another format, so it is reused only if the
    // generation matches.
    if (copy && copy->chunk && copy->generation == generation_) return copy->chunk;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels()), clip.frequency(), format_,
                          static_cast<Uint8>(channels_), frequency_) < 0) {
        Log::warning("Audio clip " + clip.name() + ": cannot convert for the device");
        return nullptr;
    }
    auto made = std::make_unique<MixerCopy>();
    const size_t bytes = clip.samples().size() * 2;
    // SDL converts in place and needs room for the largest intermediate result. Samples take 2
    // bytes each: 1000 of them are 2000 bytes, and a len_mult of 2 makes the buffer 4000.
    made->bytes.assign(bytes * std::max(cvt.len_mult, 1), 0);
    std::memcpy(made->bytes.data(), clip.samples().data(), bytes);
    cvt.buf = made->bytes.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed) SDL_ConvertAudio(&cvt);
    // Cut to the converted length before the chunk takes its pointer and size, or the unused tail
    // would be played too.
    made->bytes.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes);
    made->chunk = Mix_QuickLoad_RAW(made->bytes.data(), static_cast<Uint32>(made->bytes.size()));
    made->generation = generation_;
    Mix_Chunk* chunk = made->chunk;
    clip.deviceCopy() = std::move(made);
    return chunk;
}

void AudioDevice::stop(int channel, const AudioSource* owner) {
    if (!open_ || channel < 0 || channel >= static_cast<int>(owners_.size())) return;
    // The channel may since have gone to another source, whose sound must go on.
    if (owners_[channel] != owner) return;
    Mix_HaltChannel(channel);
    owners_[channel] = nullptr;
}

void AudioDevice::setVolume(int channel, const AudioSource* owner, float volume) {
    if (!open_ || channel < 0 || channel >= static_cast<int>(owners_.size())) return;
    if (owners_[channel] == owner) Mix_Volume(channel, mixVolume(volume));
}

bool AudioDevice::playing(int channel, const AudioSource* owner) const {
    if (!open_ || channel < 0 || channel >= static_cast<int>(owners_.size())) return false;
    return owners_[channel] == owner && Mix_Playing(channel) != 0;
}

// Ends one-shot sounds too, since these occupy mixer channels like any other.
void AudioDevice::stopAll() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(owners_.begin(), owners_.end(), nullptr);
}

void AudioDevice::sceneUnloading(Scene&) { stopAll(); }
