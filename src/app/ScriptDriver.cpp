/*
 * Turns a text script into a checked command list, then plays it against the running game frame by
 * frame. fromText accepts or rejects the whole script up front, so the playing code parses the
 * same arguments again without testing them. beforeFrame is the motor: startNext runs one-shot
 * commands on the spot and prepares the others, and stepTimed feeds those one frame at a time,
 * with phase_ holding the place inside a command. afterFrame must follow each frame, because
 * wait-scene relies on the frame count it keeps. Success and failure both end in finish, which
 * asks the engine to quit.
 */
#include "app/ScriptDriver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/WidgetProbe.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/net/Http.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/EventSystem.h"

namespace {

constexpr float kDefaultSceneTimeout = 10;  // seconds of game time
constexpr int kScriptFinger = 0;

// The reverse search's base() points just past the last non-blank character. A string of blanks is
// already empty after the first erase, so the second one removes nothing.
std::string trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Takes the string only as a whole: "3s" stops at the s and fails. The finite check turns away
// "inf", "nan" and overflowing values such as "1e99". `out` may be overwritten even when the
// result is false.
bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Key names as a player calls them; a single character is that key.
bool parseKey(const std::string& name, int& code, bool& shift) {
    std::string n = name;
    shift = false;
    // The prefix matches in any case and is cut from the original spelling, so the case of a
    // single letter after it still counts below.
    if (lower(n).rfind("shift+", 0) == 0) {
        shift = true;
        n = n.substr(6);
    }
    // "A" gives the code of 'a' with shift set, the same result as "shift+a". Only codes 33 to 126
    // pass, so blanks and control characters are refused; the space bar goes by its name.
    if (n.size() == 1) {
        code = std::tolower(static_cast<unsigned char>(n[0]));
        if (std::isupper(static_cast<unsigned char>(n[0]))) shift = true;
        return code > 32 && code < 127;
    }
    static const struct {
        const char* name;
        int code;
    } names[] = {
        {"tab", Key::Tab},       {"enter", Key::Return},  {"return", Key::Return}, {"escape", Key::Escape},
        {"esc", Key::Escape},    {"backspace", Key::Backspace}, {"delete", Key::Delete},
        {"space", Key::Space},   {"left", Key::Left},     {"right", Key::Right},   {"up", Key::Up},
        {"down", Key::Down},     {"home", Key::Home},     {"end", Key::End},       {"f1", Key::F1},
    };
    const std::string l = lower(n);
    for (const auto& k : names)
        if (l == k.name) {
            code = k.code;
            return true;
        }
    return false;
}

// A scene without root objects gives 0, which differs from the all-ones start value of lastScene_,
// so even an empty first scene is noticed as new.
uint64_t sceneSignature(const Scene& s) {
    // A new scene gets objects with fresh ids, so the first root tells loads apart.
    return s.rootObjects().empty() ? 0 : s.rootObjects().front()->id();
}

}  // namespace

// fromText only fills in the error text; printing it is left to this function.
std::unique_ptr<ScriptDriver> ScriptDriver::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "marble: cannot read the script %s\n", path.c_str());
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto d = fromText(ss.str(), path, error);
    if (!d) std::fprintf(stderr, "%s\n", error.c_str());
    return d;
}

