/*
 * Replays a list of throws by feeding pointer input to the running level, so each throw goes
 * through the same aim as a player's. parse() and write() convert the list from and to text, and
 * dragFor() turns a power and an angle into a pointer offset. play() needs a loaded level: it
 * waits for rest, presses on the marble, drags, releases and waits again, checking the
 * controller's move count to see what happened. replayLevel() and replayText() load a scene and
 * then call play(). Input is seen only when a step runs, so the steps between the pointer calls
 * matter.
 */
#include "play/SolutionPlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "elements/ObjectHiding.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "online/Protocol.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/RectTransform.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/LevelTriggers.h"
#include "progress/AbilityCollection.h"
#include "progress/EmblemsCollection.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/LevelData.h"
#include "progress/MarbleCollection.h"
#include "progress/Notifications.h"
#include "progress/TavoLocalize.h"

namespace {

constexpr float kPi = 3.1415f;  // the game's own value (the aim uses it too)

std::string trim(const std::string& s) {
    // Carriage returns count as blanks, so text with Windows line ends parses the same.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

CameraControl* controller() { return CameraControl::main(); }

GameObject* marble() { return SceneManager::activeScene().find("Marble"); }

// The level's end trigger, looked up once per scene.
EndTriggerScript* endTrigger() {
    static ObjectRef<EndTriggerScript> cached;
    EndTriggerScript* e = cached.get();
    // The scene comparison forces a new search after a scene change. A search that finds nothing
    // is repeated on the next call.
    if (!e || &e->scene() != &SceneManager::activeScene()) {
        e = SceneManager::activeScene().findObjectOfType<EndTriggerScript>();
        cached = e;
    }
    return e;
}

bool finished() {
    EndTriggerScript* e = endTrigger();
    return e && e->state >= 2;
}

// The game lets a marble be thrown as soon as it touches flat ground; a
// player waits until it has stopped dropping too, and so does the replay.
bool readyToThrow(CameraControl& cc) {
    if (!cc.controlEnabled || cc.menuOn || !cc.restedLastStep() || cc.isMoving()) return false;
    GameObject* m = marble();
    auto* rb = m ? m->getComponent<RigidBody>() : nullptr;
    return rb && std::fabs(rb->velocity().y) < 0.05f;
}

struct Run {
    int steps = 0;
    void step() {
        Engine::runStepFrames(1);
        ++steps;
    }
};

// Touch aims at the middle of the marbleHS rectangle when there is one; otherwise the marble's
// position is projected through the controller's camera.
Vec2 marbleOnScreen(CameraControl& cc, GameObject& m, bool touch) {
    if (touch && cc.marbleHS)
        if (auto* r = cc.marbleHS->getComponent<RectTransform>()) {
            const Rect rc = r->screenRect();
            return Vec2(rc.x + rc.width * 0.5f, rc.y + rc.height * 0.5f);
        }
    Camera* cam = cc.gameObject().getComponent<Camera>();
    const Vec3 s = cam ? cam->worldToScreenPoint(m.position()) : Vec3(0);
    return Vec2(s.x, s.y);
}

void press(Vec2 p, bool touch) {
    if (touch) {
        InputFeed::touch(0, TouchPhase::Began, p);
    } else {
        InputFeed::mouseMove(p);
        InputFeed::mouseButton(0, true);
    }
}

void moveTo(Vec2 p, bool touch) {
    if (touch)
        InputFeed::touch(0, TouchPhase::Moved, p);
    else
        InputFeed::mouseMove(p);
}

void releaseAt(Vec2 p, bool touch) {
    if (touch)
        InputFeed::touch(0, TouchPhase::Ended, p);
    else
        InputFeed::mouseButton(0, false);
}

ReplayResult result(Run& run, bool done, std::string why) {
    ReplayResult r;
    r.finished = done;
    r.steps = run.steps;
    r.why = std::move(why);
    // Without a controller the moves and seconds keep their defaults.
    if (CameraControl* cc = controller()) {
        r.moves = cc->movesCount;
        r.seconds = cc->currentTime;
    }
    return r;
}

}  // namespace

namespace SolutionPlayer {

std::optional<std::vector<SolutionThrow>> parse(const std::string& text, std::string* error) {
    std::vector<SolutionThrow> out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(n) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so an error names the line as seen in an editor.
        ++n;
        // Measured before trimming, so it also applies to comments and trailing blanks.
        if (line.size() > 200) return fail("line too long");
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        std::istringstream fields(t);
        std::string a, b, extra;
        fields >> a >> b;
        if (b.empty()) return fail("expected a power and an angle");
        if (fields >> extra) return fail("unexpected \"" + extra + "\" after the angle");
        const auto power = Protocol::parseNumber(a);
        const auto angle = Protocol::parseNumber(b);
        if (!power || !std::isfinite(*power)) return fail("power \"" + a + "\" is not a number");
        if (!angle || !std::isfinite(*angle)) return fail("angle \"" + b + "\" is not a number");
        if (*power < 1 || *power > 220) return fail("power must be 1 to 220");
        if (*angle < -360 || *angle > 720) return fail("angle must be -360 to 720 degrees");
        out.push_back({float(*power), float(*angle)});
        if (out.size() > 10000) return fail("too many throws");
    }
    // Text without any throw gives an empty list, not an error.
    return out;
}

std::string write(const std::vector<SolutionThrow>& throws) {
    std::string out;
    char buf[64];
    for (const SolutionThrow& t : throws) {
        // %g keeps six significant digits, so a power of 123.4567 is written as 123.457 and reads
        // back as that.
        std::snprintf(buf, sizeof buf, "%g %g\n", double(t.power), double(t.angle));
        out += buf;
    }
    return out;
}

// Power 60 at angle 90 with heading 0 gives phi = remainder(450, 360) = 90, a length of 100 and a
// drag of about (0, 100).
Drag dragFor(float power, float angleDegrees, float headingRadians) {
    // The aim reads R = 360 - atan2(dy, dx) * 180/pi' - heading * 180/pi' and
    // throws at R + 180; so atan2(dy, dx) must be (540 - angle - heading°) in its units.
    // Wrapped in the aim's own degrees, so atan2 gives theta back unchanged.
    const float headingDeg = headingRadians * 180.0f / kPi;
    const float phi = std::remainder(540.0f - angleDegrees - headingDeg, 360.0f);
    const float theta = phi * kPi / 180.0f;
    // The aim is expected to take 40 off the length again: play() waits until speedValue equals
    // the requested power.
    const float len = 40.0f + power;
    return {len * std::cos(theta), len * std::sin(theta)};
}

ReplayResult play(const std::vector<SolutionThrow>& throws) { return play(throws, Options{}); }

ReplayResult play(const std::vector<SolutionThrow>& throws, const Options& o) {
    Run run;
    // Nothing is drawn headless: the fading of pieces in front of the camera
    // only swaps their materials, so a headless replay leaves it out.
    if (Engine::config().headless)
        for (ObjectHidingScript* h : SceneManager::activeScene().findObjectsOfType<ObjectHidingScript>())
            h->setEnabled(false);
    // A player throws once the marble has stayed still a moment, not in the
    // one step it happens to pass under the moving threshold.
    constexpr int kStillSteps = 10;
    auto settle = [&](int limit, int movesBefore, std::string* why) -> int {
        // 0 ready, 1 finished, -1 failed
        int still = 0;
        // Ready means ten good readings in a row, so at least nine steps pass even for a marble
        // already at rest; one bad reading starts the count again. The end is tested first, so a
        // finished level is never reported as a failure.
        for (int i = 0; i < limit; ++i) {
            if (finished()) return 1;
            CameraControl* cc = controller();
            if (!cc || !marble()) {
                *why = "the level scene was left";
                return -1;
            }
            // A count lower than the throws already made is taken to mean that the attempt was
            // started over.
            if (cc->movesCount < movesBefore) {
                *why = "the marble fell off after throw " + std::to_string(movesBefore);
                return -1;
            }
            still = readyToThrow(*cc) ? still + 1 : 0;
            if (still >= kStillSteps) return 0;
            run.step();
        }
        *why = "the marble did not come to rest";
        return -1;
    };
    std::string why;
    int s = settle(o.maxStepsToStart, 0, &why);
    if (s < 0) return result(run, false, "before the first throw: " + why);
    size_t made = 0;
    for (size_t k = 0; s == 0; ++k) {
        std::optional<SolutionThrow> extra;
        // Asked before every throw, even while the list still has some; its answer is used only
        // once the list has run out. With neither, the loop ends with s still 0, which is reported
        // below as the end not reached.
        if (o.atRest) extra = o.atRest(k);
        if (k >= throws.size() && !extra) break;
        const SolutionThrow next = k < throws.size() ? throws[k] : *extra;
        made = k + 1;
        // settle() returned 0 only after finding both, so atRest must not leave the scene or
        // remove the marble.
        CameraControl& cc = *controller();
        GameObject& m = *marble();
        const int before = cc.movesCount;
        const Vec2 at = marbleOnScreen(cc, m, o.touch);
        press(at, o.touch);
        run.step();
        // Lets go before reporting the failure, so the pointer is not left pressed for whatever
        // runs next.
        if (!cc.mouseTracking) {
            releaseAt(at, o.touch);
            run.step();
            return result(run, false,
                          "throw " + std::to_string(k + 1) + ": the press did not take the marble");
        }
        // Computed after the press, from the heading the camera has at that moment, because the
        // aim subtracts the same heading.
        const Drag d = dragFor(next.power, next.angle, cc.headingAngle);
        const Vec2 to = at + Vec2(d.dx, d.dy);
        moveTo(to, o.touch);
        run.step();
        // The aim follows the pointer only while the marble rests; a marble
        // still settling takes the drag a step or two later.
        for (int i = 0; i < 50 && std::fabs(cc.speedValue - next.power) > 1e-3f; ++i) run.step();
        releaseAt(to, o.touch);
        run.step();
        // Reaching the end also stops the wait and counts as success, even if the move count has
        // not gone up by one.
        for (int i = 0; i < 50 && cc.movesCount == before && !finished(); ++i) run.step();
        if (cc.movesCount != before + 1 && !finished())
            return result(run, false, "throw " + std::to_string(k + 1) + ": the release did not throw");
        s = settle(o.maxStepsPerThrow, before + 1, &why);
        if (s < 0) return result(run, false, "throw " + std::to_string(k + 1) + ": " + why);
    }
    if (s != 1)
        return result(run, false, "all " + std::to_string(made) + " throws made, the end not reached");
    // Taken before the scene may change below, while the controller still holds this level's moves
    // and time. Only the step count is brought up to date afterwards.
    ReplayResult r = result(run, true, "");
    if (o.playToLeave) {
        const std::string name = SceneManager::activeScene().name();
        // Bounded at 3000 steps in case the scene never changes.
        for (int i = 0; i < 50 * 60 && SceneManager::activeScene().name() == name; ++i) run.step();
        r.steps = run.steps;
    }
    return r;
}

void prepareRun() {
    if (!TavoLocalize::initialized) {
        auto load = [](const char* name) {
            return Resources::loadText(std::string("Languages/") + name).value_or("");
        };
        TavoLocalize::englishFile = load("English");
        TavoLocalize::spanishFile = load("Spanish");
        TavoLocalize::germanFile = load("German");
        TavoLocalize::frenchFile = load("French");
        TavoLocalize::italianFile = load("Italian");
        TavoLocalize::initialize(TavoLocalize::English, SystemLanguage::English);
    }
    // Levels and languages are loaded once, while the collections and globals are set up anew on
    // each call. The collections must be initialised before writeToGlobal() copies them out.
    if (TavoLevels::SDF.empty()) TavoLevels::loadAll();
    MarbleCollection::initCollection();
    AbilityCollection::initCollection();
    EmblemsCollection::initCollection();
    GameGlobals::init();
    Notifications::init();
    LevelData::init();
    auto fresh = [](std::string& s, size_t n) {
        // A string of the right length is kept, so existing progress survives; any other length is
        // replaced by zeros.
        if (s.size() != n) s.assign(n, '0');
    };
    fresh(GameGlobals::levelStatus, 100);
    fresh(GameGlobals::goldLevelStatus, 100);
    fresh(GameGlobals::achievementStatus, 60);
    MarbleCollection::writeToGlobal();
    AbilityCollection::writeToGlobal();
    EmblemsCollection::writeToGlobal();
}

ReplayResult replayLevel(int levelNumber, const std::vector<SolutionThrow>& throws, const Options& options) {
    const std::string name = GameGlobals::levelSceneName(levelNumber);
    if (!SceneManager::hasScene(name)) return ReplayResult{false, 0, 0, 0, "no scene " + name};
    SceneManager::loadScene(name);
    // The scene is checked only after one step has run. play() starts its own count, so this step
    // is not part of its result.
    Engine::runStepFrames(1);
    if (SceneManager::activeScene().name() != name)
        return ReplayResult{false, 0, 0, 1, "scene " + name + " did not load"};
    return play(throws, options);
}

ReplayResult replayText(int levelNumber, const std::string& levelText,
                        const std::vector<SolutionThrow>& throws, const Options& options) {
    if (levelNumber < 1 || levelNumber > 100)
        return ReplayResult{false, 0, 0, 0, "no level number " + std::to_string(levelNumber)};
    PieceTemplates::registerAll();
    LevelScene::registerScenes();
    bool built = true;
    const std::string name = GameGlobals::levelSceneName(levelNumber);
    // Registered after the standard scenes, so this entry is the one that loads under the level's
    // name. Level numbers start at 1 and rows at 0, hence level 1 uses row 0.
    SceneManager::registerScene(name, [levelNumber, levelText, name, &built](Scene& s) {
        LevelScene::buildTemplate(s, LevelScene::row(levelNumber - 1), false);
        built = LevelScene::buildPieces(s, levelText, name);
        LevelScene::addFallVolume(s);
    });
    SceneManager::loadScene(name);
    Engine::runStepFrames(1);
    // Later loads of the level build it from the store again.
    SceneManager::registerScene(name, [levelNumber](Scene& s) { LevelScene::buildTrack(s, levelNumber); });
    if (!built) return ReplayResult{false, 0, 0, 1, "the level text is malformed"};
    if (SceneManager::activeScene().name() != name)
        return ReplayResult{false, 0, 0, 1, "scene " + name + " did not load"};
    return play(throws, options);
}

// Condenses the names, positions and rotations of the scene's objects into one number, for
// comparing the outcome of two runs. It mixes the raw bytes of the floats in the order the objects
// are listed, so a difference in the last bit, 0 against -0, or another object order changes the
// result.
uint64_t transformHash(const Scene& scene) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (GameObject* o : scene.allObjects(true)) {
        const Vec3 p = o->position();
        const Quat q = o->rotation();
        const float f[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
        mix(o->name().data(), o->name().size());
        mix(f, sizeof f);
    }
    return h;
}

}  // namespace SolutionPlayer
