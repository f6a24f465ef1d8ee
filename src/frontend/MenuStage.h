// MenuStage: the 3D backdrop of the menu scenes: space, a light, a small
// floating platform with the player's marble on it, and the camera that
// circles it (the scene's controller goes on that camera).
#pragma once

#include "platform/render/Backdrop.h"

class Camera;
class GameObject;
class MarbleDisplay;
class Scene;

struct MenuStage {
    GameObject* camera = nullptr;  // tagged "MainCamera"
    GameObject* target = nullptr;  // what the camera circles
    MarbleDisplay* marble = nullptr;
};

// The menus' key light: `ambient` everywhere and a sun from the upper left
// (warm unless `color` says otherwise). Returns the sun.
GameObject* addMenuSun(Scene& scene, Color ambient, float intensity = 1.0f,
                       Color color = Color(1.0f, 0.95f, 0.85f, 1));

// With a camera that stays at `heading` (radians, no orbit), `sideOffset` moves
// the platform to the screen's right (world units, negative: left), so a panel
// can keep the other side.
MenuStage buildMenuStage(Scene& scene, const Backdrop::Look& look = {}, float sideOffset = 0,
                         float heading = 0);
