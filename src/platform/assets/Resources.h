// Resources: the game's assets by path, without extension, from the assets
// folder: textures ("Emblems/Emblem-000" tries .png, then .jpg), audio clips
// ("Music/Tavo01" tries .ogg, then .wav), fonts (.ttf, .otf), texts (.txt),
// and materials and textures registered by name in code. Loaded once and shared.
//
// The assets folder is <directory of the executable>/assets unless the
// environment variable MARBLE_ASSETS names another (or setRoot is called).
// A missing resource gives nothing and one log line, never a crash.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Texture;
class AudioClip;
class Font;
class Material;

namespace Resources {

const std::string& root();
void setRoot(std::string directory);

std::shared_ptr<Texture> loadTexture(std::string_view path);
std::shared_ptr<AudioClip> loadAudioClip(std::string_view path);
std::shared_ptr<Font> loadFont(std::string_view path);
std::optional<std::string> loadText(std::string_view path);

// Made in code: found by loadTexture / loadAudioClip under that name. Materials
// exist only so: findMaterial looks one up, it loads nothing.
void registerTexture(std::string name, std::shared_ptr<Texture> texture);
void registerAudioClip(std::string name, std::shared_ptr<AudioClip> clip);
void registerMaterial(std::string name, std::shared_ptr<Material> material);
std::shared_ptr<Material> findMaterial(std::string_view name);

// The file a path resolves to with the first extension that exists, or "".
std::string resolve(std::string_view path, std::initializer_list<const char*> extensions);
void clearCache();  // forgets loaded files (registered ones stay)

}  // namespace Resources
