/*
 * Small independent components: Tab stepping through the event system, an image switch, a
 * background chosen by device, and a button that pulses with a sine.
 */
#include "frontend/SmallWidgets.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"

void TabNavigation::start() {
    // This component steps the focus; the event system's own Tab would step twice.
    if (EventSystem* es = EventSystem::current()) es->setTabNavigation(false);
}

void TabNavigation::update() {
    if (!Input::getKeyDown(Key::Tab)) return;
    EventSystem* es = EventSystem::current();
    // Without an event system there is no focus to move.
    if (!es) return;
    es->moveFocus(Input::shiftHeld(), findFirstSelectable);
}

void ExitButton::Show() {
    if (mButton) mButton->setEnabled(true);
}

void ExitButton::Hide() {
    if (mButton) mButton->setEnabled(false);
}

void Panel::start() {
    if (panelImage) panelImage->setTexture(Input::touchDevice() ? mobileGUI : desktopGUI);
}

void ZoomingGUIButton::start() {
    currentZoom = 1;
    vScale = Vec3(0);
}

// The scale is set outright from the phase, not multiplied onto the last one, so rounding cannot
// build up; alpha restarts after about one full sine turn.
void ZoomingGUIButton::fixedUpdate() {
    const float zoom = defaultZoom + maxZoom * std::sin(alpha);
    currentZoom = zoom;
    alpha += zoomSpeed;
    if (alpha > 6.28f) alpha = 0;
    vScale = Vec3(zoom);
    gameObject().setLocalScale(vScale);
}
