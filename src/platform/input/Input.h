// Input: the state of mouse, keys, wheel and touches for the current frame.
//
// Pointer positions are pixels from the bottom-left corner of the screen, so
// dragging down gives a negative dy. Keys are character codes for printable
// keys ('a' is 97, '1' is 49, space 32) and the Key constants below otherwise.
// The windowed runner feeds it from SDL events, the headless runner and tests
// from a script; "went down" and "went up" hold for the frame they happened in.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MathTypes.h"

namespace Key {
constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Delete = 127;
// Non-printable keys take the codes SDL gives them.
constexpr int F1 = 0x4000003A;
constexpr int Right = 0x4000004F, Left = 0x40000050, Down = 0x40000051, Up = 0x40000052;
constexpr int Home = 0x4000004A, End = 0x4000004D;
constexpr int LeftCtrl = 0x400000E0, LeftShift = 0x400000E1, LeftAlt = 0x400000E2;
constexpr int RightCtrl = 0x400000E4, RightShift = 0x400000E5, RightAlt = 0x400000E6;
}  // namespace Key

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};       // pixels from the bottom-left corner
    Vec2 deltaPosition{0};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

namespace Input {

// Mouse buttons: 0 primary (left), 1 secondary (right), 2 middle. A touch
// counts as the primary button.
bool getMouseButton(int button);
bool getMouseButtonDown(int button);
bool getMouseButtonUp(int button);
Vec2 mousePosition();
Vec2 mouseScrollDelta();  // wheel steps this frame; y > 0 away from the user

bool getKey(int key);
bool getKeyDown(int key);
bool getKeyUp(int key);
bool anyKeyDown();
bool shiftHeld();
std::string inputString();  // text typed this frame, UTF-8

int touchCount();
Touch getTouch(int index);
const std::vector<Touch>& touches();
bool touchDevice();  // behave as on a phone or tablet (the --touch mode)

}  // namespace Input

// The runners' side: feed events, then the engine closes the frame.
namespace InputFeed {

void reset();
void setTouchDevice(bool on);
void mouseMove(Vec2 position);
void mouseButton(int button, bool down);
void wheel(Vec2 steps);
void key(int key, bool down);
void text(const std::string& utf8);
// A touch event: Began adds the finger, Moved updates it, Ended and Canceled
// report the phase for one frame and then remove it.
void touch(int fingerId, TouchPhase phase, Vec2 position);

void endFrame();  // clears "went down/up", wheel and text; ages touches

}  // namespace InputFeed
