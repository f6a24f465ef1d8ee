/*
 * Resolves a graphic's rectangle and canvas through its object's hierarchy, and reports changes to
 * its ray-cast flag to the scene.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

RectTransform& Graphic::rectTransform() {
    if (RectTransform* r = getComponent<RectTransform>()) return *r;
    return *gameObject().addComponent<RectTransform>();
}

const RectTransform* Graphic::rectTransformIfAny() const { return getComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    // Keeps overwriting the match while climbing, so the outermost canvas wins over nested ones.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) found = c;
    return found;
}

void Graphic::setRaycastTarget(bool on) {
    if (raycastTarget_ == on) return;
    raycastTarget_ = on;
    // EventSystem reuses its last hit test until the structure changes.
    gameObject().scene().structureChanged();
}
