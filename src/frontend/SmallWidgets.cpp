#include "frontend/SmallWidgets.h"

#include <cmath>

#include "frontend/GUIButton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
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

void ZoomingGUIButton::fixedUpdate() {
    const float zoom = defaultZoom + maxZoom * std::sin(alpha);
    currentZoom = zoom;
    alpha += zoomSpeed;
    if (alpha > 6.28f) alpha = 0;
    vScale = Vec3(zoom);
    gameObject().setLocalScale(vScale);
}

bool KeyMenu::usable(int i) const {
    if (i < 0 || i >= static_cast<int>(buttons.size())) return false;
    const GUIButton* b = buttons[i].get();
    return b && b->active && b->gameObject().activeInHierarchy();
}

void KeyMenu::moveTo(int i) {
    if (usable(current)) buttons[current]->MyMouseExit();
    current = i;
    if (usable(current)) buttons[current]->MyMouseEnter();
}

void KeyMenu::update() {
    if (blocked && blocked()) return;
    const bool shift = Input::shiftHeld();
    int step = 0;
    if (Input::getKeyDown(Key::Down) || (Input::getKeyDown(Key::Tab) && !shift)) step = 1;
    if (Input::getKeyDown(Key::Up) || (Input::getKeyDown(Key::Tab) && shift)) step = -1;
    if (step == 0 || buttons.empty()) return;
    const int n = static_cast<int>(buttons.size());
    int i = current < 0 ? (step > 0 ? -1 : n) : current;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (usable(i)) {
            moveTo(i);
            return;
        }
    }
}

bool KeyMenu::pressCurrent() {
    if (!usable(current)) return false;
    GUIButton* b = buttons[current].get();
    b->MyMouseDown();
    if (usable(current)) b->MyMouseUp();
    return true;
}
