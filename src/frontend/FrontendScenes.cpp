/*
 * Ties scene names to their builder functions, so SceneManager::loadScene can open them by name.
 */
#include "frontend/FrontendScenes.h"

#include "frontend/CreditsCamera.h"
#include "frontend/PreludeCamera.h"
#include "platform/core/SceneManager.h"

void registerFrontendScenes() {
    SceneManager::registerScene("Intro", buildIntroScene);
    SceneManager::registerScene("Credits", buildCreditsScene);
}
