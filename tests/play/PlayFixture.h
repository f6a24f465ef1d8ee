// Level scenes for tests: the real level template, real physics and input,
// headless, on a few pieces made here (a straight track of flush tiles from
// a start piece to an end piece), and helpers that play as a player does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "online/Outbox.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "play/CameraControl.h"
#include "play/LevelScene.h"
#include "play/LevelTriggers.h"
#include "play/Pickups.h"
#include "play/PlayPieces.h"
#include "play/SolutionPlayer.h"
#include "progress/ProgressFixture.h"

namespace playtest {

constexpr float kTile = 4;

inline GameObject* tile(Scene& s, const std::string& name, Vec3 pos, Vec3 tiltDegrees = Vec3(0),
                        Vec3 size = Vec3(kTile, 0.5f, kTile)) {
    GameObject* o = s.createObject(name);
    o->setPosition(pos);
    o->setEulerAngles(tiltDegrees);
    o->setTag("HideObject");
    auto* c = o->addComponent<BoxCollider>();
    c->setSize(size);
    c->setCenter(Vec3(0, -size.y * 0.5f, 0));  // the walking surface at the piece's origin
    return o;
}

inline GameObject* startPiece(Scene& s, Vec3 pos) {
    GameObject* o = tile(s, "Start", pos);
    o->setTag("Start");
    PlayPieces::rigStart(*o);
    return o;
}

inline GameObject* endPiece(Scene& s, Vec3 pos) {
    GameObject* o = tile(s, "End", pos);
    PlayPieces::rigEnd(*o);
    return o;
}

inline GameObject* shard(Scene& s, Vec3 pos, int value) {
    GameObject* o = s.createObject("Shard");
    o->setPosition(pos);
    o->setTag("HideObject");
    PlayPieces::rigShard(*o);
    o->getComponent<ShardsPickableObject>()->shardValue = value;
    return o;
}

inline GameObject* artifactPiece(Scene& s, Vec3 pos) {
    GameObject* o = s.createObject("Artefatto");
    o->setPosition(pos);
    PlayPieces::rigArtifact(*o);
    return o;
}

// Start at the origin, `tiles` flush tiles along +z, the end piece after them.
inline void straightTrack(Scene& s, int tiles = 5) {
    startPiece(s, Vec3(0));
    for (int i = 1; i <= tiles; ++i) tile(s, "Tile0W", Vec3(0, 0, kTile * float(i)));
    endPiece(s, Vec3(0, 0, kTile * float(tiles + 1)));
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        bootSynthetic();
        titleStartFreshAccount();
        GameGlobals::playerName = "tester";
        Engine::init(EngineConfig{});
        Screen::setSize(1280, 720);
        Outbox::open(outboxFile_.file("outbox.json"));
        Log::clearLines();
    }
    void TearDown() override {
        Outbox::close();
        Engine::shutdown();
        SceneManager::clearRegistry();
        resetProgress();
    }

    // Opens a level scene named `name` on the given pieces; returns its controller.
    CameraControl* openLevel(
        const std::string& name = "Track 001",
        std::function<void(Scene&)> pieces = [](Scene& s) { straightTrack(s); }, bool challenge = false) {
        SceneManager::registerScene(name, [pieces, challenge, name](Scene& s) {
            const int n = name.size() == 9 ? std::atoi(name.c_str() + 6) : 0;
            LevelScene::buildTemplate(s, LevelScene::row(n - 1), challenge);
            pieces(s);
            LevelScene::addFallVolume(s);
        });
        SceneManager::loadScene(name);
        Engine::runStepFrames(1);
        return cc();
    }
    CameraControl* cc() { return CameraControl::main(); }
    Scene& scene() { return SceneManager::activeScene(); }
    GameObject* marble() { return scene().find("Marble"); }
    RigidBody* body() { return marble()->getComponent<RigidBody>(); }
    EndTriggerScript* endTrigger() { return scene().findObjectOfType<EndTriggerScript>(); }
    void steps(int n) { Engine::runStepFrames(n); }
    double now() { return Time::time(); }
    TempFolder outboxFile_;

    // Runs until control is handed over and the marble rests on flat ground.
    bool waitReady(int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (cc()->controlEnabled && cc()->isOnFlatGround() && !cc()->isMoving() &&
                std::fabs(body()->velocity().y) < 0.05f)
                return true;
            steps(1);
        }
        return false;
    }
    Vec2 marbleScreen() {
        const Vec3 p = Camera::main()->worldToScreenPoint(marble()->position());
        return Vec2(p.x, p.y);
    }
    // Press on the marble, drag by (dx, dy) pixels, release: one frame each.
    void dragFromMarble(float dx, float dy) {
        const Vec2 a = marbleScreen();
        InputFeed::mouseMove(a);
        InputFeed::mouseButton(0, true);
        steps(1);
        InputFeed::mouseMove(a + Vec2(dx, dy));
        steps(1);
        InputFeed::mouseButton(0, false);
        steps(1);
    }
    void throwAt(float power, float angle) {
        const auto d = SolutionPlayer::dragFor(power, angle, cc()->headingAngle);
        dragFromMarble(d.dx, d.dy);
    }
    // Runs until the end trigger's sequence reaches `state` (or the limit).
    bool runToEndState(int state, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (endTrigger() && endTrigger()->state >= state) return true;
            steps(1);
        }
        return false;
    }
};

}  // namespace playtest
