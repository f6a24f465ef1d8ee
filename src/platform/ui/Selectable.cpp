/*
 * Keeps enabled elements in a shared live list and works out from it where the focus can move.
 * engineEnable and engineDisable maintain the list; the four direction methods take either the
 * explicit neighbour or the best-scored element on screen. The selection itself is held by the
 * current EventSystem, so without one select does nothing and isSelected is false.
 */
#include "platform/ui/Selectable.h"

#include <limits>

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

Selectable::~Selectable() { ActiveComponents<Selectable>::remove(this); }

void Selectable::engineEnable() { ActiveComponents<Selectable>::add(this); }

void Selectable::engineDisable() {
    // Asked before leaving the live list: once off it, it is no longer the selection.
    EventSystem* es = EventSystem::current();
    const bool held = es && es->currentSelected() == this;
    ActiveComponents<Selectable>::remove(this);
    if (held) {
        es->dropSelection();
        onSelectionDropped();
    }
}

// Searches for the pointer by value before reading through it, so one that has left the list gives
// false without being dereferenced.
bool Selectable::isLive(const Selectable* s) {
    const auto& all = ActiveComponents<Selectable>::all();
    return s && std::find(all.begin(), all.end(), s) != all.end() && !s->gameObject().isDestroyed();
}

std::vector<Selectable*> Selectable::allIn(const Scene& scene) {
    std::vector<Selectable*> out;
    for (Selectable* s : ActiveComponents<Selectable>::inScene(scene))
        if (s->interactable_ && !s->gameObject().isDestroyed()) out.push_back(s);
    return out;
}

// Also switches the mode, so a null neighbour means no move that way: there is no fallback to the
// search on screen.
void Selectable::setExplicitNeighbours(Selectable* up, Selectable* down, Selectable* left,
                                       Selectable* right) {
    explicit_[0] = up, explicit_[1] = down, explicit_[2] = left, explicit_[3] = right;
    navigation_ = Navigation::Explicit;
}

// The neighbour's own navigation mode is not looked at, so an element set to None can still be
// reached explicitly.
Selectable* Selectable::explicitFor(int dir) const {
    Selectable* s = explicit_[dir].get();
    return isLive(s) && s->interactable_ ? s : nullptr;
}

Selectable* Selectable::findSelectableOnUp() const {
    return navigation_ == Navigation::Explicit ? explicitFor(0) : findSelectable(Vec2(0, 1));
}
Selectable* Selectable::findSelectableOnDown() const {
    return navigation_ == Navigation::Explicit ? explicitFor(1) : findSelectable(Vec2(0, -1));
}
Selectable* Selectable::findSelectableOnLeft() const {
    return navigation_ == Navigation::Explicit ? explicitFor(2) : findSelectable(Vec2(-1, 0));
}
Selectable* Selectable::findSelectableOnRight() const {
    return navigation_ == Navigation::Explicit ? explicitFor(3) : findSelectable(Vec2(1, 0));
}

namespace {
Rect screenRectOf(const Selectable& s) {
    if (const RectTransform* rt = s.getComponent<RectTransform>()) return rt->screenRect();
    const Vec3 p = s.gameObject().position();
    return Rect(p.x, p.y, 0, 0);
}
}  // namespace

Selectable* Selectable::findSelectable(Vec2 dir) const {
    if (navigation_ == Navigation::None) return nullptr;
    // The direction must not be zero, as normalizing divides by its length.
    dir = glm::normalize(dir);
    const Rect me = screenRectOf(*this);
    // Start from the edge of this element facing the direction.
    const Vec2 from = me.center() + dir * (me.size() * 0.5f);
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (Selectable* s : allIn(scene())) {
        if (s == this || s->navigation_ == Navigation::None) continue;
        const Vec2 to = screenRectOf(*s).center() - from;
        const float along = glm::dot(dir, to);
        if (along <= 0) continue;
        // Favours near and well aligned elements: straight ahead at 100 pixels scores 100 / 10000
        // = 0.01, while one at (100, 100) scores 100 / 20000 = 0.005. The floor avoids dividing by
        // almost nothing, and a tie keeps the earlier element.
        const float score = along / std::max(glm::dot(to, to), 1e-4f);
        if (score > bestScore) bestScore = score, best = s;
    }
    return best;
}

bool Selectable::isSelected() const {
    EventSystem* es = EventSystem::current();
    return es && es->currentSelected() == this;
}

void Selectable::select() {
    if (EventSystem* es = EventSystem::current()) es->setSelected(this);
}
