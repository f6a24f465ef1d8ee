/*
 * Finds widgets by name and works out whether a click on one would reach it. A path is resolved by
 * one search that either skips or includes inactive objects, and running it both ways tells a
 * hidden widget from one that does not exist. clickPoint builds on that search and then follows
 * the pointer's route: rectangle, screen, event system, ray cast, and the objects from the hit
 * upwards. The first check to fail supplies the message. Nothing is kept between calls.
 */
#include "app/WidgetProbe.h"

#include <cstdio>

#include "frontend/GUIButton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/system/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace WidgetProbe {

namespace {
// Takes the path a part at a time and settles on the first match for each. For "Panel/OK" with two
// Panels, only the first one found is searched for OK. An empty path gives nullptr.
GameObject* findIn(const Scene& scene, std::string_view path, bool includeInactive) {
    GameObject* at = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        GameObject* found = nullptr;
        if (!at) {
            for (GameObject* o : scene.allObjects(includeInactive))
                if (o->name() == part && !o->isDestroyed()) {
                    found = o;
                    break;
                }
        } else {
            for (GameObject* o : at->children()) {
                // Skipping an inactive child also skips everything below it.
                if (!includeInactive && !o->activeSelf()) continue;
                if (o->name() == part) {
                    found = o;
                    break;
                }
                // Each child's whole subtree is searched before the next child, so a deep match
                // under an early child wins over a later direct child.
                if (GameObject* deeper = o->findInHierarchy(part);
                    deeper && (includeInactive || deeper->activeInHierarchy())) {
                    found = deeper;
                    break;
                }
            }
        }
        if (!found) return nullptr;
        at = found;
        // Needed before the step below: npos + 1 wraps to 0, which would remove nothing and repeat
        // the last part without end.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string pointText(Vec2 p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", p.x, p.y);
    return buf;
}
}  // namespace

GameObject* find(const Scene& scene, std::string_view path) { return findIn(scene, path, false); }

// Meant to be called after find() has failed; a match here can then only come from including
// inactive objects.
std::string describeMissing(const Scene& scene, std::string_view path) {
    if (findIn(scene, path, true)) return quoted(path) + " hidden";
    return "no widget named " + quoted(path) + " in \"" + scene.name() + "\"";
}

// The order decides: an input field's content comes before a label on the same object, and that
// label before those of its children.
std::optional<std::string> textOf(const GameObject& widget) {
    if (const InputField* f = widget.getComponent<InputField>()) return f->text();
    if (const Text* t = widget.getComponent<Text>()) return t->text();
    if (const Text* t = widget.getComponentInChildren<Text>()) return t->text();
    return std::nullopt;
}

ClickTarget clickPoint(const Scene& scene, std::string_view path) {
    ClickTarget out;
    GameObject* o = find(scene, path);
    if (!o) {
        out.problem = "expected a widget " + quoted(path) + " to click, found " + describeMissing(scene, path);
        return out;
    }
    const RectTransform* rt = o->getComponent<RectTransform>();
    if (!rt) {
        out.problem = "expected " + quoted(path) + " to be an interface widget, found an object without a rectangle";
        return out;
    }
    const Vec2 p = rt->screenRect().center();
    out.point = p;
    // The upper bounds are exclusive: on a screen 800 pixels wide, x = 799 is inside and x = 800
    // is not.
    if (p.x < 0 || p.y < 0 || p.x >= Screen::width() || p.y >= Screen::height()) {
        out.problem = "expected " + quoted(path) + " on the screen, found its centre at " + pointText(p);
        return out;
    }
    EventSystem* es = EventSystem::current();
    // An event system belonging to another scene counts as none.
    if (!es || &es->scene() != &scene) {
        out.problem = "expected an event system in \"" + scene.name() + "\" to click " + quoted(path) + ", found none";
        return out;
    }
    const auto hits = es->raycastAll(p);
    if (hits.empty()) {
        out.problem = "expected " + quoted(path) + " under the pointer at " + pointText(p) + ", found nothing that takes the pointer";
        return out;
    }
    GameObject* top = hits.front().gameObject;
    // The ray may hit a part of the widget, such as a button's label, so a descendant is accepted.
    if (!top->isDescendantOf(o)) {
        out.problem = "expected " + quoted(path) + " under the pointer at " + pointText(p) + ", found " +
                      quoted(top->name()) + " on top of it";
        return out;
    }
    // The press goes to the first object with a handler from the top up; it must
    // be the widget or something inside it.
    for (GameObject* at = top; at; at = at->parent()) {
        // This comes before the handler test, since a button that is switched off can still be an
        // enabled component and would otherwise pass as clickable.
        if (const GUIButton* b = at->getComponent<GUIButton>(); b && b->isActiveAndEnabled() && !b->active) {
            out.problem = "expected " + quoted(path) + " to be clickable, found it inactive";
            return out;
        }
        bool handler = false;
        for (const auto& c : at->components())
            if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) handler = true;
        const Selectable* sel = at->getComponent<Selectable>();
        if (sel && sel->isActiveAndEnabled() && !sel->interactable()) {
            out.problem = "expected " + quoted(path) + " to be clickable, found it not interactable";
            return out;
        }
        if (handler || (sel && sel->isActiveAndEnabled())) {
            out.ok = true;
            return out;
        }
        // The climb ends at the named widget. A plain label on a clickable panel is therefore
        // refused, although the panel above it has a handler.
        if (at == o) break;
    }
    out.problem = "expected " + quoted(path) + " to be clickable, found a widget that takes no clicks";
    return out;
}

}  // namespace WidgetProbe
