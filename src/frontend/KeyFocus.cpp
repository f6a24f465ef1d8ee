/*
 * Moves the event system's selection through an ordered list of items. On update the fresh key
 * presses are taken through KeyHabits and become steps along the list or moves across its cells.
 * Both find their starting point by looking the current selection up in the list; no focus index
 * is stored here, so a click in between is followed without extra work. An item that is gone, not
 * live or not interactable cannot be landed on.
 */
#include "frontend/KeyFocus.h"

#include <cstdlib>

#include "frontend/GUIButton.h"
#include "frontend/KeyHabits.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"

void KeyFocus::add(Selectable* item) {
    Item it;
    it.item = item;
    items_.push_back(it);
}

ButtonFocus* KeyFocus::add(GUIButton* button) {
    ButtonFocus* f = ButtonFocus::add(button);
    add(static_cast<Selectable*>(f));
    return f;
}

ButtonFocus* KeyFocus::add(GUIButton* button, int row, int col) {
    ButtonFocus* f = add(button);
    // The call above has just appended this button's entry, so back() is the one that gets the
    // cell.
    items_.back().onGrid = true;
    items_.back().row = row;
    items_.back().col = col;
    return f;
}

void KeyFocus::start() {
    // This steps the focus; the event system's own Tab would step it twice.
    if (EventSystem* es = EventSystem::current()) es->setTabNavigation(false);
}

bool KeyFocus::usable(const Item& item) {
    Selectable* s = item.item.get();
    return s && Selectable::isLive(s) && s->interactable();
}

int KeyFocus::indexOfFocus() const {
    EventSystem* es = EventSystem::current();
    Selectable* at = es ? es->currentSelected() : nullptr;
    if (!at) return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].item.get() == at) return static_cast<int>(i);
    return -1;
}

Selectable* KeyFocus::focused() const {
    const int i = indexOfFocus();
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].item.get();
}

bool KeyFocus::step(bool backwards) {
    EventSystem* es = EventSystem::current();
    if (!es || items_.empty()) return false;
    const int n = static_cast<int>(items_.size());
    const int dir = backwards ? -1 : 1;
    const int at = indexOfFocus();
    // With nothing focused the start lies one place outside the list: with n = 4, forwards goes
    // from -1 to 0 and backwards from 4 to 3.
    int i = at < 0 ? (backwards ? n : -1) : at;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + dir + n) % n;
        if (usable(items_[static_cast<size_t>(i)])) {
            es->setSelected(items_[static_cast<size_t>(i)].item.get());
            return true;
        }
    }
    return false;
}

void KeyFocus::arrow(int dx, int dy) {
    const int at = indexOfFocus();
    if (!arrowsMove || at < 0 || !items_[static_cast<size_t>(at)].onGrid) {
        if (onEdge) onEdge(dx, dy);
        return;
    }
    const Item& from = items_[static_cast<size_t>(at)];
    // The nearest usable item that way.
    int best = -1, bestAhead = 0, bestSide = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (static_cast<int>(i) == at || !it.onGrid || !usable(it)) continue;
        const int dc = it.col - from.col, dr = from.row - it.row;  // rows grow downwards
        // Positive only for cells on the arrow's side. From row 2, Up (dy = 1) to row 0 gives dr =
        // 2 and ahead = 2; Down gives -2.
        const int ahead = dx != 0 ? dc * dx : dr * dy;
        const int side = std::abs(dx != 0 ? dr : dc);
        // Left and right stay in the row: past its end is the grid's edge.
        if (ahead <= 0 || (dx != 0 && dr != 0)) continue;
        // Sideways offset counts before distance: for Down, a cell three rows below in the same
        // column beats one a row below and a column over. On a full tie the item added first
        // stays.
        if (best < 0 || side < bestSide || (side == bestSide && ahead < bestAhead))
            best = static_cast<int>(i), bestAhead = ahead, bestSide = side;
    }
    if (best < 0) {
        if (onEdge) onEdge(dx, dy);
        return;
    }
    if (EventSystem* es = EventSystem::current())
        es->setSelected(items_[static_cast<size_t>(best)].item.get());
}

void KeyFocus::update() {
    if (blocked && blocked()) return;
    if (KeyHabits::take(Key::Tab)) {
        step(Input::shiftHeld());
        return;
    }
    if (upDown) {
        if (KeyHabits::take(Key::Down))
            step(false);
        else if (KeyHabits::take(Key::Up))
            step(true);
        return;
    }
    if (KeyHabits::take(Key::Left)) arrow(-1, 0);
    if (KeyHabits::take(Key::Right)) arrow(1, 0);
    if (KeyHabits::take(Key::Up)) arrow(0, 1);
    if (KeyHabits::take(Key::Down)) arrow(0, -1);
}

void KeyFocus::onDisable() {
    // A screen leaving takes everything with it; nothing to hand back then.
    if (gameObject().isDestroyed()) return;
    EventSystem* es = EventSystem::current();
    // A selection that is not in this list belongs to someone else and is kept.
    if (es && focused()) es->setSelected(nullptr);
}
