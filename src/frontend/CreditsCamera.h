// CreditsCamera: the "Credits" scene. The credits rise one unit per timeStep
// (at most one per physics step) through the screen height + 4200 units; then,
// or at a click, a touch or Escape, the game returns to "Settings".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ObjectRef.h"

class Scene;

class CreditsCamera : public Component {
public:
    ObjectRef<GameObject> credits;
    float startPosY = 0, endPosY = 0;
    float timeStep = 0;  // seconds per unit
    float currentPosY = 0;
    float startTime = 0, endTime = 0;

    void start() override;
    void fixedUpdate() override;
    void update() override;

protected:
};

void buildCreditsScene(Scene& scene);
