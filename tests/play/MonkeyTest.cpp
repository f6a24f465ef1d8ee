// Random hands on a real track: presses, drags, taps, two-finger touches,
// wheel turns, menu keys and ability keys, thousands of steps of them. Nothing
// may crash, and the level's own bookkeeping must stay sound throughout.
#include <fstream>
#include <random>

#include "PlayFixture.h"
#include "level/PieceTemplates.h"
#include "progress/AbilityCollection.h"

using namespace playtest;

TEST_F(PlayTest, RandomInputKeepsTheLevelSound) {
    std::ifstream f(std::string(MARBLE_SOURCE_DIR) + "/assets/levels/SDF Track 003.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    PieceTemplates::registerAll();
    LevelScene::registerScenes();
    GameGlobals::abilityA = AbilityCollection::SimulatePath;
    GameGlobals::abilityB = AbilityCollection::Boost2;
    for (bool touch : {false, true}) {
        InputFeed::setTouchDevice(touch);
        SolutionPlayer::replayText(3, text, {}, {});
        std::mt19937 rng(touch ? 7 : 3);
        auto pick = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        bool down = false;
        int second = 0;
        for (int i = 0; i < 4000; ++i) {
            const Vec2 p(pick(0, 1280), pick(0, 720));
            const int what = int(pick(0, 10));
            if (what == 0 && !down) {
                touch ? InputFeed::touch(0, TouchPhase::Began, p)
                      : (InputFeed::mouseMove(p), InputFeed::mouseButton(0, true));
                down = true;
            } else if (what == 1 && down) {
                touch ? InputFeed::touch(0, TouchPhase::Ended, p) : InputFeed::mouseButton(0, false);
                down = false;
            } else if (what == 2 && down) {
                touch ? InputFeed::touch(0, TouchPhase::Moved, p) : InputFeed::mouseMove(p);
            } else if (what == 3) {
                InputFeed::wheel(Vec2(0, pick(-3, 3)));
            } else if (what == 4 && i % 7 == 0) {
                InputFeed::key(Key::Escape, true);
            } else if (what == 5) {
                InputFeed::key('2', i % 2 == 0);
            } else if (what == 6 && touch && down && !second) {
                InputFeed::touch(1, TouchPhase::Began, p);  // a second finger, lifted a few steps later
                second = 5;
            } else if (what == 7 && i % 50 == 0 && cc()) {
                cc()->doRestart();
            }
            if (i % 120 == 0 && !down) {
                // Now and then a press right on the marble, so real aims and throws happen too.
                const Vec2 m = marbleScreen();
                touch ? InputFeed::touch(0, TouchPhase::Began, m)
                      : (InputFeed::mouseMove(m), InputFeed::mouseButton(0, true));
                down = true;
            }
            if (second && --second == 0) InputFeed::touch(1, TouchPhase::Ended, p);
            steps(1);
            InputFeed::key(Key::Escape, false);
            CameraControl* c = cc();
            if (!c) break;  // the level was left (finished by luck)
            ASSERT_GE(c->movesCount, 0);
            ASSERT_GE(c->currentTime, 0);
            ASSERT_GE(c->levelCash, 0);
            ASSERT_GE(c->cpState, 0);
            ASSERT_LE(c->cpState, 3);
            ASSERT_GE(c->distanceFromTarget, 3);
            ASSERT_LE(c->distanceFromTarget, 20);
            ASSERT_GE(c->heightAboveGround, 0.1f);
            ASSERT_TRUE(std::isfinite(marble()->position().x) && std::isfinite(marble()->position().y));
            ASSERT_FALSE(c->mouseTracking && c->cameraTracking);
        }
        EXPECT_GE(GameGlobals::noThrows, 1);  // the hands did throw
        if (down) touch ? InputFeed::touch(0, TouchPhase::Ended, Vec2(0)) : InputFeed::mouseButton(0, false);
        InputFeed::touch(1, TouchPhase::Ended, Vec2(0));
        steps(2);
        TearDown();
        SetUp();
    }
}
