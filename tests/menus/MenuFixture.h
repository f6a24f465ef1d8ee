// The menu scenes, built as the game builds them, headless, with the real
// engine, the synthetic language tables of the progress tests (entry c of
// language l reads "L<l>:<c>"), an outbox of the test's and a real game
// server on loopback holding a fresh temporary account.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ProgressFixture.h"
#include "ServerFixture.h"
#include "frontend/GUIButton.h"
#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "online/MenuScenes.h"
#include "online/Outbox.h"
#include "online/ServerConfig.h"
#include "online/ServerRequests.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace menutest {

using marble::server::test::Backend;

struct Holder : Component {};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        bootSynthetic();
        titleStartFreshAccount();
        Resources::setRoot(std::string(MARBLE_BINARY_DIR) + "/assets");
        PreferenceStore::setSharedPath(folder_.file("preferences.dat"), PreferenceStore::Options{false});
        Engine::init(EngineConfig{});
        Screen::setSize(1280, 720);
        db_ = std::make_unique<marble::server::test::TestDatabase>(Backend::sqlite);
        startServer(0);
        Outbox::open(folder_.file("outbox.json"));
        registerMenuScenes();
        // The levels a screen can go back to: a plain scene for each.
        for (int n : {1, 2, 7, 9, 100})
            SceneManager::registerScene(GameGlobals::levelSceneName(n),
                                        [](Scene& s) { s.createObject("Level"); });
        for (const char* name : {"Title", "AccountCreation", "Credits"})
            SceneManager::registerScene(name, [](Scene& s) { s.createObject("Elsewhere"); });
        SceneManager::registerScene("Holder", [](Scene& s) { s.createObject("H"); });
        SceneManager::loadScene("Holder");
        Engine::runFrames(1, 0.0);
        nick_ = call<std::string>([](auto done) { return ServerRequests::createDefaultUser(done); }).value;
        ASSERT_FALSE(nick_.empty());
        GameGlobals::playerName = nick_;
        GameGlobals::loggedIn = true;
        GameGlobals::abilityA = GameGlobals::abilityB = -1;
        GameGlobals::emblemSelected = -1;
        Log::clearLines();
    }
    void TearDown() override {
        Outbox::close();
        Engine::shutdown();
        SceneManager::clearRegistry();
        if (server_) server_->stop();
        resetProgress();
    }

    void startServer(int port) {
        auto options = marble::server::test::testOptions(*db_);
        options.port = port;
        server_ = std::make_unique<marble::server::HttpServer>(options);
        port_ = server_->start();
        ASSERT_GT(port_, 0) << server_->error();
        const std::string base = "http://127.0.0.1:" + std::to_string(port_);
        ServerConfig::set({base, base});
    }
    void stopServer() {
        server_->stop();
        server_.reset();
    }

    // Frames (the transfers moving) until `done` holds or about ten seconds of frames.
    bool runUntil(const std::function<bool()>& done, int frames = 1500) {
        for (int i = 0; i < frames && !done(); ++i) {
            Http::client().wait(2);
            Engine::runFrame(1.0 / 60);
        }
        return done();
    }
    static void frames(int n) { Engine::runStepFrames(n); }
    // Whole physics-step frames for `seconds` of game time.
    static void run(double seconds) { Engine::runStepFrames(int(seconds / 0.02 + 0.5)); }

    template <class T, class Start>
    Reply<T> call(Start start) {
        std::optional<Reply<T>> got;
        Component* owner = SceneManager::activeScene().rootObjects().front()->addComponent<Holder>();
        owner->startTask(start([&](const Reply<T>& r) { got = r; }));
        runUntil([&] { return got.has_value(); });
        EXPECT_TRUE(got) << "no reply";
        return got.value_or(Reply<T>{});
    }
    // The record the server holds for the account, once the outbox has sent everything.
    Protocol::AccountRecord serverRecord() {
        EXPECT_TRUE(runUntil([&] { return !Outbox::pending(nick_); })) << "uploads still waiting";
        auto r = call<Protocol::AccountRecord>(
            [&](auto done) { return ServerRequests::getAccountDataExtended(nick_, done); });
        EXPECT_TRUE(r.ok());
        return r.value;
    }

    Scene& open(const std::string& name) {
        SceneManager::loadScene(name);
        frames(2);
        EXPECT_EQ(SceneManager::activeScene().name(), name);
        return SceneManager::activeScene();
    }
    std::string sceneName() { return SceneManager::activeScene().name(); }
    GameObject* find(const std::string& name) { return SceneManager::activeScene().find(name); }
    template <class T>
    T* get(const std::string& name) {
        GameObject* o = find(name);
        EXPECT_TRUE(o) << "no object " << name;
        return o ? o->getComponent<T>() : nullptr;
    }
    std::string text(const std::string& name) {
        Text* t = get<Text>(name);
        return t ? t->text() : "<none>";
    }
    // A press and release on the button, as the pointer gives them; a frame after.
    void press(const std::string& name) {
        GUIButton* b = get<GUIButton>(name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->gameObject().activeInHierarchy()) << name << " is hidden";
        b->MyMouseEnter();
        b->MyMouseDown();
        b->MyMouseUp();
        b->MyMouseExit();
        frames(1);
    }
    void key(int k) {
        InputFeed::key(k, true);
        frames(1);
        InputFeed::key(k, false);
        frames(1);
    }
    // The object holding the keyboard focus, or "nothing".
    static std::string focusName() {
        EventSystem* es = EventSystem::current();
        GameObject* o = es ? es->currentSelectedGameObject() : nullptr;
        return o ? o->name() : "nothing";
    }
    template <class T>
    T* controller() {
        return SceneManager::activeScene().findObjectOfType<T>();
    }

    TempFolder folder_;
    std::unique_ptr<marble::server::test::TestDatabase> db_;
    std::unique_ptr<marble::server::HttpServer> server_;
    int port_ = 0;
    std::string nick_;
};

}  // namespace menutest
