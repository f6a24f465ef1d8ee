// ScriptDriver: plays a script of player actions through the real input feed,
// one command a line, so a scripted run goes exactly the way a person's would:
// the same pointer ray casts, focus, keys and scene loads.
//
//   wait SECONDS                 let game time run
//   wait-scene NAME [TIMEOUT]    until NAME is loaded and has run a frame (10 s)
//   click WIDGET                 press and release at the widget's centre
//   tap X Y                      press and release at pixels from the bottom-left
//   drag X1 Y1 X2 Y2 SECONDS     press, move over SECONDS, release
//   press X Y / move X Y / release X Y   the same a step at a time, the pointer
//                                held down in between (a screenshot mid-drag)
//   key NAME                     Tab, Shift+Tab, Enter, Escape, Backspace, a, ...
//   type TEXT                    text typed into the focused field
//   expect-text WIDGET TEXT      the widget's text (a field's content) is TEXT
//   expect-scene NAME            NAME is the loaded scene
//   screenshot FILE              the last frame as PNG (needs a window)
//   quit                         end the game with status 0
//   # comment
//
// WIDGET is an object name; "Parent/Child" looks for Child inside Parent.
// A failing command prints "FILE:LINE: what was expected and what was found"
// and ends the game with status 1; running off the end ends it with status 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScriptDriver {
public:
    struct Command {
        int line = 0;
        std::string name;
        std::vector<std::string> args;  // split on blanks; `rest` keeps the text after the first
        std::string rest;
    };

    // Reads and checks the whole script; nullptr after printing FILE:LINE of the
    // first bad line (or why the file cannot be read).
    static std::unique_ptr<ScriptDriver> load(const std::string& path);
    static std::unique_ptr<ScriptDriver> fromText(const std::string& text, const std::string& fileName,
                                                  std::string& error);

    // Writes the last drawn frame to a PNG; unset (headless) makes screenshot fail.
    void setScreenshotter(std::function<bool(const std::string&)> f) { shoot_ = std::move(f); }
    // Feeds this frame's input; call after the platform's own events, before the frame.
    void beforeFrame();
    // Advances timers and scene tracking; call after the frame.
    void afterFrame();

    // The run stopped (out of frames) before the script ended: that is a failure
    // at the command being played. Returns the exit status.
    int runOutOfFrames(long frames);
    // The game ended by itself (Quit, the window closed) with commands left.
    int gameEnded();

    bool finished() const { return finished_; }
    int exitCode() const { return exitCode_; }

private:
    ScriptDriver() = default;
    bool startNext();  // false while a command still needs frames
    void fail(const std::string& message);
    void finish(int code);
    bool runInstant(const Command& c);  // expectations and other one-shot commands
    void beginTimed(const Command& c);
    bool stepTimed();                   // true when the timed command is over

    std::string file_;
    std::vector<Command> commands_;
    size_t next_ = 0;
    const Command* current_ = nullptr;
    int phase_ = 0;
    double startTime_ = 0;
    float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, seconds_ = 0;
    int keyCode_ = 0;
    bool keyShift_ = false;
    uint64_t lastScene_ = ~uint64_t(0);
    long sceneFrames_ = 0;
    bool finished_ = false;
    int exitCode_ = 0;
    std::function<bool(const std::string&)> shoot_;
};
