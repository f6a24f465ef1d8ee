/*
 * Holds the display and pacing settings as globals and passes window-related changes on to a
 * backend while one is installed. Those setters store the value before calling the backend, so the
 * getters answer from the stored copy with or without a window. The picture size travels the other
 * way: setSize brings it in, and width, height and safeArea report it. Nothing here locks.
 */
#include "platform/system/Screen.h"

#include <algorithm>

namespace {
// Not owned: an installed window must call setBackend(nullptr) before it dies, as Window's
// destructor does.
ScreenBackend* gBackend = nullptr;
int gWidth = 1280, gHeight = 720;
bool gFullScreen = false, gCursor = true, gSleep = false, gText = false;
int gFps = 60, gVSync = 0;
Resolution gRequested{0, 0, 60};
std::vector<Resolution> gHeadless = {{1280, 720, 60}, {1920, 1080, 60}};
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
float Screen::dpi() { return 96.0f; }

std::vector<Resolution> Screen::resolutions() { return gBackend ? gBackend->resolutions() : gHeadless; }

Resolution Screen::currentResolution() {
    // The width stays 0 until setResolution accepts a size, so 0 means nothing was asked for.
    if (!gBackend && gRequested.width > 0) return gRequested;
    return {width(), height(), 60};
}

void Screen::setResolution(int width, int height, bool fullScreen) {
    // A bad size is dropped whole, so the full-screen flag keeps its value too.
    if (width <= 0 || height <= 0) return;
    gFullScreen = fullScreen;
    gRequested = {width, height, 60};
    // Headless the picture keeps the size the runner chose, so runs stay alike.
    if (gBackend) gBackend->setResolution(width, height, fullScreen);
}

bool Screen::fullScreen() { return gFullScreen; }
void Screen::setFullScreen(bool on) {
    gFullScreen = on;
    if (gBackend) gBackend->setFullScreen(on);
}

bool Screen::cursorVisible() { return gCursor; }
void Screen::setCursorVisible(bool on) {
    gCursor = on;
    if (gBackend) gBackend->setCursorVisible(on);
}

void Screen::setSleepAllowed(bool on) {
    gSleep = on;
    if (gBackend) gBackend->setSleepAllowed(on);
}
bool Screen::sleepAllowed() { return gSleep; }

int Screen::targetFrameRate() { return gFps; }
// Negative rates become 0: passing -1 stores uncapped.
void Screen::setTargetFrameRate(int fps) { gFps = std::max(fps, 0); }
int Screen::vSyncCount() { return gVSync; }
void Screen::setVSyncCount(int n) { gVSync = std::clamp(n, 0, 1); }

void Screen::startTextInput() {
    gText = true;
    if (gBackend) gBackend->startTextInput();
}
void Screen::stopTextInput() {
    gText = false;
    if (gBackend) gBackend->stopTextInput();
}
bool Screen::textInputActive() { return gText; }

Screen::SafeRect Screen::safeArea() {
    return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
}

void Screen::setBackend(ScreenBackend* backend) { gBackend = backend; }

void Screen::setSize(int width, int height) {
    // At least 1 x 1, so the logarithms in Canvas::scaleFactor stay finite.
    gWidth = std::max(width, 1);
    gHeight = std::max(height, 1);
}

void Screen::setHeadlessResolutions(std::vector<Resolution> list) { gHeadless = std::move(list); }
