#include "platform/NullRenderer.h"

#include "platform/GUI.h"

void NullRenderer::render(Scene&) { ++frames_; }
void NullRenderer::afterGUI(Scene&) { GUI::endFrame(); }
