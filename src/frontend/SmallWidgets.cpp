#include "frontend/SmallWidgets.h"

#include <cmath>

#include "frontend/GUIButton.h"
#include "frontend/KeyHabits.h"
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

void TabOrder::start() {
    if (EventSystem* es = EventSystem::current()) es->setTabNavigation(false);
}

bool TabOrder::step(bool backwards) {
    EventSystem* es = EventSystem::current();
    if (!es || order.empty()) return false;
    const int n = static_cast<int>(order.size());
    const auto usable = [&](int i) {
        Selectable* s = order[i].get();
        return s && Selectable::isLive(s) && s->interactable();
    };
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (order[i].get() == es->currentSelected()) at = i;
    const int dir = backwards ? -1 : 1;
    int i = at < 0 ? (backwards ? n : -1) : at;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + dir + n) % n;
        if (usable(i)) {
            es->setSelected(order[i].get());
            return true;
        }
    }
    return false;
}

void TabOrder::update() {
    if (blocked && blocked()) return;
    const bool shift = Input::shiftHeld();
    if (KeyHabits::take(Key::Tab))
        step(shift);
    else if (arrows && KeyHabits::take(Key::Down))
        step(false);
    else if (arrows && KeyHabits::take(Key::Up))
        step(true);
}
