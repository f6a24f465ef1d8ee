#include "app/Runners.h"
#include "app/Sandbox.h"
#include "samples/Showcase.h"

void registerAppScenes() {
    registerSandboxScene();
    registerShowcaseScene();
}
