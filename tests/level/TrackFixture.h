// A headless engine holding the game's piece templates, level texts and level
// scenes, ready to replay a track's recorded solution.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "level/PieceTemplates.h"
#include "level/TavoLevels.h"
#include "platform/EngineFixture.h"
#include "platform/assets/Resources.h"
#include "platform/core/ObjectTemplates.h"
#include "play/LevelScene.h"
#include "play/SolutionPlayer.h"

class TrackFixture : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Resources::setRoot(std::string(MARBLE_SOURCE_DIR) + "/assets");
        ObjectTemplates::clear();
        PieceTemplates::registerAll();
        TavoLevels::loadAll();
        LevelScene::registerScenes();
        SolutionPlayer::prepareRun();
    }
    // The throws of track n's own solution.
    std::vector<SolutionThrow> solution(int n) {
        char path[64];
        std::snprintf(path, sizeof path, "levels/Solution Track %03d", n);
        const auto text = Resources::loadText(path);
        EXPECT_TRUE(text) << path;
        std::string error;
        const auto throws = SolutionPlayer::parse(text.value_or(""), &error);
        EXPECT_TRUE(throws) << path << ": " << error;
        return throws.value_or(std::vector<SolutionThrow>{});
    }
};
