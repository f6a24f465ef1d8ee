// A headless engine with one scene of the test's, the progress state reset and
// the synthetic language tables of the progress tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ProgressFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/runtime/Engine.h"
#include "platform/system/Screen.h"

// Gives each test a fresh headless engine with a 1280 by 720 screen and preferences in a directory
// of its own, and takes it all down afterwards. A test calls open to build and start its scene,
// then moves time on with steps or Engine::runFrames.
class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's
        // preferences.
        prefDir_ = std::filesystem::temp_directory_path() / ("marble-frontend-" + std::to_string(getpid()));
        std::filesystem::create_directories(prefDir_);
        Engine::init(EngineConfig{});
        Screen::setSize(1280, 720);
        bootSynthetic();
        PreferenceStore::setSharedPath((prefDir_ / "prefs.dat").string(), PreferenceStore::Options{false});
        // Messages from the set-up must not satisfy a test that searches the log.
        Log::clearLines();
    }
    void TearDown() override {
        Engine::shutdown();
        SceneManager::clearRegistry();
        InputFeed::setTouchDevice(false);
        resetProgress();
        std::filesystem::remove_all(prefDir_);
    }
    Scene& open(const std::string& name, std::function<void(Scene&)> build) {
        SceneManager::registerScene(name, std::move(build));
        SceneManager::loadScene(name);
        // One frame of zero length: the scene loads without time passing for its effects.
        Engine::runFrames(1, 0.0);
        return SceneManager::activeScene();
    }
    // Whole physics steps, one frame each.
    static void steps(int n) { Engine::runStepFrames(n); }
    std::filesystem::path prefDir_;
};
