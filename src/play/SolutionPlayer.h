// SolutionPlayer: plays a recorded solution of a level headless, through the
// real pointer input: for every throw it presses on the resting marble, drags
// away from it and releases, then lets the real physics run until the marble
// rests again, falls, or finishes the level. Headless, the occlusion fading
// (a look only) is switched off for the replay.
//
// Solution text (a file next to the level, or any text):
//
//   # Track 001: straight down the middle
//   120 0
//   64.5 270
//
// One throw per line: the power, then the angle, separated by spaces or a tab.
//   power  the drag beyond the 40-pixel dead zone, 1 to 220 (speedValue): 220
//          is a full drag, and the launch speed follows the power curve of it;
//   angle  the world direction the marble is thrown in, in degrees: 0 along +z,
//          90 along +x, 270 along -x (the camera's heading plays no part).
// Numbers use "." as decimal point. Empty lines and lines starting with "#"
// are skipped; anything after the two numbers on a line is a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Scene;

struct SolutionThrow {
    float power = 0;  // 1..220
    float angle = 0;  // degrees, 0 = +z, 90 = +x
};

struct ReplayResult {
    bool finished = false;  // the end trigger's completion began
    int moves = 0;          // throws counted by the level when it ended (or so far)
    double seconds = 0;     // the level's timer then
    int steps = 0;          // physics steps played
    std::string why;        // when not finished: what went wrong
};

namespace SolutionPlayer {

// The throws of a solution text; nullopt and "line N: reason" in *error when malformed.
std::optional<std::vector<SolutionThrow>> parse(const std::string& text, std::string* error);
std::string write(const std::vector<SolutionThrow>& throws);

struct Options {
    bool touch = false;              // tap the marble's touch target instead of clicking the marble
    int maxStepsPerThrow = 50 * 90;  // a throw that has not settled after this is a failure
    int maxStepsToStart = 50 * 20;   // from the scene's start to the first throw
    bool playToLeave = false;        // after finishing, keep playing until the scene is left
    // Called each time the marble rests ready for throw k (0 before the first),
    // also after the last one; past the list's end the throw it returns is made
    // next, and none ends the play. The solver searches from rests this way.
    std::function<std::optional<SolutionThrow>(size_t k)> atRest;
};

// Plays in the active scene, which must be a level scene that has just loaded.
ReplayResult play(const std::vector<SolutionThrow>& throws, const Options& options);
ReplayResult play(const std::vector<SolutionThrow>& throws);

// Fills the run-wide state a level needs when no title has run (language texts
// from the assets, catalogues, medal table, fresh progress); does nothing when
// the boot scene already ran.
void prepareRun();

// Loads the scene "Track NNN" (registered by LevelScene) and plays the throws.
ReplayResult replayLevel(int levelNumber, const std::vector<SolutionThrow>& throws, const Options& options);
// The same on a level text of one's own (an author's file): the scene
// "Track NNN" of level number 1..100 is built from `levelText` instead of the
// stored one, so the level's table row and medal limits apply. Needs a running
// engine; registers the piece templates and the level scenes when missing.
ReplayResult replayText(int levelNumber, const std::string& levelText,
                        const std::vector<SolutionThrow>& throws, const Options& options);

// A hash of the world transform of every object of the scene, for determinism checks.
uint64_t transformHash(const Scene& scene);

// The pointer drag (pixels) that throws at `angleDegrees` with `power` when
// the camera heading is `headingRadians`: what a player's hand does.
struct Drag {
    float dx = 0, dy = 0;
};
Drag dragFor(float power, float angleDegrees, float headingRadians);

}  // namespace SolutionPlayer
