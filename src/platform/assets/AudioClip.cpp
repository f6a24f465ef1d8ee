#include "platform/assets/AudioClip.h"

#include <SDL.h>

#include "platform/core/Log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning("Audio clip not found: " + path);
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    return fromMemory(bytes.data(), bytes.size(), std::filesystem::path(path).stem().string());
}

std::shared_ptr<AudioClip> AudioClip::fromMemory(const unsigned char* data, size_t size, std::string name) {
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        int channels = 0, rate = 0;
        short* out = nullptr;
        const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &out);
        if (frames <= 0 || !out) {
            Log::warning("Audio clip " + name + ": bad OGG data");
            return nullptr;
        }
        std::vector<int16_t> samples(out, out + static_cast<size_t>(frames) * channels);
        free(out);
        return fromSamples(std::move(name), std::move(samples), rate, channels);
    }
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        Log::warning("Audio clip " + name + ": not a WAV or OGG sound (" + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                          spec.freq) < 0) {
        SDL_FreeWAV(buf);
        Log::warning("Audio clip " + name + ": unsupported sample format");
        return nullptr;
    }
    std::vector<uint8_t> work(static_cast<size_t>(len) * std::max(cvt.len_mult, 1));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed) SDL_ConvertAudio(&cvt);
    const size_t outBytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    std::vector<int16_t> samples(outBytes / 2);
    std::memcpy(samples.data(), work.data(), samples.size() * 2);
    return fromSamples(std::move(name), std::move(samples), spec.freq, spec.channels);
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, std::vector<int16_t> samples,
                                                  int frequency, int channels) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->samples_ = std::move(samples);
    c->frequency_ = frequency > 0 ? frequency : 44100;
    c->channels_ = channels > 0 ? channels : 1;
    return c;
}

float AudioClip::length() const {
    return static_cast<float>(sampleFrames()) / static_cast<float>(frequency_);
}
