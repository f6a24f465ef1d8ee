#include "app/Runners.h"
#include "app/Sandbox.h"
#include "frontend/FrontendScenes.h"
#include "online/OnlineScenes.h"
#include "play/LevelScene.h"
#include "samples/Showcase.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
    registerFrontendScenes();
    registerOnlineScenes();
    LevelScene::registerScenes();
}
