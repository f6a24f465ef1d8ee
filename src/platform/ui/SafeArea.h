// SafeArea: keeps its element on the part of the screen free of notches and
// rounded corners (the whole screen on a desktop), every frame.
#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class SafeArea : public Component {
public:
    void start() override { apply(); }
    void update() override { apply(); }
    void apply();
    // The element's corners in its own units: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> localCorners();
};
