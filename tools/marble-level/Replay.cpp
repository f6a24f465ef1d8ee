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
    std::snprintf(code, sizeof code, "%03d", levelNumber);
    return std::string("levels/Solution Track ") + code;
}

namespace {

void start(const std::string& levelText, int levelNumber) {
    Engine::init(EngineConfig{});
    PieceTemplates::registerAll();
    TavoLevels::initialize();
    TavoLevels::setLevel(levelNumber - 1, levelText);
    LevelScene::registerScenes();
    SolutionPlayer::prepareRun();
}

// Prints where the marble is twice a second (replay --trace).
class Tracer : public Component {
public:
    int steps = 0;
    void fixedUpdate() override {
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
    SceneManager::loadScene(GameGlobals::levelSceneName(levelNumber));
    Engine::runStepFrames(1);
    if (GameObject* m = SceneManager::activeScene().find("Marble")) m->addComponent<Tracer>();
    return SolutionPlayer::play(throws, SolutionPlayer::Options{});
}

}  // namespace

int run(const std::string& levelName, const std::string& levelText, int levelNumber,
        const std::string& solutionFile, bool trace) {
    std::string solution;
    if (!solutionFile.empty()) {
        std::ifstream f(solutionFile, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "marble-level: cannot read %s\n", solutionFile.c_str());
            return 2;
        }
        solution.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else if (auto own = Resources::loadText(solutionResource(levelNumber))) {
        solution = *own;
    } else {
        std::fprintf(stderr, "marble-level: %s has no solution of its own; name one\n", levelName.c_str());
        return 2;
    }
    std::string error;
    const auto throws = SolutionPlayer::parse(solution, &error);
    if (!throws) {
        std::fprintf(stderr, "marble-level: %s:%s\n",
                     solutionFile.empty() ? solutionResource(levelNumber).c_str() : solutionFile.c_str(),
                     error.c_str());
        return 2;
    }
    start(levelText, levelNumber);
    const ReplayResult r = replay(levelNumber, *throws, trace);
    const int gold = LevelData::getMovesGold(levelNumber - 1);
    Engine::shutdown();
    if (!r.finished) {
        std::printf("%s: not finished: %s\n", levelName.c_str(), r.why.c_str());
        return 1;
    }
    std::printf("%s: finished in %d moves, %.2f s\n", levelName.c_str(), r.moves, r.seconds);
    if (r.moves > gold) {
        std::printf("%s: the gold limit is %d moves\n", levelName.c_str(), gold);
        return 1;
    }
    return 0;
}

namespace {

struct Probe {
    bool finished = false;
    bool ok = false;  // came to rest on the track
    Vec3 rest{0};
    int moves = 0;
};

Probe probe(int levelNumber, const std::vector<SolutionThrow>& throws) {
    Probe p;
    const ReplayResult r = SolutionPlayer::replayLevel(levelNumber, throws, SolutionPlayer::Options{});
    p.finished = r.finished;
    p.moves = r.moves;
    const std::string all = "all " + std::to_string(throws.size()) + " throws made";
    p.ok = r.finished || r.why.rfind(all, 0) == 0;
    if (GameObject* m = SceneManager::activeScene().find("Marble")) p.rest = m->position();
    return p;
}

// The throws with throw k made a little stronger, weaker, and turned either way.
std::vector<std::vector<SolutionThrow>> nudged(const std::vector<SolutionThrow>& t, size_t k) {
    std::vector<std::vector<SolutionThrow>> out;
    for (const Vec2 d : {Vec2(1.5f, 0), Vec2(-1.5f, 0), Vec2(0, 1.5f), Vec2(0, -1.5f)}) {
        std::vector<SolutionThrow> n = t;
        n[k].power = std::max(1.0f, n[k].power + d.x);
        n[k].angle += d.y;
        out.push_back(n);
    }
    return out;
}

// How far along the track a point is: the nearest track piece in the text's
// order, and how close to the next one.
struct Path {
    std::vector<Vec3> stops;
    float progress(Vec3 at) const {
        size_t best = 0;
        float bestD = std::numeric_limits<float>::max();
        for (size_t i = 0; i < stops.size(); ++i) {
            const float d = glm::distance(stops[i], at);
            if (d < bestD) bestD = d, best = i;
        }
        const float toNext = best + 1 < stops.size() ? glm::distance(stops[best + 1], at) : 0;
        return float(best) - 0.05f * toNext - 0.2f * bestD;
    }
};

}  // namespace

int solve(const std::string& levelName, const std::string& levelText, int levelNumber, int maxMoves) {
    start(levelText, levelNumber);
    Path path;
    for (const PieceLine& p : LevelText::parse(levelText).pieces)
        if (p.kind != "Shard" && p.kind != "FlagHolder") path.stops.push_back(p.position);
    std::vector<SolutionThrow> found;
    const float powers[] = {3, 5, 8, 11, 15, 20, 26, 33, 42, 55, 70, 90, 120};
    Vec3 at = path.stops.empty() ? Vec3(0) : path.stops[0];
    for (int move = 0; move < maxMoves; ++move) {
        // Towards the next piece first, then turning away from it both ways.
        size_t near = 0;
        for (size_t i = 0; i < path.stops.size(); ++i)
            if (glm::distance(path.stops[i], at) < glm::distance(path.stops[near], at)) near = i;
        const Vec3 next = path.stops[std::min(near + 1, path.stops.size() - 1)];
        const float ahead = std::atan2(next.x - at.x, next.z - at.z) * 180.0f / 3.14159265f;
        SolutionThrow best{};
        Vec3 bestRest = at;
        float bestScore = -std::numeric_limits<float>::max();
        bool done = false;
        for (int k = 0; k <= 48 && !done; ++k) {
            const float angle = ahead + (k % 2 ? 1.0f : -1.0f) * 7.5f * float((k + 1) / 2);
            for (float power : powers) {
                std::vector<SolutionThrow> t = found;
                t.push_back({power, std::round(std::fmod(angle + 720.0f, 360.0f) * 10) / 10});
                const Probe p = probe(levelNumber, t);
                if (p.finished) {
                    // Only a throw a player can repeat: its neighbours finish too,
                    // and so it does after a slightly different throw before it.
                    int repeatable = 0;
                    for (const auto& n : nudged(t, t.size() - 1))
                        repeatable += probe(levelNumber, n).finished;
                    if (repeatable >= 3 && t.size() > 1) {
                        int after = 0;
                        for (const auto& n : nudged(t, t.size() - 2)) after += probe(levelNumber, n).finished;
                        repeatable = std::min(repeatable, after);
                    }
                    if (repeatable >= 3) {
                        best = t.back();
                        done = true;
                        break;
                    }
                    continue;
                }
                if (!p.ok) continue;
                const float score = path.progress(p.rest);
                if (score <= bestScore + 1e-3f) continue;
                // A rest the next throw can count on: nearby throws end nearby.
                bool steady = true;
                for (const auto& n : nudged(t, t.size() - 1)) {
                    const Probe q = probe(levelNumber, n);
                    if (!q.ok || q.finished || glm::distance(q.rest, p.rest) > 1.0f) {
                        steady = false;
                        break;
                    }
                }
                if (steady) bestScore = score, best = t.back(), bestRest = p.rest;
            }
        }
        if (bestScore == -std::numeric_limits<float>::max() && !done) break;
        found.push_back(best);
        at = bestRest;
        std::fprintf(stderr, "%s: throw %d: %g %g%s\n", levelName.c_str(), move + 1, double(best.power),
                     double(best.angle), done ? " (finished)" : "");
        if (done) {
            std::fputs(SolutionPlayer::write(found).c_str(), stdout);
            Engine::shutdown();
            return 0;
        }
    }
    Engine::shutdown();
    std::printf("%s: no solution found within %d moves\n", levelName.c_str(), maxMoves);
    return 1;
}

}  // namespace MarbleLevelReplay
