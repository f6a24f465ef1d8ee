// WidgetProbe: how a script sees the screen: widgets by name, the point a
// click lands on (as the pointer ray cast finds it) and what a widget shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/MathTypes.h"

class GameObject;
class Scene;

namespace WidgetProbe {

// The active object of that name; "Parent/Child" finds Child inside Parent.
GameObject* find(const Scene& scene, std::string_view path);
// Why find() found nothing: "no widget named X" or "X is hidden".
std::string describeMissing(const Scene& scene, std::string_view path);
// The text a widget shows: an input field's content, its own label, or the
// first label inside it; nullopt without any.
std::optional<std::string> textOf(const GameObject& widget);

struct ClickTarget {
    bool ok = false;
    Vec2 point{0};        // pixels from the bottom-left
    std::string problem;  // when not ok: what was expected and what was found
};
// The centre of the widget, checked to be the topmost element there and to
// take clicks (a handler or an interactable field, and not switched off).
ClickTarget clickPoint(const Scene& scene, std::string_view path);

}  // namespace WidgetProbe