std::unique_ptr<ScriptDriver> ScriptDriver::fromText(const std::string& text, const std::string& fileName,
                                                     std::string& error) {
    std::unique_ptr<ScriptDriver> d(new ScriptDriver());
    d->file_ = fileName;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read at the time of the
    // call. The nullptr it returns becomes fromText's own empty result.
    auto bad = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return nullptr;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        Command c;
        c.line = lineNo;
        const size_t sp = line.find_first_of(" \t");
        c.name = line.substr(0, sp);
        // `rest` keeps inner blanks that `args` loses: "type a  b" types both blanks, while args
        // holds just "a" and "b".
        if (sp != std::string::npos) c.rest = trim(line.substr(sp + 1));
        std::istringstream words(c.rest);
        for (std::string w; words >> w;) c.args.push_back(w);
        const auto n = c.args.size();
        float f = 0;
        if (c.name == "wait") {
            if (n != 1 || !parseFloat(c.args[0], f) || f < 0) return bad("wait needs a number of seconds");
        } else if (c.name == "wait-scene") {
            if (n < 1) return bad("wait-scene needs a scene name");
            // A scene name may hold blanks ("Track 001"): a last word that is a number is the timeout.
            if (n >= 2 && parseFloat(c.args.back(), f)) {
                if (f <= 0) return bad("wait-scene needs a timeout above 0 seconds");
            }
        } else if (c.name == "click") {
            if (c.rest.empty()) return bad("click needs a widget name");
        } else if (c.name == "tap") {
            float x, y;
            if (n != 2 || !parseFloat(c.args[0], x) || !parseFloat(c.args[1], y))
                return bad("tap needs X Y in pixels");
        } else if (c.name == "press" || c.name == "move" || c.name == "release") {
            float x, y;
            if (n != 2 || !parseFloat(c.args[0], x) || !parseFloat(c.args[1], y))
                return bad(c.name + " needs X Y in pixels");
        } else if (c.name == "drag") {
            bool ok = n == 5;
            // After a full pass f holds the fifth number, so the sign test below concerns SECONDS
            // alone; coordinates may be negative.
            for (size_t i = 0; ok && i < 5; ++i) ok = parseFloat(c.args[i], f);
            if (!ok || f < 0) return bad("drag needs X1 Y1 X2 Y2 SECONDS");
        } else if (c.name == "key") {
            int code;
            bool shift;
            if (n != 1 || !parseKey(c.args[0], code, shift)) return bad("key needs a key name, not '" + c.rest + "'");
        } else if (c.name == "type") {
            if (c.rest.empty()) return bad("type needs the text to type");
        } else if (c.name == "expect-text") {
            // The text may be left out, in which case the widget is expected to show an empty
            // text.
            if (n < 1) return bad("expect-text needs a widget name and a text");
        } else if (c.name == "expect-scene") {
            if (c.rest.empty()) return bad("expect-scene needs a scene name");
        } else if (c.name == "expect-focus") {
            if (n != 1) return bad("expect-focus needs a widget name, or 'nothing'");
        } else if (c.name == "screenshot") {
            if (c.rest.empty()) return bad("screenshot needs a file name");
        } else if (c.name == "quit") {
            if (n != 0) return bad("quit takes nothing after it");
        } else {
            return bad("unknown command '" + c.name + "'");
        }
        d->commands_.push_back(std::move(c));
    }
    return d;
}

void ScriptDriver::fail(const std::string& message) {
    const std::string text = file_ + ":" + std::to_string(current_ ? current_->line : 0) + ": " + message;
    std::fprintf(stderr, "%s\n", text.c_str());
    Log::info("Script: " + text);
    finish(1);
}

// The first call decides the exit code. A later success cannot cover an earlier failure, nor the
// other way round.
void ScriptDriver::finish(int code) {
    if (finished_) return;
    finished_ = true;
    exitCode_ = code;
    Engine::requestQuit();
}

// The result tells whether the command was a one-shot one, not whether its expectation held. A
// failure shows in finished_, which startNext tests before going on.
bool ScriptDriver::runInstant(const Command& c) {
    Scene& scene = SceneManager::activeScene();
    if (c.name == "expect-scene") {
        if (scene.name() != c.rest) fail("expected the scene \"" + c.rest + "\", found \"" + scene.name() + "\"");
        return true;
    }
    if (c.name == "expect-focus") {
        const EventSystem* es = EventSystem::current();
        const GameObject* o = es ? es->currentSelectedGameObject() : nullptr;
        // Names are quoted and the absence of focus is not, so an object that is itself called
        // nothing does not satisfy "expect-focus nothing". A missing event system counts as no
        // focus.
        const std::string got = o ? "\"" + o->name() + "\"" : "nothing";
        const std::string want = c.rest == "nothing" ? c.rest : "\"" + c.rest + "\"";
        if (got != want) fail("expected the keyboard focus on " + want + ", found it on " + got);
        return true;
    }
    if (c.name == "expect-text") {
        const std::string widget = c.args[0];
        // `rest` is trimmed and starts with the first word, so cutting that word's length leaves
        // the expected text with its inner blanks intact.
        const std::string want = trim(c.rest.substr(widget.size()));
        GameObject* o = WidgetProbe::find(scene, widget);
        if (!o) {
            fail("expected the widget \"" + widget + "\" showing \"" + want + "\", found " +
                 WidgetProbe::describeMissing(scene, widget));
            return true;
        }
        const auto got = WidgetProbe::textOf(*o);
        if (!got)
            fail("expected \"" + widget + "\" to show \"" + want + "\", found a widget without text");
        else if (*got != want)
            fail("expected \"" + widget + "\" to show \"" + want + "\", found \"" + *got + "\"");
        return true;
    }
    if (c.name == "screenshot") {
        if (!shoot_)
            fail("screenshot needs a window: run without --headless");
        else if (!shoot_(c.rest))
            fail("could not write the screenshot " + c.rest);
        return true;
    }
    if (c.name == "quit") {
        finish(0);
        return true;
    }
    return false;
}

