// One step of the level selection: the name, the request for the player's best
// started, the last preview removed and the next one built from its text and
// framed (budget 2 ms), on the largest of the hundred levels, in the real scene.
#include <benchmark/benchmark.h>

#include <string>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "online/LevelSelectionCamera.h"
#include "online/MenuScenes.h"
#include "online/ServerConfig.h"
#include "platform/assets/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/TavoLocalize.h"

namespace {

int largestLevel() {
    int best = 1;
    size_t most = 0;
    for (int n = 1; n <= TavoLevels::maxLevels; ++n)
        if (size_t size = TavoLevels::text(n).size(); size > most) most = size, best = n;
    return best;
}

// The scene opened on the largest level; the controller.
LevelSelectionCamera* openLargest() {
    Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
    Engine::init(EngineConfig{});
    Screen::setSize(1280, 720);
    TavoLocalize::englishFile = "STR000 -\n";
    TavoLocalize::initialize(TavoLocalize::English, SystemLanguage::Other);
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    GameGlobals::init();
    LevelData::init();
    GameGlobals::playerName = "bench";
    // Nothing answers here: the request starts and fails, as it does offline.
    ServerConfig::set({"http://127.0.0.1:9", "http://127.0.0.1:9"});
    PieceTemplates::registerAll();
    TavoLevels::loadAll();
    const int level = largestLevel();
    registerMenuScenes();
    LevelSelectionCamera::levelSelected = level;
    SceneManager::loadScene("LevelSelection");
    Engine::runFrames(2, 1.0 / 60);
    return SceneManager::activeScene().findObjectOfType<LevelSelectionCamera>();
}

void BM_LevelSelectionStep(benchmark::State& state) {
    LevelSelectionCamera* ls = openLargest();
    const int level = LevelSelectionCamera::levelSelected;
    for (auto _ : state) {
        ls->selectLevel(level);
        state.PauseTiming();
        Engine::runFrames(1, 1.0 / 60);  // the old preview goes at the frame's end
        state.ResumeTiming();
    }
    state.counters["pieces"] = ls->previewPieces;
    state.counters["level"] = level;
    Engine::shutdown();
}
BENCHMARK(BM_LevelSelectionStep)->Unit(benchmark::kMicrosecond);

// The same step and the whole frame it happens in (the old preview destroyed,
// the new one's first update and drawing with the null renderer).
void BM_LevelSelectionStepAndFrame(benchmark::State& state) {
    LevelSelectionCamera* ls = openLargest();
    const int level = LevelSelectionCamera::levelSelected;
    for (auto _ : state) {
        ls->selectLevel(level);
        Engine::runFrames(1, 1.0 / 60);
    }
    state.counters["pieces"] = ls->previewPieces;
    Engine::shutdown();
}
BENCHMARK(BM_LevelSelectionStepAndFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
