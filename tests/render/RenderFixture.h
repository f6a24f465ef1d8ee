// Fixtures for the rendering tests: a headless engine, and one hidden window with
// the GL renderer shared by every screenshot test of the run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Rect.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/render/Quality.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"

// Rectangles equal to a hundredth of a pixel.
inline ::testing::AssertionResult rectNear(Rect got, Rect want) {
    // The largest of the four differences decides, so one edge that is off is enough to fail.
    const float d = std::max({std::abs(got.x - want.x), std::abs(got.y - want.y),
                              std::abs(got.width - want.width), std::abs(got.height - want.height)});
    if (d < 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got.x << "," << got.y << " " << got.width << "x" << got.height << ", want " << want.x
           << "," << want.y << " " << want.width << "x" << want.height;
}

// Gives each test a freshly started engine with a known screen size, quality level and empty log.
// Tests depend on these values: the expected screen centre of 640, 360 comes from here.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::init(EngineConfig{});
        Screen::setSize(1280, 720);
        Quality::setLevel(3);
        // Cleared last, so that nothing logged during the start-up counts in tests that expect an
        // exact number of lines.
        Log::clearLines();
    }
    void TearDown() override {
        Engine::shutdown();
        // Builders often capture a test's local variables by reference, so they must not stay
        // registered once the test is over.
        SceneManager::clearRegistry();
        InputFeed::setTouchDevice(false);
    }
    Scene& open(const std::string& name, std::function<void(Scene&)> build) {
        SceneManager::registerScene(name, std::move(build));
        SceneManager::loadScene(name);
        // A frame of zero length brings the scene up without moving game time, so the times that
        // tests count start from 0.
        Engine::runFrames(1, 0.0);
        return SceneManager::activeScene();
    }
};

// Real frames from Mesa's software renderer: under Xvfb, or offscreen without X.
class ScreenshotTest : public SceneTest {
public:
    static constexpr int kWidth = 320, kHeight = 240;

protected:
    static void SetUpTestSuite() {
        // The last argument keeps a driver that is already set. It has to happen before the window
        // opens, when SDL picks its video driver.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!window_) {
            Window::Options o;
            o.width = kWidth, o.height = kHeight, o.hidden = true, o.resizable = false;
            // Released on purpose from its owner: the window lasts until the process ends, and so
            // outlives the static renderer that holds a pointer to it.
            window_ = Window::open(o).release();
            if (window_) {
                renderer_ = std::make_shared<GLRenderer>(window_);
                renderer_->setPresent(false);
            }
        }
    }

    void SetUp() override {
        SceneTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so bodies can use renderer_ without
        // a check.
        if (!window_ || !renderer_ || !renderer_->ok()) GTEST_SKIP() << "no OpenGL 3.3 context here";
        window_->refreshSize();
        // Added again for each test, because TearDown shuts the engine down while the renderer
        // itself is kept.
        Engine::addSubsystem(renderer_);
    }

    // Builds the scene, runs two frames and returns the last one.
    std::shared_ptr<Texture> shoot(std::function<void(Scene&)> build) {
        open("Shot", std::move(build));
        Engine::runFrames(1, 1.0 / 60.0);
        return renderer_->readFrame();
    }
    // Draws the scene that is already open once more, for tests that change an object after
    // shoot(). Changes made since the last frame show up here.
    std::shared_ptr<Texture> again() {
        Engine::runFrames(1, 1.0 / 60.0);
        return renderer_->readFrame();
    }

    static inline Window* window_ = nullptr;
    static inline std::shared_ptr<GLRenderer> renderer_;
};

inline ::testing::AssertionResult colorNear(Color got, Color want, float tol) {
    // Alpha is left out of the comparison.
    const float d = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
    if (d <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want ("
                                         << want.r << ", " << want.g << ", " << want.b << ") tol " << tol;
}
