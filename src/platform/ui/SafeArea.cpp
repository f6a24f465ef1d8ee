/*
 * Turns the screen's safe rectangle from pixels into anchors, so it fits as long as the parent's
 * rectangle covers the whole screen.
 */
#include "platform/ui/SafeArea.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/system/Screen.h"

void SafeArea::apply() {
    RectTransform* rt = getComponent<RectTransform>();
    if (!rt) rt = gameObject().addComponent<RectTransform>();
    const Screen::SafeRect s = Screen::safeArea();
    const Vec2 screen(Screen::width(), Screen::height());
    // On a 1000 x 2000 screen with a safe rectangle from y 100 to 1900, the vertical anchors
    // become 0.05 and 0.95.
    rt->setAnchors(Vec2(s.x, s.y) / screen, Vec2(s.x + s.width, s.y + s.height) / screen);
    rt->setPivot(Vec2(0.5f));
    rt->setSizeDelta(Vec2(0));
    if (rt->anchoredPosition() != Vec2(0)) rt->setAnchoredPosition(Vec2(0));
}

std::array<Vec3, 4> SafeArea::localCorners() {
    apply();
    return getComponent<RectTransform>()->getLocalCorners();
}
