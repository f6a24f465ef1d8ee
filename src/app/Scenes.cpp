#include "app/Runners.h"
#include "app/Sandbox.h"
#include "frontend/FrontendScenes.h"
#include "level/PieceTemplates.h"
#include "online/MenuScenes.h"
#include "online/OnlineScenes.h"
#include "play/LevelScene.h"
#include "samples/Showcase.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
    registerFrontendScenes();
    registerMenuScenes();
    registerOnlineScenes();
    // The pieces the levels are built of. The boot stores the levels' texts; a
    // level scene opened by name without it reads them itself.
    PieceTemplates::registerAll();
    LevelScene::registerScenes();
}
