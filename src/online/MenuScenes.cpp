/*
 * Ties scene names to the functions that build the hub, shop, settings and level selection scenes.
 * The builders are handed over, not called here. A name must match the string used to load it,
 * such as "Base" from MenuFlow::backTarget().
 */
#include "online/MenuScenes.h"

#include "online/AbilitiesCamera.h"
#include "online/BaseCamera.h"
#include "online/EmblemsCamera.h"
#include "online/LevelSelectionCamera.h"
#include "online/MarbleSelectionCamera.h"
#include "online/SettingsCamera.h"
#include "platform/core/SceneManager.h"

void registerMenuScenes() {
    SceneManager::registerScene("Base", buildBaseScene);
    SceneManager::registerScene("Settings", buildSettingsScene);
    SceneManager::registerScene("MarbleSelection", buildMarbleSelectionScene);
    SceneManager::registerScene("Abilities", buildAbilitiesScene);
    SceneManager::registerScene("Emblems", buildEmblemsScene);
    SceneManager::registerScene("LevelSelection", buildLevelSelectionScene);
}
