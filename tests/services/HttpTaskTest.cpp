/*
 * Tests requests made from inside a scene, where a component's task awaits the reply while frames
 * go on. openSender() loads a scene and runs one frame, so that the component starts and sends;
 * runUntil() then alternates frames with waits on the sockets until the test's condition holds.
 * Results come back through an Outcome, which has no lock and relies on the task resuming on the
 * thread that runs the frames. Counts written by the server's handlers go through mutex_ instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "LoopbackServer.h"
#include "platform/core/Component.h"
#include "platform/runtime/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/net/Http.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Scheduler.h"
#include "platform/net/UrlBuilder.h"

namespace {

// Lives on the test's stack while the component holds a bare pointer to it, so it can still be
// read after the scene has gone. handled is a count, not a flag, so that a handler run twice would
// show.
struct Outcome {
    int handled = 0;
    int frames = 0;
    std::string body;
    bool failed = false;
};

// A screen controller that sends one request when it starts and counts frames.
class Sender : public Component {
public:
    Sender(std::string url, Outcome* out) : url_(std::move(url)), out_(out) {}
    void start() override { startTask(fetch()); }
    void update() override { ++out_->frames; }

private:
    Task fetch() {
        auto r = Http::get(url_);
        co_await r;
        // Reached only if the component's scene is still there when the reply comes; after a scene
        // change the task is not resumed and handled stays 0.
        ++out_->handled;
        out_->failed = r.failed();
        out_->body = r.text();
    }
    std::string url_;
    Outcome* out_;
};

class HttpTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server_.server();
        s.Get("/mscores/echo.php", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("nick"), "text/plain");
        });
        s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Tells the test that the request has arrived and is now waiting, which the client
            // side alone could not show.
            ++held_;
            released_.wait(lock, [this] { return release_; });
            // Counted only after the release, so a 1 means that the handler got past its wait.
            ++served_;
            res.set_content("late", "text/plain");
        });
        server_.start();
        Engine::init(EngineConfig{});
        // An empty scene to change to. It is registered for each test because TearDown() clears
        // the registry.
        SceneManager::registerScene("Elsewhere", [](Scene&) {});
    }
    void TearDown() override {
        // Comes first, since the server cannot stop while a handler still waits for the release.
        releaseHeld();
        Engine::shutdown();
        SceneManager::clearRegistry();
        server_.stop();
    }
    void releaseHeld() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    int held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // A scene whose controller sends `url` when it starts; loaded by the next frame.
    void openSender(const std::string& url, Outcome* out) {
        // The lambda stays in the registry after this function returns, so it takes its own copy
        // of url, which may refer to a caller's temporary.
        SceneManager::registerScene("Sender", [url, out](Scene& scene) {
            scene.createObject("Main Camera")->addComponent<Sender>(url, out);
        });
        SceneManager::loadScene("Sender");
        Engine::runFrames(1);
    }
    // Runs frames until `done`, waiting on the sockets between frames (bounded so
    // a broken client fails instead of hanging).
    template <class F>
    void runUntil(F done) {
        for (int i = 0; i < 4000 && !done(); ++i) {
            Engine::runFrames(1);
            // Gives the server time to answer; without it the 4000 frames could be used up before
            // a reply arrives.
            if (!done()) Http::client().wait(20);
        }
    }

    LoopbackServer server_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    int held_ = 0;
    int served_ = 0;
};

}  // namespace

TEST_F(HttpTaskTest, ReplyIsHandledOnTheMainThreadAfterTheTransfer) {
    Outcome out;
    openSender(UrlBuilder(server_.base(), "/mscores/echo.php").add("nick", "a&b+c=d e"), &out);
    runUntil([&] { return out.handled > 0; });
    EXPECT_EQ(out.handled, 1);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.body, "a&b+c=d e");
}

TEST_F(HttpTaskTest, FramesAdvanceWhileAReplyIsHeldBack) {
    Outcome out;
    openSender(server_.base() + "/hold", &out);
    runUntil([&] { return held() > 0; });
    int before = out.frames;
    Engine::runFrames(120);
    // Exactly one update per frame: a smaller number would mean that the pending request had held
    // frames up.
    EXPECT_EQ(out.frames, before + 120);
    EXPECT_EQ(out.handled, 0);
    releaseHeld();
    runUntil([&] { return out.handled > 0; });
    EXPECT_EQ(out.handled, 1);
    EXPECT_EQ(out.body, "late");
}

TEST_F(HttpTaskTest, LeftSceneNeverRunsTheHandlerButTheTransferCompletes) {
    Outcome out;
    openSender(server_.base() + "/hold", &out);
    // The scene may be left only once the request is at the server; otherwise the test would say
    // nothing about a transfer under way.
    runUntil([&] { return held() > 0; });
    SceneManager::loadScene("Elsewhere");
    Engine::runFrames(1);
    ASSERT_EQ(SceneManager::activeScene().name(), "Elsewhere");
    releaseHeld();
    runUntil([&] { return Http::client().activeTransfers() == 0; });
    // Extra frames after the transfer give a task that was wrongly kept a chance to resume, so
    // that the 0 below means something.
    Engine::runFrames(3);
    EXPECT_EQ(Http::client().activeTransfers(), 0u);
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(served_, 1);  // the request reached the server
    }
    EXPECT_EQ(out.handled, 0);
}

TEST_F(HttpTaskTest, RequestTaskHelperCallsBack) {
    std::string body;
    Engine::runFrames(1);
    SceneManager::activeScene().scheduler().start(
        nullptr, Http::request(UrlBuilder(server_.base(), "/mscores/echo.php").add("nick", "x y"),
                               [&](const HttpRequest& r) { body = r.text(); }));
    // The text doubles as the end signal, which works because the expected echo is not empty. A
    // failed request would run out the rounds and then fail the comparison.
    runUntil([&] { return !body.empty(); });
    EXPECT_EQ(body, "x y");
}
