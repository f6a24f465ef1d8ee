// Button: a selectable element that runs onClick when it is clicked, or when
// it holds the focus and Return goes down (not Space: a game key may be Space,
// and a button clicked earlier keeps the focus). It tints its Image by state
// (normal, under the pointer, pressed, not interactable) and can grow a little
// under the pointer; both are off with Transition::None, for screens whose own
// button component does the look.
#pragma once

#include <functional>

#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Selectable.h"

class Button : public Selectable, public PointerHandler {
public:
    struct Colors {
        Color normal{1, 1, 1, 1};
        Color highlighted{0.96f, 0.96f, 0.96f, 1};
        Color pressed{0.78f, 0.78f, 0.78f, 1};
        Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };
    enum class Transition { ColorTint, None };
    enum class State { Normal, Highlighted, Pressed, Disabled };

    const Colors& colors() const { return colors_; }
    void setColors(const Colors& c) { colors_ = c; }
    Transition transition() const { return transition_; }
    void setTransition(Transition t) { transition_ = t; }
    // Scale under the pointer and while pressed (1: none); eased over about 0.1 s.
    float hoverScale() const { return hoverScale_; }
    void setHoverScale(float s) { hoverScale_ = s < 0.05f ? 0.05f : s; }
    // The image tinted; the Image on this object when unset.
    Image* targetGraphic() const;
    void setTargetGraphic(Image* img) { target_ = img; }

    State state() const;
    bool isPointerInside() const { return inside_; }

    std::function<void()> onClick;
    std::function<void()> onPointerEntered, onPointerLeft;

    // Runs onClick as a click would (nothing when not interactable).
    void press();

    void onPointerEnter(const PointerEvent&) override;
    void onPointerExit(const PointerEvent&) override;
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;
    void onPointerClick(const PointerEvent&) override;

    void start() override { apply(true); }
    // A hidden button forgets the pointer: it comes back in its resting look.
    void onDisable() override;
    void update() override;

private:
    void apply(bool instant);
    bool usable() const { return interactable() && isActiveAndEnabled(); }

    Colors colors_;
    Transition transition_ = Transition::ColorTint;
    float hoverScale_ = 1;
    ObjectRef<Image> target_;
    bool inside_ = false;
    bool down_ = false;
    float scale_ = 1;
};
