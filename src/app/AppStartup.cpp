/*
 * Brings the game up to its first scene and takes it down again, for both the windowed and the
 * headless runner. startApp() goes from checks without side effects to the data folder, the log,
 * the engine and the services, and only then loads the scene. Scenes must be registered
 * beforehand, because their names are looked up here.
 */
#include "app/AppStartup.h"

#include "app/AppServices.h"

#include "platform/runtime/Engine.h"
#include "platform/input/Input.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string firstScene(const AppOptions& options) {
    if (!options.scene.empty()) return options.scene;
    // The boot scene once the game has one; until then the engine's own scenes.
    for (const char* name : {"Intro", "Showcase", "Sandbox"})
        if (SceneManager::hasScene(name)) return name;
    return "Intro";
}

int startApp(const AppOptions& options, bool headless) {
    const std::string scene = firstScene(options);
    // firstScene() returns a --scene name unchecked, and "Intro" even when no scene is registered,
    // so the name is tested before anything is created.
    if (!SceneManager::hasScene(scene)) {
        std::fprintf(stderr, "marble: there is no scene named '%s'\n%s", scene.c_str(), usageText().c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    // A folder that already exists is not an error.
    if (ec) {
        std::fprintf(stderr, "marble: cannot create the data folder %s: %s\n", options.dataDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    if (!Log::openFile(options.logFile))
        std::fprintf(stderr, "marble: cannot open the log %s; logging to memory only\n", options.logFile.c_str());

    EngineConfig config;
    config.headless = headless;
    config.dataDir = options.dataDir;
    Engine::init(config);
    InputFeed::setTouchDevice(options.touch);
    if (!startServices(options)) {
        Engine::shutdown();
        return 1;
    }
    Log::info("marble " MARBLE_VERSION " starting" + std::string(headless ? " headless" : "") + ", scene " + scene);
    SceneManager::loadScene(scene);
    return 0;
}

void stopApp() {
    // The engine goes first, so preferences set during its shutdown are still written by the flush
    // in stopServices().
    Engine::shutdown();
    stopServices();
    Log::info("marble stopped");
    Log::openFile("");
}
