// ProgressHooks: the few device facts and loaders the run-wide state needs.
//
// The progress classes outlive every scene and are tested without a window, so
// they reach the device and the resource store only through these functions.
// The app binds them to the engine's services at start; tests bind their own.
// Unbound, they answer as a display with no modes and no resources. Whether
// the device is a phone or tablet is Device::isTouchDevice().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Device.h"
#include "progress/Resolution.h"

class AudioClip;
class Texture;

struct ProgressHooks {
    // The display modes of the current screen, in the order the settings step them.
    static inline std::function<std::vector<Resolution>()> displayModes;
    // Resources by path; nullptr when missing.
    static inline std::function<std::shared_ptr<AudioClip>(std::string_view)> loadAudioClip;
    static inline std::function<std::shared_ptr<Texture>(std::string_view)> loadTexture;

    static bool mobile() { return Device::isTouchDevice(); }
    static std::vector<Resolution> resolutions() {
        return displayModes ? displayModes() : std::vector<Resolution>{};
    }
    static std::shared_ptr<AudioClip> audioClip(std::string_view path) {
        return loadAudioClip ? loadAudioClip(path) : nullptr;
    }
    static std::shared_ptr<Texture> texture(std::string_view path) {
        return loadTexture ? loadTexture(path) : nullptr;
    }

    static void reset() {
        displayModes = nullptr;
        loadAudioClip = nullptr;
        loadTexture = nullptr;
    }
};
