/*
 * Holds pixels in main memory and tells registered listeners when a texture dies. Each texture
 * takes a fresh id at construction, and pixel writes raise its version, so a copy kept elsewhere
 * can be matched by id and checked for age. Decoding and PNG writing both flip the rows, because
 * memory holds the bottom row first while image files start at the top. The listener list is
 * shared by all textures and guarded by a mutex.
 */
#include "platform/assets/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/core/Log.h"

namespace {
// Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255.5, cut
// to 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Atomic, so textures built on different threads still get different ids.
std::atomic<uint64_t> gNextId{1};

struct Listeners {
    std::mutex mutex;
    std::vector<std::pair<void*, TextureLifetime::Listener>> list;
};
// Never destroyed: textures held by statics die after everything else.
Listeners& listeners() {
    static auto* l = new Listeners;
    return *l;
}
}  // namespace

void TextureLifetime::listen(void* owner, Listener listener) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    l.list.emplace_back(owner, listener);
}

void TextureLifetime::stopListening(void* owner) {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    std::erase_if(l.list, [owner](const auto& e) { return e.first == owner; });
}

// Sizes below 1 become 1, so there is always at least one pixel and the clamping in getPixel() has
// a valid range. Any channel count other than 1 becomes 4. Pixels start as opaque white.
Texture::Texture(int width, int height, int channels, std::string name)
    : name_(std::move(name)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      channels_(channels == 1 ? 1 : 4),
      id_(gNextId++) {
    pixels_.assign(static_cast<size_t>(width_) * height_ * channels_, 255);
}

// Listeners run with the mutex held, so one must not call listen() or stopListening() or destroy
// another texture: that would lock the same mutex twice. In return, once stopListening() is back,
// no call to that owner is still running.
Texture::~Texture() {
    Listeners& l = listeners();
    std::lock_guard lock(l.mutex);
    for (const auto& [owner, listener] : l.list) listener(owner, id_);
}

std::shared_ptr<Texture> Texture::fromEncoded(const unsigned char* data, size_t size, std::string name) {
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);
    // The final 4 makes stb_image deliver RGBA whatever the file holds, so n is not needed and the
    // copy below can count four bytes per pixel.
    unsigned char* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!px) {
        Log::warning("Texture " + name + ": cannot decode (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h, 4, std::move(name));
    std::memcpy(t->pixels_.data(), px, static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return t;
}

std::shared_ptr<Texture> Texture::solid(Color c, int width, int height) {
    auto t = std::make_shared<Texture>(width, height, 4, "Solid");
    t->fill(c);
    return t;
}

const std::shared_ptr<Texture>& Texture::white() {
    // Built on first use and shared by every caller, so a change to it shows everywhere.
    static const std::shared_ptr<Texture> w = [] {
        auto t = solid(Color::white(), 2, 2);
        t->setName("White");
        return t;
    }();
    return w;
}

Color Texture::getPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Rows are packed without padding. In an RGBA texture 4 pixels wide, (1, 2) starts at byte (2
    // * 4 + 1) * 4 = 36.
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels_];
    if (channels_ == 1) return {1, 1, 1, p[0] / 255.0f};
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::setPixel(int x, int y, Color c) {
    // Writes outside the picture are dropped, whereas reads are clamped to the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels_];
    if (channels_ == 1) {
        p[0] = toByte(c.a);
    } else {
        p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
    }
    ++version_;
}

void Texture::fill(Color c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) setPixel(x, y, c);
}

bool Texture::savePng(const std::string& path) const {
    // This switch is global to stb_image_write, so it is put back to 0 after the write.
    stbi_flip_vertically_on_write(1);
    const int ok =
        stbi_write_png(path.c_str(), width_, height_, channels_, pixels_.data(), width_ * channels_);
    stbi_flip_vertically_on_write(0);
    if (!ok) Log::warning("Texture: cannot write " + path);
    return ok != 0;
}
