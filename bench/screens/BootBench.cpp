// Boot to an interactive title, headless, with the game's built-in server, as
// a player's first start: the server comes up on loopback, "Intro" hands over
// the language texts, a tap skips the splash, and the title creates the
// temporary account, fetches its record and shows the marble. Budget: 300 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "frontend/FrontendScenes.h"
#include "level/TavoLevels.h"
#include "online/OnlineScenes.h"
#include "online/Outbox.h"
#include "online/ServerConfig.h"
#include "online/TitleCamera.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Engine.h"
#include "platform/services/PreferenceStore.h"
#include "platform/services/ProfanityFilter.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"
#include "server/EmbeddedServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Boots the game again and again inside one process and times each boot up to a title that accepts
// the player. A boot starts from cleared global state and an empty folder, brings up the local
// services and server, loads the first scene and steps frames until the title check passes.
// Clearing the state, preparing the folder and tearing down happen while the timer is paused. A
// second, smaller benchmark times just the loading of the level texts.
void resetRun() {
    PreferenceStore::resetShared();
    TavoLocalize::resetForTests();
    GameGlobals::resetForTests();
    MarbleCollection::resetForTests();
    AbilityCollection::resetForTests();
    EmblemsCollection::resetForTests();
    LevelData::resetForTests();
    Notifications::resetForTests();
    GameSettings::resetForTests();
}

// True once the title scene is active, its camera object exists and has reached state 4, and the
// login has gone through. Scene changes happen while frames run, so the scene is looked up anew on
// each call and the camera may still be missing.
bool titleInteractive() {
    Scene& s = SceneManager::activeScene();
    if (s.name() != "Title") return false;
    TitleCamera* t = s.findObjectOfType<TitleCamera>();
    return t && t->state == 4 && GameGlobals::loggedIn;
}

void BM_BootToInteractiveTitle(benchmark::State& state) {
    Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
    Log::setEchoToStderr(false);
    // The process id keeps two runs started at the same time out of each other's folders.
    const auto base =
        std::filesystem::temp_directory_path() / ("marble-bench-boot-" + std::to_string(getpid()));
    double serverSeconds = 0;
    long frames = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder for each pass: preferences, outbox and server data are all stored in it, so
        // resetting the memory alone would not give a first start.
        const auto dir = base / std::to_string(run++);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        resetRun();
        state.ResumeTiming();

        const auto t0 = Clock::now();
        PreferenceStore::setSharedPath((dir / "preferences.dat").string(), PreferenceStore::Options{true});
        ProfanityFilter::shared().init(Resources::root());
        Outbox::open((dir / "outbox.json").string());
        marble::server::EmbeddedServer server;
        // The server must be up before the addresses are set, because its port is known just from
        // this call.
        const int port = server.start(dir.string());
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        ServerConfig::set({url, url});
        Reachability::setServerAddress(url);
        // Covers everything since t0, so preferences, word filter and outbox are part of
        // server_start_ms too.
        serverSeconds += std::chrono::duration<double>(Clock::now() - t0).count();

        Engine::init(EngineConfig{});
        // The scenes of the previous pass are still registered, as the teardown below does not
        // remove them.
        SceneManager::clearRegistry();
        registerFrontendScenes();
        registerOnlineScenes();
        SceneManager::loadScene("Intro");
        Engine::runFrame(1.0 / 60);
        InputFeed::mouseButton(0, true);  // the player taps through the splash
        // Starts at 1 for the frame already run above, so f ends up as the number of frames of
        // this boot. The limit of 2000 ends a boot that never gets there.
        long f = 1;
        for (; f < 2000 && !titleInteractive(); ++f) {
            // The press was fed after the first frame, so exactly one frame sees the button down
            // before it is released.
            if (f == 2) InputFeed::mouseButton(0, false);
            // Nothing paces these frames. Without the wait, the loop could use up its 2000 frames
            // before the server has answered.
            if (Http::client().activeTransfers() > 0) Http::client().wait(1);
            Engine::runFrame(1.0 / 60);
        }
        frames += f;
        // Marks the run as failed but does not leave the loop body, so the teardown below still
        // runs.
        if (!titleInteractive()) state.SkipWithError("the title did not become interactive");

        state.PauseTiming();
        // The folder goes last, after the engine, outbox and server that use it have been closed.
        Engine::shutdown();
        Outbox::close();
        server.stop();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(base);
    // Totals are divided by the number of boots to give a mean; max keeps the divisor from being
    // zero.
    state.counters["server_start_ms"] = benchmark::Counter(serverSeconds * 1000 / std::max(1, run));
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / std::max(1, run));
}
BENCHMARK(BM_BootToInteractiveTitle)->Unit(benchmark::kMillisecond)->Iterations(10);

// The boot's share for the level texts: every text of the assets read and
// split into lines, as "Intro" stores them.
void BM_BootStoresTheLevelTexts(benchmark::State& state) {
    Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
    int found = 0;
    for (auto _ : state) found = TavoLevels::loadAll();
    // The count from the last pass, so the time can be read against the number of texts it covers.
    state.counters["texts"] = found;
}
BENCHMARK(BM_BootStoresTheLevelTexts)->Unit(benchmark::kMillisecond);

}  // namespace
