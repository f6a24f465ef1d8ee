/*
 * Finds the object under the pointer each frame, sends pointer events to it and its parents, and
 * keeps track of which Selectable has the focus. update runs processPointer first: topAt gives the
 * front object, chainFrom its parents, and comparing that chain with the last one yields exits and
 * enters. Presses and releases follow, with the pressed object remembered between them. Objects
 * kept across frames are held as ObjectRef and fetched again before use, while topAt keeps its own
 * list of hit targets until the scene's structure, the screen or the point changes.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/system/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

EventSystem::~EventSystem() { ActiveComponents<EventSystem>::remove(this); }
void EventSystem::engineEnable() { ActiveComponents<EventSystem>::add(this); }
// Forgets hover and press without sending exit or up events. Once enabled again, the objects under
// the pointer get a fresh enter.
void EventSystem::engineDisable() {
    ActiveComponents<EventSystem>::remove(this);
    hovered_.clear();
    hoveredTop_.reset();
    pressed_.reset();
    last_.valid = false;
}

// Prefers an event system in the active scene, then falls back to the last one registered; null
// when there is none.
EventSystem* EventSystem::current() {
    const auto& all = ActiveComponents<EventSystem>::all();
    const Scene& active = SceneManager::activeScene();
    for (EventSystem* e : all)
        if (&e->scene() == &active) return e;
    return all.empty() ? nullptr : all.back();
}

Selectable* EventSystem::currentSelected() const {
    Selectable* s = selected_.get();
    // The stored selection is not cleared when its object stops being live, only reported as null.
    return Selectable::isLive(s) ? s : nullptr;
}

GameObject* EventSystem::currentSelectedGameObject() const {
    Selectable* s = currentSelected();
    return s ? &s->gameObject() : nullptr;
}

void EventSystem::setSelected(Selectable* s) {
    Selectable* old = currentSelected();
    // Asking for something not live clears the selection instead.
    if (s && !Selectable::isLive(s)) s = nullptr;
    if (old == s) return;
    // Stored before the callbacks, so a handler that asks for the current selection already sees
    // the new one.
    selected_ = s;
    if (old) old->onDeselect();
    if (s) s->onSelect();
}

void EventSystem::setSelectedGameObject(GameObject* o) {
    setSelected(o ? o->getComponent<Selectable>() : nullptr);
}

std::vector<RaycastResult> EventSystem::raycastAll(Vec2 point) const {
    // Sorted by falling sortingOrder, so the results of the front canvas come first. The sort is
    // stable, which keeps canvases of equal order in the order allIn gave them.
    std::vector<GraphicRaycaster*> casters = GraphicRaycaster::allIn(scene());
    std::stable_sort(casters.begin(), casters.end(), [](GraphicRaycaster* a, GraphicRaycaster* b) {
        const int sa = a->canvas() ? a->canvas()->sortingOrder() : 0;
        const int sb = b->canvas() ? b->canvas()->sortingOrder() : 0;
        return sa > sb;  // canvases drawn last are in front
    });
    std::vector<RaycastResult> out;
    for (GraphicRaycaster* r : casters) {
        if (r->gameObject().isDestroyed()) continue;
        auto hits = r->raycast(point);
        out.insert(out.end(), hits.begin(), hits.end());
    }
    return out;
}

// Answers the same question as the first entry of raycastAll, but keeps its candidates. A full
// rebuild happens when the point, the screen size or the scene's structure version differs from
// the last call; otherwise only targets whose transform version changed are tested again. With a
// resting pointer and one moving button among fifty, one test is repeated.
GameObject* EventSystem::topAt(Vec2 point) {
    const Scene& s = scene();
    const Vec2 screen(float(Screen::width()), float(Screen::height()));
    if (!last_.valid || last_.point != point || last_.screen != screen ||
        last_.structure != s.structureVersion()) {
        // The same order as raycastAll: canvases drawn last first, then each
        // canvas's graphics from the top of its drawing order down.
        last_.valid = true;
        last_.point = point;
        last_.screen = screen;
        last_.structure = s.structureVersion();
        last_.targets.clear();
        std::vector<GraphicRaycaster*> casters = GraphicRaycaster::allIn(s);
        std::stable_sort(casters.begin(), casters.end(), [](GraphicRaycaster* a, GraphicRaycaster* b) {
            const int sa = a->canvas() ? a->canvas()->sortingOrder() : 0;
            const int sb = b->canvas() ? b->canvas()->sortingOrder() : 0;
            return sa > sb;
        });
        for (GraphicRaycaster* r : casters) {
            const Canvas* c = r->canvas();
            if (r->gameObject().isDestroyed() || !c || !r->isActiveAndEnabled()) continue;
            const std::vector<Graphic*> order = c->graphicsInOrder();
            for (auto g = order.rbegin(); g != order.rend(); ++g) {
                // Graphics that are no raycast target or have no RectTransform can't be hit, so
                // they stay out of the list.
                const RectTransform* rt = (*g)->raycastTarget() ? (*g)->rectTransformIfAny() : nullptr;
                if (!rt) continue;
                const GameObject& o = (*g)->gameObject();
                Target t{&o, RectTransform::layoutChain(&o), o.transformVersion(), false};
                // Every target is tested, even behind one already hit: a later call may find that
                // the front one has moved away, and needs the answer for those behind.
                t.contains = RectTransform::contains(RectTransform::frameAlong(t.chain), point);
                last_.targets.push_back(std::move(t));
            }
        }
    } else {
        // Nothing came, went or changed its layout: only a moved target can change
        // the answer, and its layout chain still holds.
        for (Target& t : last_.targets)
            if (t.object->transformVersion() != t.version) {
                // The version is stored along with the new result, so the target is not tested
                // again until it next moves.
                t.version = t.object->transformVersion();
                t.contains = RectTransform::contains(RectTransform::frameAlong(t.chain), point);
            }
    }
    // The list runs from front to back, so the first hit is the topmost.
    for (const Target& t : last_.targets)
        if (t.contains) return const_cast<GameObject*>(t.object);
    return nullptr;
}

GameObject* EventSystem::hoveredObject() const { return hovered_.empty() ? nullptr : hovered_.front().get(); }

// Lists the object and its parents, innermost first. Null gives an empty chain, which
// processPointer treats as a pointer over nothing.
std::vector<GameObject*> EventSystem::chainFrom(GameObject* top) const {
    std::vector<GameObject*> chain;
    for (GameObject* o = top; o; o = o->parent()) {
        chain.push_back(o);
        if (o->getComponent<Canvas>() && !o->parent()) break;
    }
    return chain;
}

namespace {
template <class F>
void sendTo(GameObject* o, F&& f) {
    // The handlers are gathered before any is called, so a handler that adds a component to the
    // object can't disturb the loop over its components.
    std::vector<PointerHandler*> handlers;
    for (const auto& c : o->components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && c->isActiveAndEnabled())
            handlers.push_back(h);
    for (PointerHandler* h : handlers) f(*h);
}
// Uses the same test as sendTo, so an object chosen with it has someone to receive the event.
bool hasHandler(const GameObject* o) {
    for (const auto& c : o->components())
        if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}
}  // namespace

// Runs one frame of pointer handling. The order is fixed: exits, enters, over, then press and
// release, so an object has been entered before it is pressed. The first touch wins over the
// mouse.
void EventSystem::processPointer() {
    PointerEvent ev;
    bool havePointer = true;
    if (Input::touchCount() > 0) {
        const Touch t = Input::getTouch(0);
        ev.position = t.position;
        ev.pointerId = t.fingerId;
    } else if (Input::touchDevice()) {
        // A touch device without a finger down has no pointer. The last position is kept so that
        // delta is zero, and the empty chain makes everything hovered receive its exit.
        havePointer = false;
        ev.position = lastPosition_;
    } else {
        ev.position = Input::mousePosition();
    }
    ev.delta = ev.position - lastPosition_;
    lastPosition_ = ev.position;

    GameObject* top = havePointer ? topAt(ev.position) : nullptr;
    ev.target = top;
    const std::vector<GameObject*> chain = chainFrom(top);

    // Exit what the pointer left, enter what it reached.
    for (const ObjectRef<GameObject>& h : hovered_) {
        // Null if the object has gone since the last frame; then there is nobody to tell.
        GameObject* o = h.get();
        if (o && std::find(chain.begin(), chain.end(), o) == chain.end())
            sendTo(o, [&](PointerHandler& p) { p.onPointerExit(ev); });
    }
    std::vector<ObjectRef<GameObject>> now;
    for (GameObject* o : chain) {
        // Parents shared by the old and new chains get neither exit nor enter: moving between two
        // buttons on one panel leaves the panel hovered.
        const bool was = std::find(hovered_.begin(), hovered_.end(), o) != hovered_.end();
        if (!was) sendTo(o, [&](PointerHandler& p) { p.onPointerEnter(ev); });
        now.emplace_back(o);
    }
    hovered_ = std::move(now);
    hoveredTop_ = top;
    // Sent each frame to the whole chain, including objects entered just now.
    for (GameObject* o : chain) sendTo(o, [&](PointerHandler& p) { p.onPointerOver(ev); });

    if (Input::getMouseButtonDown(0) && havePointer) {
        // The press goes to the nearest object with an active handler and no further. Pressing a
        // plain label inside a button therefore reaches the button, but not a panel behind it.
        GameObject* target = nullptr;
        for (GameObject* o : chain)
            if (hasHandler(o)) {
                target = o;
                break;
            }
        if (target) sendTo(target, [&](PointerHandler& p) { p.onPointerDown(ev); });
        pressed_ = target;
        // The focus is searched separately, since the nearest usable Selectable may be another
        // object than the press target. Finding none passes null, so pressing empty space drops
        // the focus.
        Selectable* sel = nullptr;
        for (GameObject* o : chain)
            if (Selectable* s = o->getComponent<Selectable>();
                s && s->isActiveAndEnabled() && s->interactable()) {
                sel = s;
                break;
            }
        setSelected(sel);
    }
    // havePointer is not asked here, so a release still reaches the pressed object when the finger
    // has already gone.
    if (Input::getMouseButtonUp(0)) {
        if (GameObject* p = pressed_.get()) {
            sendTo(p, [&](PointerHandler& h) { h.onPointerUp(ev); });
            // Up is sent wherever the pointer is, but a click needs it to be still over the
            // pressed object. Dragging off before letting go cancels the click. Up comes first, so
            // a Button is no longer down when its onClick runs.
            if (std::find(chain.begin(), chain.end(), p) != chain.end())
                sendTo(p, [&](PointerHandler& h) { h.onPointerClick(ev); });
        }
        pressed_.reset();
    }
}

bool EventSystem::moveFocus(bool backwards, bool findFirst) {
    Selectable* from = currentSelected();
    if (!from && findFirst) {
        if (GameObject* first = firstSelected_.get()) {
            for (Selectable* s : Selectable::allIn(scene()))
                if (&s->gameObject() == first) {
                    from = s;
                    break;
                }
        }
        if (!from) {
            auto all = Selectable::allIn(scene());
            if (!all.empty()) from = all.front();
        }
    }
    if (!from) return false;
    Selectable* next = nullptr;
    // Forwards tries down, right, up, left; backwards tries up, left, down, right. The later
    // directions are used only when the earlier ones find nothing, so at the foot of a column with
    // nothing to the right the focus goes back up.
    if (!backwards) {
        if (!(next = from->findSelectableOnDown()))
            if (!(next = from->findSelectableOnRight()))
                if (!(next = from->findSelectableOnUp())) next = from->findSelectableOnLeft();
    } else {
        if (!(next = from->findSelectableOnUp()))
            if (!(next = from->findSelectableOnLeft()))
                if (!(next = from->findSelectableOnDown())) next = from->findSelectableOnRight();
    }
    // Without a neighbour the focus stays where it is and the caller gets false.
    if (!next) return false;
    setSelected(next);
    return true;
}

void EventSystem::update() {
    // The pointer goes first, so Tab pressed in the same frame as a click starts from the newly
    // clicked element.
    processPointer();
    if (tab_ && Input::getKeyDown(Key::Tab)) moveFocus(Input::shiftHeld());
}
