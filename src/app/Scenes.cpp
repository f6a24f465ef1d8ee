#include "app/Runners.h"
#include "app/Sandbox.h"
#include "frontend/FrontendScenes.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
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
    // The pieces the levels are built of, and the levels' texts.
    PieceTemplates::registerAll();
    TavoLevels::loadAll();
    LevelScene::registerScenes();
}
