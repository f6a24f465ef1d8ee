#include "platform/render/NullRenderer.h"

#include "platform/ui/Overlay.h"

void NullRenderer::render(Scene&) { ++frames_; }
void NullRenderer::afterGUI(Scene&) { Overlay::endFrame(); }
