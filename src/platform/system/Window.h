// Window: the SDL2 window with its OpenGL 3.3 core context. It serves the
// Screen functions (resolutions, full screen, cursor, sleep, text entry) while
// it is open. SDL_VIDEODRIVER=offscreen gives a context without a display.
#pragma once

#include <memory>
#include <string>

#include "platform/system/Screen.h"

struct SDL_Window;

class Window : public ScreenBackend {
public:
    struct Options {
        std::string title = "Marble";
        int width = 1280, height = 720;
        bool fullScreen = false;
        bool resizable = true;
        bool hidden = false;  // tests and benchmarks
    };

    // nullptr (and a log line) when no window or context can be made.
    static std::unique_ptr<Window> open(const Options& options);
    ~Window() override;

    SDL_Window* sdlWindow() const { return window_; }
    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }
    // Window points to drawable pixels (differs on high-density displays).
    float pixelScale() const { return pixelScale_; }
    void refreshSize();  // after a resize event
    void swap();
    std::string glVersion() const;

    std::vector<Resolution> resolutions() override;
    void setResolution(int width, int height, bool fullScreen) override;
    void setFullScreen(bool on) override;
    void setCursorVisible(bool on) override;
    void setSleepAllowed(bool on) override;
    void startTextInput() override;
    void stopTextInput() override;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawW_ = 0, drawH_ = 0;
    float pixelScale_ = 1;
};
