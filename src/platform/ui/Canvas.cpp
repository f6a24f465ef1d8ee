/*
 * Works out how large a canvas unit is on screen and in which order canvases and their graphics
 * are drawn. Enabled canvases register in ActiveComponents, from which inDrawOrder picks a scene's
 * roots; graphicsInOrder then walks one root's tree. Nothing is cached here, so each call sees the
 * current screen size and hierarchy.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/system/Screen.h"
#include "platform/ui/Graphic.h"

Canvas::~Canvas() { ActiveComponents<Canvas>::remove(this); }
void Canvas::engineEnable() { ActiveComponents<Canvas>::add(this); }
void Canvas::engineDisable() { ActiveComponents<Canvas>::remove(this); }

void Canvas::changed() { gameObject().scene().structureChanged(); }

float Canvas::scaleFactor() const {
    if (mode_ == ScaleMode::ConstantPixelSize || reference_.x <= 0 || reference_.y <= 0) return 1;
    const float lw = std::log2(Screen::width() / reference_.x);
    const float lh = std::log2(Screen::height() / reference_.y);
    const float m = std::clamp(match_, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving alike. For a 2560 x 720 screen and a 1280 x
    // 720 reference, lw is 1 and lh is 0; a match of 0.5 gives 2 to the power 0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const { return Vec2(Screen::width(), Screen::height()) / scaleFactor(); }

namespace {
// A parent's graphics come before its children's, so children draw on top. The walk does not stop
// at a nested canvas.
void collect(const GameObject& o, std::vector<Graphic*>& out) {
    for (Graphic* g : o.getComponents<Graphic>())
        if (g->enabled()) out.push_back(g);
    for (GameObject* c : o.children())
        if (c->activeSelf() && !c->isDestroyed()) collect(*c, out);
}
}  // namespace

std::vector<Graphic*> Canvas::graphicsInOrder() const {
    std::vector<Graphic*> out;
    if (gameObject().activeInHierarchy()) collect(gameObject(), out);
    return out;
}

std::vector<Canvas*> Canvas::inDrawOrder(const Scene& scene) {
    std::vector<Canvas*> roots;
    for (Canvas* c : ActiveComponents<Canvas>::all()) {
        if (&c->scene() != &scene || c->gameObject().isDestroyed()) continue;
        bool nested = false;
        for (const GameObject* p = c->gameObject().parent(); p && !nested; p = p->parent())
            nested = p->getComponent<Canvas>() != nullptr;
        // A nested canvas's graphics are already collected by its root, so listing it too would
        // draw them twice.
        if (!nested) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return roots;
}