// Click has no branch here because its point comes from the widget's position when stepTimed first
// runs.
void ScriptDriver::beginTimed(const Command& c) {
    phase_ = 0;
    startTime_ = Time::time();
    if (c.name == "wait") {
        parseFloat(c.args[0], seconds_);
    } else if (c.name == "wait-scene") {
        seconds_ = kDefaultSceneTimeout;
        float f;
        if (c.args.size() >= 2 && parseFloat(c.args.back(), f)) seconds_ = f;
    } else if (c.name == "tap" || c.name == "press" || c.name == "move" || c.name == "release") {
        parseFloat(c.args[0], x1_);
        parseFloat(c.args[1], y1_);
    } else if (c.name == "drag") {
        parseFloat(c.args[0], x1_);
        parseFloat(c.args[1], y1_);
        parseFloat(c.args[2], x2_);
        parseFloat(c.args[3], y2_);
        parseFloat(c.args[4], seconds_);
    } else if (c.name == "key") {
        parseKey(c.args[0], keyCode_, keyShift_);
    }
}

namespace {
// The mouse is moved to the point before the button goes down, so the press does not land at an
// earlier position. Touch carries its position in the event itself and uses the same finger number
// from begin to end.
void pointerDown(Vec2 p) {
    if (Input::touchDevice()) {
        InputFeed::touch(kScriptFinger, TouchPhase::Began, p);
    } else {
        InputFeed::mouseMove(p);
        InputFeed::mouseButton(0, true);
    }
}
void pointerMove(Vec2 p) {
    if (Input::touchDevice())
        InputFeed::touch(kScriptFinger, TouchPhase::Moved, p);
    else
        InputFeed::mouseMove(p);
}
void pointerUp(Vec2 p) {
    if (Input::touchDevice()) {
        InputFeed::touch(kScriptFinger, TouchPhase::Ended, p);
    } else {
        InputFeed::mouseMove(p);
        InputFeed::mouseButton(0, false);
    }
}
}  // namespace

// Each call feeds one frame's worth of input; true once the command is done.
bool ScriptDriver::stepTimed() {
    const Command& c = *current_;
    const double elapsed = Time::time() - startTime_;
    // Frame times added up in floating point can end a hair below the target; the small margin
    // keeps "wait 1" from costing an extra frame then.
    if (c.name == "wait") return elapsed + 1e-6 >= seconds_;
    if (c.name == "wait-scene") {
        std::string want = c.rest;
        float f;
        // Searching from the end matters when the digits occur twice: "Level 2 2" must lose only
        // its last 2 and leave "Level 2".
        if (c.args.size() >= 2 && parseFloat(c.args.back(), f)) want = trim(want.substr(0, want.rfind(c.args.back())));
        const Scene& s = SceneManager::activeScene();
        // The name alone is not enough: a scene just loaded has a count of 0, and one with another
        // load pending is about to be replaced.
        if (s.name() == want && sceneFrames_ >= 1 && SceneManager::pendingLoad().empty()) return true;
        if (elapsed > seconds_) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", seconds_);
            fail("expected the scene \"" + want + "\" within " + buf + " s, found \"" + s.name() + "\"");
            return true;
        }
        return false;
    }
    // With a mouse this takes three frames: move, press, release. With touch it takes two, as
    // there is no hovering. The point is fixed in phase 0, so press and release share it even if
    // the widget moves in between.
    if (c.name == "click" || c.name == "tap") {
        if (phase_ == 0) {
            if (c.name == "click") {
                Scene& scene = SceneManager::activeScene();
                const auto target = WidgetProbe::clickPoint(scene, c.rest);
                if (!target.ok) {
                    fail(target.problem);
                    return true;
                }
                x1_ = target.point.x, y1_ = target.point.y;
            }
            // The pointer arrives first, as a hand would, so hover states see it.
            if (Input::touchDevice())
                pointerDown(Vec2(x1_, y1_)), phase_ = 2;
            else
                pointerMove(Vec2(x1_, y1_)), phase_ = 1;
            return false;
        }
        if (phase_ == 1) {
            pointerDown(Vec2(x1_, y1_));
            phase_ = 2;
            return false;
        }
        pointerUp(Vec2(x1_, y1_));
        return true;
    }
    // The pointer held across commands, so a screenshot can catch a drag half way.
    if (c.name == "press") return pointerDown(Vec2(x1_, y1_)), true;
    if (c.name == "move") return pointerMove(Vec2(x1_, y1_)), true;
    if (c.name == "release") return pointerUp(Vec2(x1_, y1_)), true;
    if (c.name == "drag") {
        if (phase_ == 0) {
            pointerDown(Vec2(x1_, y1_));
            phase_ = 1;
            // The duration runs from the press, so the clock is restarted here.
            startTime_ = Time::time();
            return false;
        }
        if (phase_ == 1) {
            // Dragging from x 100 to x 300 over 0.5 s, a frame at 0.25 s gives t = 0.5 and x =
            // 200. Capping t at 1 makes the last move hit the end point however late the frame is,
            // and a duration of 0 skips the division and jumps there at once.
            const float t = seconds_ <= 0 ? 1.0f : std::min(1.0f, static_cast<float>(elapsed / seconds_));
            pointerMove(Vec2(x1_ + (x2_ - x1_) * t, y1_ + (y2_ - y1_) * t));
            // The release waits for the following frame, so the game gets a frame with the pointer
            // held at the end point.
            if (t >= 1) phase_ = 2;
            return false;
        }
        pointerUp(Vec2(x2_, y2_));
        return true;
    }
    if (c.name == "key") {
        // The key stays down for one frame and comes up in the next. Shift goes down before it and
        // up after it, so it is held for the key's whole press.
        if (phase_ == 0) {
            if (keyShift_) InputFeed::key(Key::LeftShift, true);
            InputFeed::key(keyCode_, true);
            phase_ = 1;
            return false;
        }
        InputFeed::key(keyCode_, false);
        if (keyShift_) InputFeed::key(Key::LeftShift, false);
        return true;
    }
    if (c.name == "type") {
        InputFeed::text(c.rest);
        return true;
    }
    return true;
}

