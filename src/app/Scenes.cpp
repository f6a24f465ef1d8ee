#include "app/Runners.h"
#include "app/Sandbox.h"

void registerAppScenes() {
    registerSandboxScene();
}
