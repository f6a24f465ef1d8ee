/*
 * Keeps the player's settings in static fields, moves them to and from the preference store, and
 * turns them into engine calls and display text. Loading fills the fields from the store, or on a
 * first run fills the store from the fields. planCameraSettings() decides from the fields, the
 * device and the mode list without changing anything, and adjustSettings() carries that plan out.
 * saveSettings() and getResolutionText() can change currentResolution, so GameGlobals::resolutions
 * should be filled before either runs.
 */
#include "progress/GameSettings.h"

#include "platform/render/Camera.h"
#include "platform/system/Device.h"
#include "platform/render/FlareLayer.h"
#include "platform/core/GameObject.h"
#include "platform/render/PostProcess.h"
#include "platform/services/PreferenceStore.h"
#include "platform/render/Quality.h"
#include "progress/GameGlobals.h"
#include "progress/TavoLocalize.h"

namespace {

const char* const kQualityNames[GameSettings::kQualityLevels] = {"Very low", "Low",       "Medium",
                                                                 "High",     "Very High", "Ultra"};

std::string onOff(bool on) { return on ? "On" : "Off"; }

}  // namespace

void GameSettings::loadSettings() { loadSettings(PreferenceStore::shared()); }
void GameSettings::saveSettings() { saveSettings(PreferenceStore::shared()); }

void GameSettings::loadSettings(PreferenceStore& store) {
    // One key stands for the whole set, because saveSettings() writes all of them together. A
    // setting added later needs a default when read, as resolutionChosen has, since a store saved
    // earlier passes this check without the new key.
    if (!store.hasKey("abilityBActivation")) {  // first run
        saveSettings(store);
        return;
    }
    qualityLevel = store.getInt("qualityLevel");
    postProcessEnabled = store.getInt("postProcessEnabled") == 1;
    currentResolution = store.getInt("currentResolution");
    musicEnabled = store.getInt("musicEnabled") == 1;
    efxEnabled = store.getInt("efxEnabled") == 1;
    abilityAActivation = store.getInt("abilityAActivation");
    abilityBActivation = store.getInt("abilityBActivation");
    hintsEnabled = store.getInt("hintsEnabled") == 1;
    resolutionChosen = store.getInt("resolutionChosen", 0) == 1;
}

void GameSettings::saveSettings(PreferenceStore& store) {
    store.setInt("currentLanguage", TavoLocalize::languageSelected);
    store.setInt("qualityLevel", qualityLevel);
    // The pick goes into the field as well as the store, so the running game and the next start
    // agree. On a desktop with no modes it stays -1, and the next save tries again.
    if (currentResolution == -1)
        currentResolution = defaultResolution(GameGlobals::resolutions, Device::isTouchDevice());
    store.setInt("currentResolution", currentResolution);
    store.setInt("abilityAActivation", abilityAActivation);
    store.setInt("abilityBActivation", abilityBActivation);
    store.setInt("postProcessEnabled", postProcessEnabled ? 1 : 0);
    store.setInt("efxEnabled", efxEnabled ? 1 : 0);
    store.setInt("musicEnabled", musicEnabled ? 1 : 0);
    store.setInt("hintsEnabled", hintsEnabled ? 1 : 0);
    store.setInt("resolutionChosen", resolutionChosen ? 1 : 0);
    store.flush();
}

int GameSettings::defaultResolution(const std::vector<Resolution>& modes, bool mobile) {
    if (mobile) return 0;
    // List order decides, not the greatest width: widths 1280, 1920, 2560, 3840 give index 2,
    // while 1280, 1920 give index 1 through the fallback.
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width > 2000) return static_cast<int>(i);
    return static_cast<int>(modes.size()) - 1;
}

GameSettings::CameraPlan GameSettings::planCameraSettings() {
    CameraPlan plan;
    if (Device::isTouchDevice()) {
        plan.postProcess = false;
        plan.lensFlares = true;
    } else {
        plan.postProcess = postProcessEnabled;
        plan.lensFlares = flareLayerEnabled;
    }
    plan.qualityLevel = qualityLevel;
    const auto& modes = GameGlobals::resolutions;
    // A first start on a desktop opens in its window, not full screen at the widest mode.
    const bool apply = Device::isTouchDevice() || resolutionChosen;
    // The stored index may not fit the modes reported now. Out of range, plan.screen stays empty
    // and adjustSettings() leaves the screen alone.
    if (apply && currentResolution >= 0 && currentResolution < static_cast<int>(modes.size()))
        plan.screen = modes[currentResolution];
    return plan;
}

void GameSettings::adjustSettings(Camera* mCam) {
    const CameraPlan plan = planCameraSettings();
    if (mCam) {
        GameObject& cam = mCam->gameObject();
        for (PostProcess* p : cam.getComponents<PostProcess>()) p->setEnabled(plan.postProcess);
        for (FlareLayer* f : cam.getComponents<FlareLayer>()) f->setEnabled(plan.lensFlares);
    }
    Quality::setLevel(plan.qualityLevel, true);
    if (plan.screen) Screen::setResolution(plan.screen->width, plan.screen->height, true);
}

std::string GameSettings::qualityText(int level) {
    // qualityLevel comes from the store unchecked, so this range test keeps a bad value from
    // reading past the names.
    return level >= 0 && level < kQualityLevels ? kQualityNames[level] : "";
}

std::string GameSettings::getGameQualityText() { return qualityText(qualityLevel); }

std::string GameSettings::getResolutionText() {
    const auto& modes = GameGlobals::resolutions;
    // Reading the text also corrects the field: index 7 with 5 modes becomes 4. With no modes it
    // becomes -1, which gives an empty text and makes the next save pick a default.
    if (currentResolution >= static_cast<int>(modes.size()))
        currentResolution = static_cast<int>(modes.size()) - 1;
    if (currentResolution < 0) return "";
    const Resolution& r = modes[currentResolution];
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " (" + std::to_string(r.refreshRate) +
           ")";
}

std::string GameSettings::getPostProcessText() { return postProcessEnabled ? "Enabled" : "Disabled"; }
std::string GameSettings::getMusicText() { return onOff(musicEnabled); }
std::string GameSettings::getEfxText() { return onOff(efxEnabled); }
std::string GameSettings::getHintsText() { return onOff(hintsEnabled); }

std::string GameSettings::getAbilityText(int val) {
    // Index 0 is left to the final return; here 1 gives '2' and 8 gives '9'.
    if (val >= 1 && val <= 8) return std::string(1, static_cast<char>('1' + val));
    if (val == 9) return "0";
    if (val >= 10 && val <= 35) return std::string(1, static_cast<char>('A' + val - 10));
    return "1";
}

// Must keep the same index order as getAbilityText(), or the key shown differs from the key used.
// Letters are lower case here: index 10 gives 'a', where the text shows "A".
int GameSettings::getActivationKeyCode(int val) {
    if (val >= 0 && val <= 8) return '1' + val;
    if (val == 9) return '0';
    if (val >= 10 && val <= 35) return 'a' + val - 10;
    return 32;
}

// Keep these values equal to the initialisers in the class. Only the fields change; the preference
// store is not touched.
void GameSettings::resetForTests() {
    postProcessEnabled = false;
    flareLayerEnabled = true;
    qualityLevel = 3;
    currentResolution = -1;
    resolutionChosen = false;
    musicEnabled = true;
    efxEnabled = true;
    abilityAActivation = 0;
    abilityBActivation = 1;
    hintsEnabled = true;
}