// Runs one-shot commands back to back within the same frame until one needs frames, the script
// ends or a check fails. True means that nothing is left to play.
bool ScriptDriver::startNext() {
    while (!finished_ && next_ < commands_.size()) {
        // The pointer stays valid because commands_ no longer changes once fromText has returned.
        current_ = &commands_[next_++];
        if (runInstant(*current_)) continue;
        beginTimed(*current_);
        return false;
    }
    if (!finished_) finish(0);
    return true;
}

void ScriptDriver::beforeFrame() {
    if (finished_) return;
    // Scripted frames outrun the network, and by how much depends on the
    // machine: a busy or instrumented one answers many frames later. Game time
    // waits for the transfers in flight instead, so a script sees each reply
    // after the same game time everywhere. The client's own time-outs end a
    // transfer that is never answered; the deadline is only a backstop.
    HttpClient& http = Http::client();
    if (http.activeTransfers() > 0) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(http.settings().totalTimeoutSeconds + 5);
        while (http.activeTransfers() > 0 && std::chrono::steady_clock::now() < until) {
            http.wait(10);
            http.pump();
        }
    }
    for (;;) {
        // There is no command before the first one, and phase_ is -1 after one is done; both call
        // for the next.
        if (!current_ || phase_ < 0) {
            if (startNext()) return;
        }
        if (finished_) return;
        const bool done = stepTimed();
        if (finished_) return;
        // The command goes on in the next frame, with phase_ and startTime_ keeping its place.
        if (!done) return;
        // Input commands consumed this frame; the next command starts on the next one.
        const bool fedInput = current_->name != "wait" && current_->name != "wait-scene";
        phase_ = -1;
        if (fedInput) return;
    }
}

void ScriptDriver::afterFrame() {
    const uint64_t sig = sceneSignature(SceneManager::activeScene());
    // The frame in which a new scene is first seen sets the count to 0 and the next one makes it
    // 1, the value wait-scene asks for.
    if (sig != lastScene_) {
        lastScene_ = sig;
        sceneFrames_ = 0;
    } else {
        ++sceneFrames_;
    }
}

// A script that had already finished keeps its own exit code.
int ScriptDriver::runOutOfFrames(long frames) {
    if (!finished_) fail("the run ended after " + std::to_string(frames) + " frames, before this command was done");
    return exitCode_;
}

int ScriptDriver::gameEnded() {
    if (finished_) return exitCode_;
    // The game closing during the last command (Quit is pressed on the press,
    // before the release) is a finished script; commands left over are not.
    if (next_ >= commands_.size()) {
        finish(0);
        return 0;
    }
    // Moves on to the first command that never started, so the failure names that line and not the
    // one during which the game closed.
    current_ = &commands_[next_];
    fail("expected the game to run this command, found it ended");
    return exitCode_;
}
