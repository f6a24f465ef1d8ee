// Graphic: an interface element that draws (Image, Text): a colour with alpha,
// and whether pointer ray casts see it. Disabling the component hides it and
// takes it out of ray casts. Its rectangle is its object's RectTransform (added
// on first use when missing).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Canvas;
class RectTransform;
class UiDrawList;

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    void setAlpha(float a) { color_.a = a; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on);

    RectTransform& rectTransform();
    const RectTransform* rectTransformIfAny() const;
    Canvas* canvas() const;

    // Adds what this widget shows, laid out in its rectangle, to the frame's
    // list (UiDrawList.h); false when it shows nothing.
    virtual bool drawInto(UiDrawList& out, const RectTransform& rect) const { return true; }

protected:

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};
