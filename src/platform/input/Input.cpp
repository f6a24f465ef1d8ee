/*
 * Turns input events into state that game code can poll during a frame. InputFeed functions record
 * what is held and which presses and releases happened, and Input functions read that record.
 * endFrame clears the per-frame part and keeps held keys, buttons and live touches, so it has to
 * come after the frame's readers.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <set>

namespace {
struct State {
    bool buttons[3] = {false, false, false};
    bool buttonsDown[3] = {false, false, false};
    bool buttonsUp[3] = {false, false, false};
    bool touchHeld = false, touchDown = false, touchUp = false;
    Vec2 mouse{0};
    Vec2 wheel{0};
    std::set<int> keys, keysDown, keysUp;
    std::string text;
    std::vector<Touch> touches;
    bool touchDevice = false;
};
State s;

bool validButton(int b) { return b >= 0 && b < 3; }

// Must follow each change to the touch list, as the press and release flags come from comparing
// the new held state with the previous one. A second finger landing while one is down gives no new
// press, and the release comes only when the last finger lifts.
void syncTouchButton() {
    // The first touch acts as the primary button and moves the pointer.
    const bool held = std::any_of(s.touches.begin(), s.touches.end(), [](const Touch& t) {
        return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    });
    if (held && !s.touchHeld) s.touchDown = true;
    if (!held && s.touchHeld) s.touchUp = true;
    s.touchHeld = held;
    // An ended touch stays in the list until endFrame, so the pointer also takes the position of
    // the release.
    if (!s.touches.empty()) s.mouse = s.touches.front().position;
}
}  // namespace

namespace Input {

// The range check comes first and guards the array index; an unknown button reads as not pressed.
bool getMouseButton(int b) { return validButton(b) && (s.buttons[b] || (b == 0 && s.touchHeld)); }
bool getMouseButtonDown(int b) { return validButton(b) && (s.buttonsDown[b] || (b == 0 && s.touchDown)); }
bool getMouseButtonUp(int b) { return validButton(b) && (s.buttonsUp[b] || (b == 0 && s.touchUp)); }
Vec2 mousePosition() { return s.mouse; }
Vec2 mouseScrollDelta() { return s.wheel; }

bool getKey(int key) { return s.keys.count(key) > 0; }
bool getKeyDown(int key) { return s.keysDown.count(key) > 0; }
bool getKeyUp(int key) { return s.keysUp.count(key) > 0; }
bool anyKeyDown() { return !s.keysDown.empty() || s.buttonsDown[0] || s.buttonsDown[1] || s.buttonsDown[2]; }
bool shiftHeld() { return getKey(Key::LeftShift) || getKey(Key::RightShift); }
std::string inputString() { return s.text; }

int touchCount() { return int(s.touches.size()); }
// An index outside the list gives a default Touch.
Touch getTouch(int i) { return i >= 0 && i < int(s.touches.size()) ? s.touches[i] : Touch{}; }
const std::vector<Touch>& touches() { return s.touches; }
bool touchDevice() { return s.touchDevice; }
}  // namespace Input

namespace InputFeed {

void reset() {
    // Whether this is a touch device outlives the reset; all other input state goes back to its
    // defaults.
    const bool device = s.touchDevice;
    s = State{};
    s.touchDevice = device;
}

void setTouchDevice(bool on) { s.touchDevice = on; }
void mouseMove(Vec2 p) { s.mouse = p; }

void mouseButton(int b, bool down) {
    // A repeated event for the same state is dropped, so it raises no second press. A press and
    // release within one frame set both flags, though the button no longer reads as held.
    if (!validButton(b) || s.buttons[b] == down) return;
    s.buttons[b] = down;
    (down ? s.buttonsDown : s.buttonsUp)[b] = true;
}

void wheel(Vec2 steps) { s.wheel += steps; }

void key(int k, bool down) {
    if (down) {
        // Only a key that wasn't already held counts as newly down, so auto-repeat adds nothing.
        if (s.keys.insert(k).second) s.keysDown.insert(k);
    } else if (s.keys.erase(k)) {
        s.keysUp.insert(k);
    }
}

void text(const std::string& utf8) { s.text += utf8; }

void touch(int fingerId, TouchPhase phase, Vec2 position) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [&](const Touch& t) { return t.fingerId == fingerId; });
    if (it == s.touches.end()) {
        // The end of a finger that isn't listed is ignored, so it creates no touch.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) return;
        s.touches.push_back({fingerId, position, Vec2(0), TouchPhase::Began});
    } else {
        // Movement adds up over the frame: a touch that begins at (10, 10) and moves to (14, 10),
        // then (15, 12), reports a delta of (5, 2).
        it->deltaPosition += position - it->position;
        it->position = position;
        // A touch that began this frame keeps reporting Began until the frame ends.
        if (!(it->phase == TouchPhase::Began && phase == TouchPhase::Moved)) it->phase = phase;
    }
    syncTouchButton();
}

void endFrame() {
    for (auto* a : {s.buttonsDown, s.buttonsUp})
        for (int i = 0; i < 3; ++i) a[i] = false;
    s.touchDown = s.touchUp = false;
    s.keysDown.clear();
    s.keysUp.clear();
    s.wheel = Vec2(0);
    s.text.clear();
    // Ended and cancelled touches are removed only here, so readers get to see their last phase.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) {
                                       return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                   }),
                    s.touches.end());
    for (Touch& t : s.touches) {
        // A finger that sends no event next frame then reads as Stationary with no movement.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0);
    }
}

}  // namespace InputFeed
