/*
 * Holds the start guard, the scene choices and the orbiting camera that menu controllers build on.
 * A controller calls startMenu() first and goes on only if it returns true; orbitStep() then moves
 * the camera by one fixed increment per call, so its speed depends on how often it is called.
 */
#include "frontend/SceneFlow.h"

#include <cmath>

#include "frontend/GUIButton.h"
#include "frontend/KeyHabits.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "progress/GameGlobals.h"
#include "progress/GameSettings.h"
#include "progress/TavoLocalize.h"

namespace SceneFlow {

bool bootHasRun() { return TavoLocalize::initialized; }

// A false result means another scene has been requested, so the caller should return without
// touching the missing game state.
bool guard(bool ready, std::string_view guardScene) {
    if (ready) return true;
    Log::info("Start guard: the game state is missing, opening " + std::string(guardScene));
    SceneManager::loadScene(guardScene);
    return false;
}

std::string levelSceneName(int n) { return GameGlobals::levelSceneName(n); }

// Levels beyond the end of the string count as unfinished: "110" and "11" both give level 3.
std::string firstUnfinishedLevelScene(std::string_view levelStatus) {
    for (int i = 0; i < GameGlobals::kLevelCount; ++i)
        if (i >= static_cast<int>(levelStatus.size()) || levelStatus[i] != '1') return levelSceneName(i + 1);
    return levelSceneName(1);
}

std::string accountNeeded(std::string_view target) {
    return GameGlobals::loggedIn ? std::string(target) : std::string("AccountCreation");
}

}  // namespace SceneFlow

void MenuCamera::loadScene(std::string_view sceneName) { SceneManager::loadScene(sceneName); }

bool MenuCamera::startMenu(bool ready, std::string_view guardScene) {
    if (!SceneFlow::guard(ready, guardScene)) return false;
    GameSettings::adjustSettings(getComponent<Camera>());
    oscillationTime = 0;
    return true;
}

void MenuCamera::orbitStep() {
    if (oscillating) {
        // The bob is a sine of amplitude oscillationAmplitude; the phase restarts after about one
        // full turn, 6.28.
        deltaY = std::sin(oscillationTime) * oscillationAmplitude;
        oscillationTime += oscillationTimeDelta;
        if (oscillationTime > 6.28f) oscillationTime = 0;
    } else {
        deltaY = 0;
    }
    const Vec3 to = target ? target->position() : Vec3(0);
    // Closes 1/camMotionSpeed of the remaining gap per step: with 20, a gap of 10 shrinks to 9.5,
    // then 9.025. The divisor must not be 0.
    currentPosition += (to - currentPosition) / camMotionSpeed;
    gameObject().setPosition(currentPosition + Vec3(std::cos(headingAngle) * distanceFromTarget,
                                                    heightAboveGround + deltaY,
                                                    std::sin(headingAngle) * distanceFromTarget));
    gameObject().lookAt(to);
    if (orbiting) {
        headingAngle += orbitingAngleDelta;
        if (headingAngle >= 360) headingAngle = 0;
    }
}

bool MenuCamera::backPressed() { return KeyHabits::take(Key::Escape); }
bool MenuCamera::enterPressed() {
    // A button the keys reached presses itself on Enter.
    return !ButtonFocus::keyFocused() && KeyHabits::take(Key::Return);
}
