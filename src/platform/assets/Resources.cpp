/*
 * Finds assets by extensionless path and hands out shared objects from one process-wide store. A
 * texture or clip load looks among the registered items first, then among those already loaded,
 * and only then resolves the path, reads the file and decodes it. Successes alone are cached; a
 * failure gives null and is logged once per kind and path until the cache is cleared. The store
 * has no lock, so calls must not overlap across threads.
 */
#include "platform/assets/Resources.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/assets/AudioClip.h"
#include "platform/assets/Font.h"
#include "platform/core/Log.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"

namespace fs = std::filesystem;

namespace {
// Registered items sit in maps apart from loaded ones, which lets clearCache() drop the files and
// keep what code supplied. std::less<> allows lookups by string_view without building a string.
struct Store {
    std::string root;
    bool rootSet = false;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures, registeredTextures;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips, registeredClips;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
    std::set<std::string, std::less<>> missing;  // logged once
};
Store& store() {
    static Store s;
    return s;
}

// The key joins kind and path, so the same path missing as a texture and as audio is logged once
// for each. insert().second is true only for a new key.
void reportMissing(std::string_view kind, std::string_view path) {
    std::string key = std::string(kind) + ":" + std::string(path);
    if (store().missing.insert(key).second)
        Log::warning("Missing " + std::string(kind) + " resource: " + std::string(path));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// The folder is chosen on the first call and then kept, so later changes to the environment
// variable have no effect. An empty variable counts as unset.
const std::string& Resources::root() {
    Store& s = store();
    if (!s.rootSet) {
        s.rootSet = true;
        if (const char* env = std::getenv("MARBLE_ASSETS"); env && *env) {
            s.root = env;
        } else if (char* base = SDL_GetBasePath()) {
            s.root = (fs::path(base) / "assets").string();
            // SDL allocates the base path and leaves it to the caller to free.
            SDL_free(base);
        } else {
            s.root = "assets";
        }
    }
    return s.root;
}

// Marking the root as set stops root() from choosing its own. The cache must go too: its keys are
// paths relative to the folder, so old entries would hide files of the new one.
void Resources::setRoot(std::string directory) {
    Store& s = store();
    s.root = std::move(directory);
    s.rootSet = true;
    clearCache();
}

// A path with ".." anywhere in it is refused, even inside a name such as "a..b". For
// "Emblems/Emblem-000" with .png and .jpg, the .png file is tested first, then the .jpg, then the
// bare path.
std::string Resources::resolve(std::string_view path, std::initializer_list<const char*> extensions) {
    if (path.empty() || path.find("..") != std::string_view::npos) return {};
    const fs::path base = fs::path(root()) / std::string(path);
    std::error_code ec;
    for (const char* ext : extensions) {
        fs::path p = base;
        // Appends to the name itself. Using / would add a folder level, and replace_extension
        // would turn "v1.2" into "v1.png".
        p += ext;
        // With the error code overload, a file system error counts as "not there" instead of
        // throwing.
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    if (fs::is_regular_file(base, ec)) return base.string();  // the extension was given
    return {};
}

std::shared_ptr<Texture> Resources::loadTexture(std::string_view path) {
    Store& s = store();
    // A registered texture wins over a file of the same name.
    if (auto it = s.registeredTextures.find(path); it != s.registeredTextures.end()) return it->second;
    if (auto it = s.textures.find(path); it != s.textures.end()) return it->second;
    const std::string file = resolve(path, {".png", ".jpg"});
    std::shared_ptr<Texture> t;
    if (!file.empty()) {
        const auto bytes = readAll(file);
        t = Texture::fromEncoded(bytes.data(), bytes.size(), std::string(path));
    }
    // Reached both when no file was found and when its data did not decode. Nothing is cached, so
    // the next call tries the disk again.
    if (!t) {
        reportMissing("texture", path);
        return nullptr;
    }
    s.textures.emplace(std::string(path), t);
    return t;
}

std::shared_ptr<AudioClip> Resources::loadAudioClip(std::string_view path) {
    Store& s = store();
    if (auto it = s.registeredClips.find(path); it != s.registeredClips.end()) return it->second;
    if (auto it = s.clips.find(path); it != s.clips.end()) return it->second;
    const std::string file = resolve(path, {".ogg", ".wav"});
    std::shared_ptr<AudioClip> c;
    if (!file.empty()) {
        const auto bytes = readAll(file);
        c = AudioClip::fromMemory(bytes.data(), bytes.size(), std::string(path));
    }
    if (!c) {
        reportMissing("audio", path);
        return nullptr;
    }
    s.clips.emplace(std::string(path), c);
    return c;
}

std::shared_ptr<Font> Resources::loadFont(std::string_view path) {
    Store& s = store();
    if (auto it = s.fonts.find(path); it != s.fonts.end()) return it->second;
    const std::string file = resolve(path, {".ttf", ".otf"});
    std::shared_ptr<Font> f = file.empty() ? nullptr : Font::fromFile(file);
    if (!f) {
        reportMissing("font", path);
        return nullptr;
    }
    s.fonts.emplace(std::string(path), f);
    return f;
}

// Not cached: each call reads the file again. An empty file gives an empty string, while nullopt
// means that no file was found.
std::optional<std::string> Resources::loadText(std::string_view path) {
    const std::string file = resolve(path, {".txt"});
    if (file.empty()) {
        reportMissing("text", path);
        return std::nullopt;
    }
    const auto bytes = readAll(file);
    return std::string(bytes.begin(), bytes.end());
}

// Registering a name again replaces the entry; holders of the earlier texture keep theirs.
void Resources::registerTexture(std::string name, std::shared_ptr<Texture> texture) {
    store().registeredTextures[std::move(name)] = std::move(texture);
}

void Resources::registerAudioClip(std::string name, std::shared_ptr<AudioClip> clip) {
    store().registeredClips[std::move(name)] = std::move(clip);
}

void Resources::registerMaterial(std::string name, std::shared_ptr<Material> material) {
    store().materials[std::move(name)] = std::move(material);
}

std::shared_ptr<Material> Resources::findMaterial(std::string_view name) {
    Store& s = store();
    if (auto it = s.materials.find(name); it != s.materials.end()) return it->second;
    reportMissing("material", name);
    return nullptr;
}

// Assets still held elsewhere live on through their shared_ptr, but the next load of the same path
// makes a second object. Missing resources will be logged afresh.
void Resources::clearCache() {
    Store& s = store();
    s.textures.clear();
    s.clips.clear();
    s.fonts.clear();
    s.missing.clear();
}
