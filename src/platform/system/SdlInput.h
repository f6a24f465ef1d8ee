// SdlInput: SDL events into the engine's InputFeed, converted once to the
// game's conventions: pointer pixels from the bottom-left, keys as character
// codes, touches with phases. SDL's synthetic mouse events for touches are
// dropped (a tap would count twice). In touch-device mode the mouse acts as
// one finger.
#pragma once

#include <cstdint>
#include <map>

union SDL_Event;
class Window;

class SdlInput {
public:
    explicit SdlInput(bool touchDevice);
    // Feeds one event; false when it asks the game to quit.
    bool handle(const SDL_Event& event, Window& window);

private:
    int fingerIndex(int64_t sdlFinger, bool create);
    bool touchDevice_;
    bool mouseFinger_ = false;  // touch mode: the mouse button is down as a finger
    std::map<int64_t, int> fingers_;
    int nextFinger_ = 0;
};
