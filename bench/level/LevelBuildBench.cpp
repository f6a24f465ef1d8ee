// Building a level from its text: the preview build runs at every step of the
// level selection (budget 2 ms), the full build when a level scene loads.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "level/LevelBuilder.h"
#include "level/PieceTemplates.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/runtime/Engine.h"

namespace {

std::string track(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "/assets/levels/SDF Track %03d.txt", n);
    std::ifstream f(std::string(MARBLE_SOURCE_DIR) + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The largest of the first ten tracks.
const std::string& largest() {
    static const std::string t = [] {
        std::string best;
        for (int n = 1; n <= 10; ++n)
            if (std::string text = track(n); text.size() > best.size()) best = text;
        return best;
    }();
    return t;
}

void withScene(benchmark::State& state, void (*body)(benchmark::State&, Scene&)) {
    Engine::init(EngineConfig{});
    PieceTemplates::registerAll();
    SceneManager::registerScene("Bench", [](Scene& s) {
        s.createObject("Main Camera");
        s.createObject("Center")->setTag("Static");
    });
    SceneManager::loadScene("Bench");
    Engine::runFrames(1, 0.0);
    body(state, SceneManager::activeScene());
    Engine::shutdown();
}

void BM_ReadLevelText(benchmark::State& state) {
    const std::string& text = largest();
    for (auto _ : state) benchmark::DoNotOptimize(LevelText::parse(text, PieceKinds::Artifact::Piece));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadLevelText);

// The level selection's step: the last preview removed, the next one built and framed.
void BM_PreviewBuild(benchmark::State& state) {
    withScene(state, [](benchmark::State& st, Scene& s) {
        const auto lines = LevelText::splitLines(largest());
        for (auto _ : st) {
            benchmark::DoNotOptimize(LevelBuilder::buildPreview(s, lines, PreviewKind::LevelSelection));
            st.PauseTiming();
            Engine::runFrames(1, 0.0);  // the removed preview goes at the frame's end
            st.ResumeTiming();
        }
    });
}
BENCHMARK(BM_PreviewBuild)->Unit(benchmark::kMicrosecond);

// A level scene's pieces with their colliders, and the first physics step that merges them.
void BM_FullBuildAndFirstStep(benchmark::State& state) {
    for (auto _ : state) {
        Engine::init(EngineConfig{});
        PieceTemplates::registerAll();
        SceneManager::registerScene("Level",
                                    [](Scene& s) { LevelBuilder::buildLevelPieces(s, largest(), nullptr); });
        SceneManager::loadScene("Level");
        Engine::runStepFrames(1);
        state.PauseTiming();
        Engine::shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullBuildAndFirstStep)->Unit(benchmark::kMicrosecond);

}  // namespace
