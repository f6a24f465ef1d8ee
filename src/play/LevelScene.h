// LevelScene: the level scenes. Each "Track NNN" is the level template (the
// marble, the camera with its CameraControl, the interface with every widget
// the controller finds by name, the path-preview marble, the teleport effects,
// "Center") plus the pieces built from the level's text plus the level's row of
// the per-level table. "Challenge" is the same template with the challenge
// flag; its pieces come from the downloaded text when its controller starts.
//
// Pieces are built by the level builder, which the game's start-up hands in
// with setPieceBuilder(); without one a scene holds the template only (and its
// controller goes back to the title for lack of a start piece).
#pragma once

#include "platform/core/MathTypes.h"

#include <functional>
#include <string>

class CameraControl;
class Scene;

// Values each level scene sets for its controller.
struct LevelTableRow {
    float cameraDistance = 9;         // distanceFromTarget
    float cameraHeight = 4.5f;        // heightAboveGround
    float cameraHeading = -1.5708f;   // radians: behind a track that runs along +z
    Vec3 gravityAttenuation{0};       // extra force on the marble every step
    float brakeVelocity = 2.5f;       // the marble is braked below these speeds
    float brakeAngularVelocity = 6;
};

namespace LevelScene {

// Row of level index 0..99 (-1, the challenge, and anything else: the defaults).
LevelTableRow row(int levelIndex);

// Builds a level's pieces into the scene from its description text; false
// (with a reason) when the text is refused, and then nothing is built.
using PieceBuilder = std::function<bool(Scene& scene, const std::string& text, std::string* error)>;
// The description text of level number 1..100 ("" when there is none).
using LevelText = std::function<std::string(int levelNumber)>;
void setPieceBuilder(PieceBuilder builder);
void setLevelText(LevelText source);
const PieceBuilder& pieceBuilder();

// The template alone: every fixed object of a level scene. Returns its controller.
CameraControl* buildTemplate(Scene& scene, const LevelTableRow& row, bool challenge);
// A fall volume under everything tagged "HideObject" or "Start" (after the pieces).
void addFallVolume(Scene& scene);
// "Track NNN" for level number 1..100: template, pieces, table row, fall volume.
void buildTrack(Scene& scene, int levelNumber);
// "Challenge": template with the challenge flag; pieces at its controller's start.
void buildChallenge(Scene& scene);

// Registers "Track 001".."Track 100" and "Challenge".
void registerScenes();

}  // namespace LevelScene
