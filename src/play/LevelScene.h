// LevelScene: the level scenes. Each "Track NNN" is the level template (the
// marble, the camera with its CameraControl, the interface with every widget
// the controller finds by name, the path-preview marble, the teleport effects,
// "Center") plus the pieces built from the level's text plus the level's row of
// the per-level table. "Challenge" is the same template with the challenge
// flag; its pieces come from the downloaded text when its controller starts.
//
// Pieces come from the level's text in TavoLevels (filled by the boot scene);
// a level without a text, or with a malformed one, holds the template only,
// and its controller goes back to the title for lack of a start piece.
#pragma once

#include <functional>
#include <string>

#include "platform/core/MathTypes.h"

class CameraControl;
class Scene;

// Values each level scene sets for its controller.
struct LevelTableRow {
    float cameraDistance = 9;        // distanceFromTarget
    float cameraHeight = 4.5f;       // heightAboveGround
    float cameraHeading = -1.5708f;  // radians: behind a track that runs along +z
    Vec3 gravityAttenuation{0};      // extra force on the marble every step
    float brakeVelocity = 2.5f;      // the marble is braked below these speeds
    float brakeAngularVelocity = 6;
};

namespace LevelScene {

// Row of level index 0..99 (-1, the challenge, and anything else: the defaults).
LevelTableRow row(int levelIndex);

// Builds a level text's pieces into the scene, and the scene's own artifact at
// the text's artifact line; false, with the faults logged, when the text is
// refused (then nothing is built).
bool buildPieces(Scene& scene, const std::string& text, const std::string& what);

// The template alone: every fixed object of a level scene. Returns its controller.
CameraControl* buildTemplate(Scene& scene, const LevelTableRow& row, bool challenge);
// A fall volume under everything tagged "HideObject" or "Start" (after the pieces).
void addFallVolume(Scene& scene);
// "Track NNN" for level number 1..100: template, pieces, table row, fall volume.
void buildTrack(Scene& scene, int levelNumber);
// "Challenge": template with the challenge flag; pieces at its controller's start.
void buildChallenge(Scene& scene);

// Registers "Track 001".."Track 100" and "Challenge", and joins the start,
// end, shard and artifact behaviours to their piece templates.
void registerScenes();

}  // namespace LevelScene
