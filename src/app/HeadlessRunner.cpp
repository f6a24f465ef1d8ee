#include "app/AppStartup.h"
#include "app/Runners.h"

#include "platform/Engine.h"

#include <cstdio>

int runHeadless(const AppOptions& options) {
    if (!options.screenshot.empty()) {
        std::fprintf(stderr, "marble: --screenshot needs a window; run without --headless\n");
        return 2;
    }
    if (const int failed = startApp(options, true)) return failed;
    // Game time moves by exact frames of 1/60 s, so every run is the same.
    constexpr double kFrame = 1.0 / 60.0;
    for (long frame = 0; !Engine::quitRequested(); ++frame) {
        if (options.frames && frame >= *options.frames) break;
        Engine::runFrame(kFrame);
    }
    stopApp();
    return 0;
}
