/*
 * Keeps a register of enabled raycasters, from which allIn() picks those of one scene, and tests a
 * screen point against the graphics of the canvas on the same object. Hit tests use each graphic's
 * current layout.
 */
#include "platform/ui/GraphicRaycaster.h"

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

const std::string& RaycastResult::name() const {
    static const std::string none;
    return gameObject ? gameObject->name() : none;
}

GraphicRaycaster::~GraphicRaycaster() { ActiveComponents<GraphicRaycaster>::remove(this); }
void GraphicRaycaster::engineEnable() { ActiveComponents<GraphicRaycaster>::add(this); }
void GraphicRaycaster::engineDisable() { ActiveComponents<GraphicRaycaster>::remove(this); }

std::vector<GraphicRaycaster*> GraphicRaycaster::allIn(const Scene& scene) {
    return ActiveComponents<GraphicRaycaster>::inScene(scene);
}

Canvas* GraphicRaycaster::canvas() const { return getComponent<Canvas>(); }

std::vector<RaycastResult> GraphicRaycaster::raycast(Vec2 point) const {
    std::vector<RaycastResult> out;
    const Canvas* c = canvas();
    if (!c || !isActiveAndEnabled()) return out;
    const std::vector<Graphic*> order = c->graphicsInOrder();
    // The canvas lists graphics in drawing order, so walking backwards puts the nearest hit first.
    for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
        Graphic* g = order[i];
        if (!g->raycastTarget()) continue;
        const RectTransform* rt = g->rectTransformIfAny();
        if (!rt || !rt->containsScreenPoint(point)) continue;
        // The depth is the index in the full drawing order, so skipped graphics leave gaps: hits
        // may carry depths 7 and 3.
        out.push_back({&g->gameObject(), g, point, c->sortingOrder(), i});
    }
    return out;
}
