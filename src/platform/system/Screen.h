// Screen: the size of the game's picture, the display's resolutions, full
// screen, the cursor, screen sleep and frame pacing.
//
// With a window (Window.h) these act on it; headless they keep the values asked
// for (a resolution asked for is reported by currentResolution, while the
// picture keeps the size the runner gave it), so settings code runs the same
// in tests. Sizes are pixels.
#pragma once

#include <string>
#include <vector>

struct Resolution {
    int width = 0, height = 0;
    int refreshRate = 60;  // Hz
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// What a window provides; the Window installs itself here.
class ScreenBackend {
public:
    virtual ~ScreenBackend() = default;
    virtual std::vector<Resolution> resolutions() = 0;
    virtual void setResolution(int width, int height, bool fullScreen) = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual void setCursorVisible(bool on) = 0;
    virtual void setSleepAllowed(bool on) = 0;
    virtual void startTextInput() = 0;
    virtual void stopTextInput() = 0;
};

namespace Screen {

int width();  // the game's picture; 1280 x 720 headless until told otherwise
int height();
float dpi();  // 96 headless

// The display's modes, smallest first, without duplicates.
std::vector<Resolution> resolutions();
Resolution currentResolution();
void setResolution(int width, int height, bool fullScreen);
bool fullScreen();
void setFullScreen(bool on);

bool cursorVisible();
void setCursorVisible(bool on);
// The screen never dims or locks while the game runs unless this allows it.
void setSleepAllowed(bool on);
bool sleepAllowed();

// Frames per second the windowed runner aims at (60); 0 runs uncapped.
int targetFrameRate();
void setTargetFrameRate(int fps);
// 0 off (the default), 1 one display refresh per frame.
int vSyncCount();
void setVSyncCount(int n);

// Keyboard text entry (input fields turn it on while focused).
void startTextInput();
void stopTextInput();
bool textInputActive();

// The rectangle free of notches and rounded corners: x, y from the bottom-left.
struct SafeRect {
    float x, y, width, height;
};
SafeRect safeArea();

// Window side.
void setBackend(ScreenBackend* backend);
void setSize(int width, int height);                        // the drawable size changed
void setHeadlessResolutions(std::vector<Resolution> list);  // what tests pretend to have

}  // namespace Screen
