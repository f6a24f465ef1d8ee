// SceneFlow: what every menu controller shares: the start guard that sends the
// player back to the boot scene, the orbiting backdrop camera, loadScene, the
// "account needed" rule and the level Play opens.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class Camera;

namespace SceneFlow {

// The boot scene has run (the language tables are there).
bool bootHasRun();
// Loads `guardScene` and returns false when `ready` is false; true otherwise.
bool guard(bool ready, std::string_view guardScene);
// "Track 001".."Track 100".
std::string levelSceneName(int levelNumber);
// The first level whose status is not "1", or "Track 001" when all are done.
std::string firstUnfinishedLevelScene(std::string_view levelStatus);
// `target` when signed in, else "AccountCreation".
std::string accountNeeded(std::string_view target);

}  // namespace SceneFlow

// MenuCamera: the base of the menu scenes' controllers, on the scene's camera.
// Every physics step it glides towards `target` and circles it (the heading
// advances in radians and wraps at 360, as the scenes are tuned).
class MenuCamera : public Component {
public:
    ObjectRef<GameObject> target;
    Vec3 currentPosition{0};
    bool orbiting = true, oscillating = true;
    float headingAngle = 0;  // radians
    float orbitingAngleDelta = 0.002f;
    float oscillationTime = 0, oscillationAmplitude = 0.6f, oscillationTimeDelta = 0.01f;
    float camMotionSpeed = 20;
    float distanceFromTarget = 9, heightAboveGround = 2.5f;
    float deltaY = 0;

    // Loads the named scene at the end of the frame.
    void loadScene(std::string_view sceneName);

protected:
    // The shared part of a controller's start: the guard, then the graphics
    // settings on the camera. False when the guard sent the player away.
    bool startMenu(bool ready, std::string_view guardScene);
    // One step of the orbiting backdrop camera.
    void orbitStep();
    // Escape, taken once (a dialog over the screen takes it first).
    static bool backPressed();
    // Enter, taken once, unless a button the keys reached holds the focus (it
    // presses itself).
    static bool enterPressed();
};
