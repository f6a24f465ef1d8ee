#include "app/AppStartup.h"
#include "app/Runners.h"

#include "platform/audio/AudioDevice.h"
#include "platform/runtime/Engine.h"
#include "platform/render/NullRenderer.h"

#include <cstdio>
#include <memory>

#include "app/ScriptDriver.h"
#include "platform/system/Screen.h"

int runHeadless(const AppOptions& options) {
    if (!options.screenshot.empty()) {
        std::fprintf(stderr, "marble: --screenshot needs a window; run without --headless\n");
        return 2;
    }
    std::unique_ptr<ScriptDriver> script;
    if (!options.script.empty() && !(script = ScriptDriver::load(options.script))) return 1;
    Screen::setSize(options.width, options.height);
    if (const int failed = startApp(options, true)) return failed;
    // The rest of the game runs for real: only drawing and the sound card are left out.
    Engine::addSubsystem(std::make_shared<NullRenderer>());
    Engine::addSubsystem(std::make_shared<AudioDevice>(true));
    // Game time moves by exact frames of 1/60 s, so every run is the same.
    constexpr double kFrame = 1.0 / 60.0;
    int exitCode = 0;
    for (long frame = 0; !Engine::quitRequested(); ++frame) {
        if (options.frames && frame >= *options.frames) {
            if (script) exitCode = script->runOutOfFrames(frame);
            break;
        }
        if (script) script->beforeFrame();
        if (Engine::quitRequested()) break;
        Engine::runFrame(kFrame);
        if (script) script->afterFrame();
    }
    if (script && script->finished()) exitCode = script->exitCode();
    else if (script && !exitCode) exitCode = script->gameEnded();
    stopApp();
    return exitCode;
}
