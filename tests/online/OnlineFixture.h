// The game's online side against a real marble-server on loopback, on SQLite
// or PostgreSQL: the engine runs frames while a request is answered, and the
// preference store (which holds the account keys) is a fresh sealed file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ServerFixture.h"
#include "online/ServerConfig.h"
#include "online/ServerRequests.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/net/Http.h"
#include "platform/runtime/Engine.h"
#include "platform/services/PreferenceStore.h"

namespace online_test {

struct Owner : Component {};

using marble::server::test::Backend;

class OnlineTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        db_ = std::make_unique<marble::server::test::TestDatabase>(GetParam());
        if (!db_->available) GTEST_SKIP() << "MARBLE_TEST_PG not set: PostgreSQL tests skipped";
        PreferenceStore::setSharedPath((db_->folder.path() / "preferences.dat").string(),
                                       PreferenceStore::Options{true});
        startServer();
        Engine::init(EngineConfig{});
        SceneManager::registerScene(
            "Screen", [this](Scene& s) { owner_ = s.createObject("Camera")->addComponent<Owner>(); });
        SceneManager::loadScene("Screen");
        Engine::runFrame(0);
        Log::clearLines();
    }
    void TearDown() override {
        Engine::shutdown();
        SceneManager::clearRegistry();
        if (server_) server_->stop();
        PreferenceStore::resetShared();
    }

    // A server on the test database, at a port of its own or the one given.
    void startServer(int port = 0) {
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

    // Runs frames until the condition holds (or about ten seconds passed).
    template <class Done>
    bool runUntil(Done done, int frames = 2000) {
        for (int i = 0; i < frames && !done(); ++i) {
            Http::client().wait(5);
            Engine::runFrame(1.0 / 60);
        }
        return done();
    }

    // Runs the operation as a task of the screen and waits for its reply.
    template <class T, class Start>
    Reply<T> call(Start start) {
        std::optional<Reply<T>> got;
        owner_->startTask(start([&](const Reply<T>& r) { got = r; }));
        runUntil([&] { return got.has_value(); });
        EXPECT_TRUE(got) << "no reply";
        return got.value_or(Reply<T>{});
    }

    std::string newTemporaryAccount() {
        auto r = call<std::string>([](auto done) { return ServerRequests::createDefaultUser(done); });
        EXPECT_TRUE(r.ok());
        return r.value;
    }

    // The server's own view, without the game's client.
    marble::server::test::Client raw() { return marble::server::test::Client(port_); }

    Owner* owner_ = nullptr;
    int port_ = 0;
    std::unique_ptr<marble::server::test::TestDatabase> db_;
    std::unique_ptr<marble::server::HttpServer> server_;
};

}  // namespace online_test
