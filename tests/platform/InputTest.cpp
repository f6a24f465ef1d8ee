/*
 * Feeds raw mouse, touch, key and wheel events to the engine and checks what Input reports before
 * and after each frame. Events show at once; running a frame then clears the down and up edges and
 * the wheel movement, while held buttons and keys stay held.
 */
#include "EngineFixture.h"

TEST_F(EngineTest, ButtonEdgesLastOneFrameAndATouchIsThePrimaryButton) {
    open("T", [](Scene&) {});
    InputFeed::mouseMove(Vec2(100, 50));
    InputFeed::mouseButton(0, true);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    Engine::runFrame(0.02);
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));
    InputFeed::mouseButton(0, false);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    Engine::runFrame(0.02);

    InputFeed::touch(7, TouchPhase::Began, Vec2(10, 20));
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(10, 20));
    Engine::runFrame(0.02);
    // No event came for this finger since the last frame, so its phase falls from Began to
    // Stationary.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    InputFeed::touch(7, TouchPhase::Moved, Vec2(10, 0));  // dragging down: dy < 0
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // From y 20 to y 0 gives -20.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, -20));
    Engine::runFrame(0.02);
    InputFeed::touch(7, TouchPhase::Ended, Vec2(10, 0));
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    // An ended touch stays listed until the next frame has run, so its release can still be read.
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    Engine::runFrame(0.02);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::getMouseButton(0));

    InputFeed::key('a', true);
    InputFeed::wheel(Vec2(0, 2));
    EXPECT_TRUE(Input::getKeyDown(97));
    EXPECT_EQ(Input::mouseScrollDelta().y, 2);
    Engine::runFrame(0.02);
    EXPECT_FALSE(Input::getKeyDown('a'));
    EXPECT_TRUE(Input::getKey('a'));
    EXPECT_EQ(Input::mouseScrollDelta().y, 0);
}
