#include "app/Runners.h"
#include "app/Sandbox.h"
#include "play/LevelScene.h"
#include "samples/Showcase.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
    LevelScene::registerScenes();
}
