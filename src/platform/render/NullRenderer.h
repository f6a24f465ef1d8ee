// NullRenderer: the renderer of headless runs. Rendering components keep their
// state and interface widgets lay out, ray cast and route events as in a window;
// nothing is drawn. It ends each frame's overlay drawing like the real one.
#pragma once

#include "platform/core/Subsystem.h"

class NullRenderer : public Subsystem {
public:
    void render(Scene& scene) override;
    void afterGUI(Scene& scene) override;
    unsigned long long framesRendered() const { return frames_; }

private:
    unsigned long long frames_ = 0;
};
