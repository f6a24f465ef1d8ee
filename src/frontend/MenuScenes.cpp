/*
 * Ties six scene names to the functions that build them. The builders are only handed over here,
 * not called, so this has to run before a scene is asked for by one of these names.
 */
#include "frontend/MenuScenes.h"

#include "frontend/AbilitiesCamera.h"
#include "frontend/BaseCamera.h"
#include "frontend/EmblemsCamera.h"
#include "frontend/LevelSelectionCamera.h"
#include "frontend/MarbleSelectionCamera.h"
#include "frontend/SettingsCamera.h"
#include "platform/core/SceneManager.h"

void registerMenuScenes() {
    SceneManager::registerScene("Base", buildBaseScene);
    SceneManager::registerScene("Settings", buildSettingsScene);
    SceneManager::registerScene("MarbleSelection", buildMarbleSelectionScene);
    SceneManager::registerScene("Abilities", buildAbilitiesScene);
    SceneManager::registerScene("Emblems", buildEmblemsScene);
    SceneManager::registerScene("LevelSelection", buildLevelSelectionScene);
}
