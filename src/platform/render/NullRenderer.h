// NullRenderer: the renderer of headless runs. Rendering components keep their
// state and interface widgets lay out, ray cast and route events as in a window;
// nothing is drawn. It ends each frame's overlay drawing like the real one.
// Asked to, it keeps each frame's interface draw list, so tests see where
// widgets, text and the caret land without a GPU.
#pragma once

#include "platform/core/Subsystem.h"
#include "platform/ui/UiDrawList.h"

class NullRenderer : public Subsystem {
public:
    void render(Scene& scene) override;
    void afterGUI(Scene& scene) override;
    unsigned long long framesRendered() const { return frames_; }

    // Off by default: headless play should not pay for text layout.
    void setKeepDrawList(bool on) { keep_ = on; }
    // The last frame's canvases, then its overlay.
    const UiDrawList& drawList() const { return list_; }

private:
    unsigned long long frames_ = 0;
    bool keep_ = false;
    UiDrawList list_;
};
