// Texture: a picture kept in memory. A renderer keeps its own GPU copy, keyed by
// id() and renewed when version() changes; the texture holds no GPU state.
//
// Pixels are stored bottom row first (row 0 is the bottom of the picture), so
// getPixel(x, y) uses the same upward y as pointer positions. Four channels
// (RGBA, straight alpha) or one channel (coverage, drawn as white with that alpha;
// the font atlases). Every change bumps version(); the renderer re-uploads then.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MathTypes.h"

class Texture {
public:
    enum class Filter { Nearest, Linear };
    enum class Wrap { Repeat, Clamp };

    Texture(int width, int height, int channels = 4, std::string name = "Texture");
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes a PNG (or any picture stb_image knows) from memory; nullptr on bad data.
    static std::shared_ptr<Texture> fromEncoded(const unsigned char* data, size_t size, std::string name);
    // A one-colour texture (e.g. a 1x1 picture for a full-screen fade).
    static std::shared_ptr<Texture> solid(Color c, int width = 1, int height = 1);
    static const std::shared_ptr<Texture>& white();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    Filter filter() const { return filter_; }
    void setFilter(Filter f) {
        filter_ = f;
        ++version_;
    }
    Wrap wrap() const { return wrap_; }
    void setWrap(Wrap w) {
        wrap_ = w;
        ++version_;
    }

    // Clamped to the picture's edges; one-channel textures read as white with alpha.
    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    void fill(Color c);
    // Raw bytes, bottom row first, `channels()` bytes per pixel.
    const std::vector<uint8_t>& data() const { return pixels_; }
    std::vector<uint8_t>& mutableData() {
        ++version_;
        return pixels_;
    }
    // Marks a region as changed (the renderer re-uploads the texture).
    void markChanged() { ++version_; }
    uint64_t version() const { return version_; }

    // Writes the texture as PNG; false (and a log line) when the file cannot be written.
    bool savePng(const std::string& path) const;

    // Unique among all textures of the run, never reused.
    uint64_t id() const { return id_; }

private:
    std::string name_;
    int width_, height_, channels_;
    Filter filter_ = Filter::Linear;
    Wrap wrap_ = Wrap::Repeat;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
    uint64_t id_;
};

// Who is told of each texture destroyed (renderers dropping their GPU copies).
// Listeners are called on the thread that drops the last reference.
namespace TextureLifetime {
using Listener = void (*)(void* owner, uint64_t textureId);
void listen(void* owner, Listener listener);
void stopListening(void* owner);
}  // namespace TextureLifetime
