/*
 * Feeds hand-made SDL events to an SdlInput and checks what the static Input state reports
 * afterwards. Small builders fill in just the event fields the tests need; each test opens an
 * empty scene for its window, passes events to handle and reads Input. Running a frame between
 * events ends the per-frame states, so a phase such as Began has to be read before the next frame
 * runs.
 */
#include <SDL.h>

#include "RenderFixture.h"
#include "platform/system/SdlInput.h"

namespace {
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x, e.motion.y = y, e.motion.which = which;
    return e;
}
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y, e.button.which = which;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, counted from the top left,
// while mouse events carry whole pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
    return e;
}
SDL_Event key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}
}  // namespace

// The window gives the sizes; the events are made here, not by a person.
using SdlInputTest = ScreenshotTest;

TEST_F(SdlInputTest, MouseIsFlippedToBottomLeftPixels) {
    open("Input", [](Scene&) {});
    SdlInput in(false);
    ASSERT_TRUE(in.handle(mouseMotion(10, 20), *window_));
    // SDL counts rows from the top and Input from the bottom, so row 20 becomes kHeight - 21 and
    // the last row, kHeight - 1, becomes 0.
    EXPECT_EQ(Input::mousePosition(), Vec2(10, kHeight - 1 - 20));
    in.handle(mouseButton(true, 10, 20), *window_);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    Engine::runFrames(1);
    in.handle(mouseMotion(10, 60), *window_);  // dragging down the screen
    EXPECT_LT(Input::mousePosition().y, kHeight - 1 - 20);
    in.handle(mouseButton(false, 10, 60), *window_);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
}

TEST_F(SdlInputTest, FingersBecomeTouchesAndTheirMouseCopiesAreDropped) {
    open("Input", [](Scene&) {});
    SdlInput in(false);
    in.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), *window_);
    in.handle(mouseButton(true, 160, 60, SDL_TOUCH_MOUSEID), *window_);  // SDL's synthetic copy
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    // A quarter of the way down is three quarters of the way up. Fractions scale by the full
    // height, so there is no minus one as there is for the mouse.
    EXPECT_EQ(Input::getTouch(0).position, Vec2(kWidth * 0.5f, kHeight * 0.75f));
    EXPECT_TRUE(Input::getMouseButton(0));  // a touch is the primary button
    Engine::runFrames(1);
    in.handle(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f), *window_);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    Engine::runFrames(1);
    in.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.5f), *window_);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    Engine::runFrames(1);
    // An ended touch stays readable through the frame in which it ended; the frame just run
    // removes it, and the primary button with it.
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::getMouseButton(0));
}

TEST_F(SdlInputTest, TouchModeTurnsTheMouseIntoAFinger) {
    open("Input", [](Scene&) {});
    SdlInput in(true);
    EXPECT_TRUE(Input::touchDevice());
    in.handle(mouseButton(true, 30, 40), *window_);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(30, kHeight - 1 - 40));
    Engine::runFrames(1);
    in.handle(mouseMotion(50, 40), *window_);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // No frame runs between the move and this release, so Ended has to replace Moved within the
    // same frame.
    in.handle(mouseButton(false, 50, 40), *window_);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
}

TEST_F(SdlInputTest, KeysArriveAsCharacterCodes) {
    open("Input", [](Scene&) {});
    SdlInput in(false);
    // All four presses arrive before a frame runs, so each still counts as newly down below. The
    // events carry no modifier flags: shiftHeld has to follow from the Shift key's own press.
    in.handle(key(SDLK_a, true), *window_);
    in.handle(key(SDLK_1, true), *window_);
    in.handle(key(SDLK_TAB, true), *window_);
    in.handle(key(SDLK_LSHIFT, true), *window_);
    EXPECT_TRUE(Input::getKeyDown('a'));
    EXPECT_TRUE(Input::getKeyDown('1'));
    EXPECT_TRUE(Input::getKeyDown(Key::Tab));
    EXPECT_TRUE(Input::shiftHeld());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // handle returns true for the motion event in the first test and false for a quit, which lets
    // a caller end its loop on the result.
    EXPECT_FALSE(in.handle(quit, *window_));
}
