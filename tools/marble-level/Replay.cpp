/*
 * Turns a list of throws into a verdict on a level, given as printed text and an exit status.
 * `run` reads the throws before it starts the engine, so an unreadable solution costs no start-up
 * and needs no shutdown. After that `startLevel` has to come before `replay`, which plays in the
 * scenes registered there. The solver shares `startLevel` for its worker processes and reads the
 * text `run` prints.
 */
#include "tools/marble-level/Replay.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "level/LevelDescription.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Engine.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"
#include "progress/GameGlobals.h"
#include "progress/LevelData.h"

namespace MarbleLevelReplay {

std::string solutionResource(int levelNumber) {
    char code[16];
    // Pads to three digits, so 7 gives "007"; a longer number keeps all its digits.
    std::snprintf(code, sizeof code, "%03d", levelNumber);
    return std::string("levels/Solution Track ") + code;
}

void startLevel(const std::string& levelText, int levelNumber) {
    Engine::init(EngineConfig{});
    PieceTemplates::registerAll();
    TavoLevels::initialize();
    // Level numbers count from 1 and the stored levels from 0: level 12 goes to index 11.
    TavoLevels::setLevel(levelNumber - 1, levelText);
    LevelScene::registerScenes();
    SolutionPlayer::prepareRun();
}

namespace {

// Prints where the marble is twice a second (replay --trace).
class Tracer : public Component {
public:
    int steps = 0;
    void fixedUpdate() override {
        // 25 steps of 0.02 s make half a second, so the first line appears at step 25 as 0.50 s,
        // counted from when the tracer was added.
        if (++steps % 25) return;
        const Vec3 p = gameObject().position();
        RaycastHit hit;
        std::string on = "nothing";
        if (Physics::raycast(p, Vec3(0, -1, 0), &hit, 2) && hit.gameObject()) {
            on = hit.gameObject()->name();
            if (GameObject* parent = hit.gameObject()->parent()) on = parent->root()->name() + "/" + on;
        }
        std::printf("  %6.2f s  marble at %7.2f %7.2f %7.2f over %s\n", steps * 0.02, double(p.x),
                    double(p.y), double(p.z), on.c_str());
    }
};

ReplayResult replay(int levelNumber, const std::vector<SolutionThrow>& throws, bool trace) {
    if (!trace) return SolutionPlayer::replayLevel(levelNumber, throws, SolutionPlayer::Options{});
    // The scene is loaded here so that the tracer is on the marble before the first throw. If no
    // "Marble" is found, the throws are still played, just without trace lines.
    SceneManager::loadScene(GameGlobals::levelSceneName(levelNumber));
    Engine::runStepFrames(1);
    if (GameObject* m = SceneManager::activeScene().find("Marble")) m->addComponent<Tracer>();
    return SolutionPlayer::play(throws, SolutionPlayer::Options{});
}

}  // namespace

std::optional<std::vector<SolutionThrow>> loadSolution(const std::string& levelName, int levelNumber,
                                                       const std::string& solutionFile) {
    std::string solution;
    if (!solutionFile.empty()) {
        std::ifstream f(solutionFile, std::ios::binary);
        // A named file that cannot be opened ends the load; the level's own solution does not
        // stand in for it.
        if (!f) {
            std::fprintf(stderr, "marble-level: cannot read %s\n", solutionFile.c_str());
            return std::nullopt;
        }
        solution.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else if (auto own = Resources::loadText(solutionResource(levelNumber))) {
        solution = *own;
    } else {
        std::fprintf(stderr, "marble-level: %s has no solution of its own; name one\n", levelName.c_str());
        return std::nullopt;
    }
    std::string error;
    auto throws = SolutionPlayer::parse(solution, &error);
    if (!throws)
        std::fprintf(stderr, "marble-level: %s:%s\n",
                     solutionFile.empty() ? solutionResource(levelNumber).c_str() : solutionFile.c_str(),
                     error.c_str());
    return throws;
}

int run(const std::string& levelName, const std::string& levelText, int levelNumber,
        const std::string& solutionFile, bool trace) {
    const auto throws = loadSolution(levelName, levelNumber, solutionFile);
    if (!throws) return 2;
    startLevel(levelText, levelNumber);
    const ReplayResult r = replay(levelNumber, *throws, trace);
    // Read while the engine is still up, with the same index from 0 as in `startLevel`.
    const int gold = LevelData::getMovesGold(levelNumber - 1);
    Engine::shutdown();
    if (!r.finished) {
        // The solver looks for "not finished" here, and for "all N throws made" to accept a
        // partial solution.
        std::printf("%s: not finished: %s\n", levelName.c_str(), r.why.c_str());
        return 1;
    }
    // The solver matches "finished in N moves" in this line, so a change of wording has to be made
    // there too.
    std::printf("%s: finished in %d moves, %.2f s\n", levelName.c_str(), r.moves, r.seconds);
    // Meeting the limit passes: with a gold of 3, 3 moves return 0 and 4 return 1.
    if (r.moves > gold) {
        std::printf("%s: the gold limit is %d moves\n", levelName.c_str(), gold);
        return 1;
    }
    return 0;
}

}  // namespace MarbleLevelReplay
