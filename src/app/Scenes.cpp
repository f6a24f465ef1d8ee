#include "app/Runners.h"
#include "app/Sandbox.h"
#include "app/Showcase.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
}
