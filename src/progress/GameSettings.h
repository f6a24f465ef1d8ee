// GameSettings: the player's device settings (graphics, sound, hints, ability
// keys). They live in the local preference store only and never reach the
// server. loadSettings() runs once at the title; saveSettings() on leaving the
// settings screen and after a language change; every scene applies the
// graphics part to its main camera when it starts.
//
// Store keys: "qualityLevel", "postProcessEnabled", "currentResolution",
// "musicEnabled", "efxEnabled", "abilityAActivation", "abilityBActivation",
// "hintsEnabled" (booleans as 1 and 0), "currentLanguage" and
// "resolutionChosen".
//
// The resolution: the first run stores the mode the rule picks (the widest on
// a desktop), but a desktop keeps its window until the player picks a mode on
// the settings screen (resolutionChosen); only then does the game go full
// screen at it, on every later start too. A phone or tablet always takes the
// stored mode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/Screen.h"

class Camera;
class PreferenceStore;

class GameSettings {
public:
    static inline bool postProcessEnabled = false;
    static inline bool flareLayerEnabled = true;  // not stored
    static inline int qualityLevel = 3;           // 0 "Very low" .. 5 "Ultra"
    static inline int currentResolution = -1;     // index into GameGlobals::resolutions; -1: not chosen yet
    static inline bool resolutionChosen = false;  // the player picked currentResolution (settings screen)
    static inline bool musicEnabled = true;
    static inline bool efxEnabled = true;
    static inline int abilityAActivation = 0;  // key index 0..34 (0 = key "1")
    static inline int abilityBActivation = 1;
    static inline bool hintsEnabled = true;

    static constexpr int kQualityLevels = 6;
    static constexpr int kKeyCount = 36;         // 1..9, 0, A..Z
    static constexpr int kOfferedKeyCount = 35;  // the settings screen never offers Z

    // Reads the stored settings; on the first run stores the current ones.
    static void loadSettings();
    // Writes the settings and the language, then flushes the store.
    static void saveSettings();
    static void loadSettings(PreferenceStore& store);
    static void saveSettings(PreferenceStore& store);

    // Applies post-processing, lens flares, quality and resolution to the camera
    // `mCam` (nullptr: the quality and resolution only). On a phone or tablet
    // post-processing stays off and flares on, whatever the settings say.
    static void adjustSettings(Camera* mCam);

    // What adjustSettings does, decided from the settings and the device.
    struct CameraPlan {
        bool postProcess = false;          // post-processing volume and layer, where the camera has them
        bool lensFlares = true;            // lens-flare layer, where present
        int qualityLevel = 3;              // engine quality, expensive changes applied too
        std::optional<Resolution> screen;  // full-screen mode to set; nullopt: leave the screen as it is
                                           // (a desktop whose player has not picked a mode: the window)
    };
    static CameraPlan planCameraSettings();

    // Resolution index saveSettings picks when none was chosen: 0 on a phone or
    // tablet, else the first mode wider than 2000 pixels, else the last one
    // (-1 when the display reports no mode).
    static int defaultResolution(const std::vector<Resolution>& modes, bool mobile);

    static std::string getGameQualityText();
    static std::string getResolutionText();   // "1920x1080 (60)"
    static std::string getPostProcessText();  // "Enabled" / "Disabled"
    static std::string getMusicText();        // "On" / "Off"
    static std::string getEfxText();
    static std::string getHintsText();
    static std::string getAbilityAText() { return getAbilityText(abilityAActivation); }
    static std::string getAbilityBText() { return getAbilityText(abilityBActivation); }
    static std::string qualityText(int level);
    // Key name of key index val: "2".."9", "0", "A".."Z" for 1..35; "1" otherwise.
    static std::string getAbilityText(int val);
    // Character code of key index val ('1'..'9', '0', 'a'..'z'); 32 (space) outside 0..35.
    static int getActivationKeyCode(int val);

    static void resetForTests();  // the values before loading
};
