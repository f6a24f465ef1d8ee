/*
 * Counts frames and, on request, rebuilds the draw list in render() and adds the overlay in
 * afterGUI().
 */
#include "platform/render/NullRenderer.h"

#include "platform/system/Screen.h"
#include "platform/ui/Overlay.h"

void NullRenderer::render(Scene& scene) {
    ++frames_;
    if (!keep_) return;
    list_.clear();
    UiDraw::canvases(scene, list_);
}

void NullRenderer::afterGUI(Scene&) {
    if (keep_) UiDraw::overlay(list_, Vec2(Screen::width(), Screen::height()));
    Overlay::endFrame();
}
