#include "platform/render/NullRenderer.h"

#include "platform/ui/GUI.h"

void NullRenderer::render(Scene&) { ++frames_; }
void NullRenderer::afterGUI(Scene&) { GUI::endFrame(); }
