// FixedScreen: a window that keeps the size it was opened with. Scripted runs
// and screenshots ask for a size; the game's display settings must not turn
// the window into full screen at another resolution under them.
#pragma once

#include "platform/system/Screen.h"
#include "platform/system/Window.h"

class FixedScreen : public ScreenBackend {
public:
    explicit FixedScreen(Window& w) : w_(w) {}
    std::vector<Resolution> resolutions() override { return w_.resolutions(); }
    void setResolution(int, int, bool) override {}
    void setFullScreen(bool) override {}
    void setCursorVisible(bool on) override { w_.setCursorVisible(on); }
    void setSleepAllowed(bool on) override { w_.setSleepAllowed(on); }
    void startTextInput() override { w_.startTextInput(); }
    void stopTextInput() override { w_.stopTextInput(); }

private:
    Window& w_;
};
