#include "app/AppStartup.h"
#include "app/Runners.h"

#include "platform/audio/AudioDevice.h"
#include "platform/runtime/Engine.h"
#include "platform/render/NullRenderer.h"

#include <cstdio>

int runHeadless(const AppOptions& options) {
    if (!options.screenshot.empty()) {
        std::fprintf(stderr, "marble: --screenshot needs a window; run without --headless\n");
        return 2;
    }
    if (const int failed = startApp(options, true)) return failed;
    // The rest of the game runs for real: only drawing and the sound card are left out.
    Engine::addSubsystem(std::make_shared<NullRenderer>());
    Engine::addSubsystem(std::make_shared<AudioDevice>(true));
    // Game time moves by exact frames of 1/60 s, so every run is the same.
    constexpr double kFrame = 1.0 / 60.0;
    for (long frame = 0; !Engine::quitRequested(); ++frame) {
        if (options.frames && frame >= *options.frames) break;
        Engine::runFrame(kFrame);
    }
    stopApp();
    return 0;
}
