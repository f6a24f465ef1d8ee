// The game in a window: SDL events into the input feed, one engine frame per
// loop with the real time elapsed, then a wait that holds the frame rate.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/AppStartup.h"
#include "app/FixedScreen.h"
#include "app/Runners.h"
#include "app/ScriptDriver.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "platform/system/SdlInput.h"
#include "platform/system/Window.h"

namespace {
// Seconds from an arbitrary starting point, so only differences between two calls mean anything.
double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

int runWindowed(const AppOptions& options) {
    // Keeps SDL from making touch events out of mouse events, which would report one press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::unique_ptr<ScriptDriver> script;
    // A bad script ends the run before a window is opened, so nothing needs closing yet.
    if (!options.script.empty() && !(script = ScriptDriver::load(options.script))) return 1;
    Window::Options wo;
    wo.title = "Marble";
    wo.width = options.width;
    wo.height = options.height;
    std::unique_ptr<Window> window = Window::open(wo);
    if (!window) {
        std::fprintf(stderr, "marble: no window could be opened (%s); run with --headless\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    if (const int failed = startApp(options, false)) {
        window.reset();
        SDL_Quit();
        return failed;
    }
    window->refreshSize();
    // A size asked for on the command line stays, whatever the display settings say.
    std::unique_ptr<FixedScreen> fixed;
    if (options.sizeGiven) {
        fixed = std::make_unique<FixedScreen>(*window);
        Screen::setBackend(fixed.get());
    }
    Screen::setCursorVisible(true);
    Screen::setSleepAllowed(false);
    auto renderer = std::make_shared<GLRenderer>(window.get());
    if (!renderer->ok()) Log::error("Renderer could not start; the screen stays dark");
    auto audio = std::make_shared<AudioDevice>(false);
    Engine::addSubsystem(renderer);
    Engine::addSubsystem(audio);
    SdlInput input(options.touch);
    // Holds the renderer by reference, so the script must not be played after the renderer is
    // reset below.
    if (script) script->setScreenshotter([&](const std::string& path) { return renderer->saveScreenshot(path); });

    long frames = 0;
    int exitCode = 0;
    const double start = now();
    double last = start;
    while (!Engine::quitRequested()) {
        const double frameStart = now();
        SDL_Event e;
        // The queue is emptied on each pass; an event that handle() answers with false asks for
        // the end of the game.
        while (SDL_PollEvent(&e))
            if (!input.handle(e, *window)) Engine::requestQuit();
        if (Engine::quitRequested()) break;
        if (script) {
            script->beforeFrame();
            if (Engine::quitRequested()) break;
        }

        const double t = now();
        // The engine gets the total time since the start here and the time since the previous
        // frame below, both from the same reading so that they agree.
        TimeControl::setRealtime(t - start);
        Engine::runFrame(t - last);
        last = t;
        ++frames;
        if (script) script->afterFrame();

        if (options.frames && frames >= *options.frames) {
            if (!options.screenshot.empty() && !renderer->saveScreenshot(options.screenshot)) exitCode = 1;
            // std::max keeps a failure already recorded by the screenshot.
            if (script) exitCode = std::max(exitCode, script->runOutOfFrames(frames));
            break;
        }
        // Vertical sync is off; hold the frame rate by waiting out the frame.
        const int fps = Screen::targetFrameRate();
        if (fps > 0 && Screen::vSyncCount() == 0) {
            const double budget = 1.0 / fps;
            const double wait = budget - (now() - frameStart);
            // At 60 frames a second the budget is 16.7 ms. With 10 ms used, 6.7 ms remain: the
            // delay takes 5 ms and the loop below spins through the rest, because SDL_Delay may
            // sleep longer than asked.
            if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000));
            while (now() - frameStart < budget) {
            }
        }
    }

    // A finished script adds its own status. An unfinished one means the game closed first, and
    // gameEnded judges whether commands were left over.
    if (script && script->finished()) exitCode = std::max(exitCode, script->exitCode());
    else if (script && !exitCode) exitCode = script->gameEnded();
    // Screen must stop using the fixed-size backend before that object goes away at the end of
    // this function.
    if (fixed) Screen::setBackend(window.get());
    stopApp();  // leaves the scene while the renderer's context is still current
    // The renderer was built on the window, so it is let go first, and SDL itself shuts down last.
    renderer.reset();
    audio.reset();
    window.reset();
    SDL_Quit();
    return exitCode;
}
