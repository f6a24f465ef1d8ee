#include "app/Runners.h"
#include "app/Sandbox.h"
#include "app/Showcase.h"
#include "play/LevelScene.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
    LevelScene::registerScenes();
}
