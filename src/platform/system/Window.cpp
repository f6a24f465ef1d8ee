/*
 * Opens an SDL window with an OpenGL context and carries out the requests that Screen forwards to
 * its backend. open sets everything up in the order SDL needs, measures the drawable and only then
 * installs the window in Screen; the destructor takes it out again first. Size changes go through
 * refreshSize, which updates the cached drawable size and pixel scale and passes the size on to
 * Screen.
 */
#include "platform/system/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/core/Log.h"

std::unique_ptr<Window> Window::open(const Options& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("Window: no video (") + SDL_GetError() + ")");
        return nullptr;
    }
    // The context attributes must be set before SDL_CreateWindow, since the window's pixel format
    // is chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    // Created only after SDL_InitSubSystem succeeded, so the destructor's SDL_QuitSubSystem has
    // its match. From here on an early return cleans up through the unique_ptr.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                  o.height, flags);
    if (!w->window_) {
        Log::error(std::string("Window: cannot create (") + SDL_GetError() + ")");
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Log::error(std::string("Window: no OpenGL 3.3 core context (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(Screen::vSyncCount());
    SDL_DisableScreenSaver();
    SDL_StopTextInput();  // input fields start it when they take the keyboard
    w->refreshSize();
    // Installed after refreshSize, so Screen already knows the real size when calls start to
    // arrive.
    Screen::setBackend(w.get());
    Log::info("Window: " + std::to_string(w->drawW_) + "x" + std::to_string(w->drawH_) + ", " +
              w->glVersion());
    return w;
}

// Screen lets go of the pointer before anything is torn down, and the context goes before its
// window. Either handle may be null when open gave up halfway.
Window::~Window() {
    Screen::setBackend(nullptr);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::refreshSize() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    // If no drawable size is reported, the window size stands in for it.
    if (drawW_ <= 0 || drawH_ <= 0) drawW_ = ww, drawH_ = wh;
    // A window 1280 points wide with a 2560-pixel drawable gives 2. A width of 0 gives 1 instead
    // of a division by zero.
    pixelScale_ = ww > 0 ? static_cast<float>(drawW_) / ww : 1.0f;
    Screen::setSize(drawW_, drawH_);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

// Needs the current context: glGetString returns null without one, which shows as "?".
std::string Window::glVersion() const {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("OpenGL ") + (v ? v : "?") + " on " + (r ? r : "?");
}

std::vector<Resolution> Window::resolutions() {
    std::vector<Resolution> out;
    // SDL returns a negative index on failure, and the first display is used then.
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    auto add = [&](const SDL_DisplayMode& m) {
        // A refresh rate of 0 means SDL does not know it, so 60 is reported.
        if (m.w > 0 && m.h > 0) out.push_back({m.w, m.h, m.refresh_rate > 0 ? m.refresh_rate : 60});
    };
    const int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0) add(m);
    }
    if (out.empty()) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(display, &m) == 0) add(m);
    }
    // A display without modes (offscreen): the window's own size.
    if (out.empty()) out.push_back({drawW_, drawH_, 60});
    // Sorting is also what makes std::unique work, as it removes only neighbouring equals. Modes
    // differing just in refresh rate both stay: 1920 x 1080 at 60 comes before the same size at
    // 144.
    std::sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Window::setResolution(int width, int height, bool fullScreen) {
    if (fullScreen) {
        // Zero format and refresh rate leave those two to SDL, which looks for the closest mode
        // the display really has.
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr}, got;
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        if (SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(window_, &got);
        SDL_SetWindowSize(window_, width, height);
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0)
            Log::warning(std::string("Window: full screen refused (") + SDL_GetError() + ")");
    } else {
        // Full screen is left first, so that the new size applies to an ordinary window.
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, width, height);
    }
    refreshSize();
}

void Window::setFullScreen(bool on) {
    // The desktop kind of full screen keeps the display's current mode, unlike setResolution,
    // which switches it.
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    refreshSize();
}

void Window::setCursorVisible(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

void Window::setSleepAllowed(bool on) {
    if (on)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void Window::startTextInput() { SDL_StartTextInput(); }
void Window::stopTextInput() { SDL_StopTextInput(); }
