/*
 * Turns pointer events and the Return key into onClick calls and eases the button's look towards
 * its state. The handlers only record whether the pointer is inside or down; state works out the
 * rest on demand, and apply turns it into tint and scale. update calls apply each frame, which is
 * what moves the scale along.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

Image* Button::targetGraphic() const {
    if (Image* img = target_.get()) return img;
    return getComponent<Image>();
}

Button::State Button::state() const {
    // The order decides: disabled beats pressed, and pressed beats highlighted.
    if (!interactable()) return State::Disabled;
    if (down_) return State::Pressed;
    if (inside_) return State::Highlighted;
    return State::Normal;
}

void Button::press() {
    // An empty std::function throws when called, so onClick is tested too.
    if (usable() && onClick) onClick();
}

void Button::onPointerEnter(const PointerEvent&) {
    // Recorded even when the button is not usable, so the highlight appears once it becomes
    // interactable under a resting pointer.
    inside_ = true;
    if (usable() && onPointerEntered) onPointerEntered();
    apply(false);
}

void Button::onPointerExit(const PointerEvent&) {
    inside_ = false;
    if (usable() && onPointerLeft) onPointerLeft();
    apply(false);
}

void Button::onPointerDown(const PointerEvent&) {
    down_ = usable();
    apply(false);
}

void Button::onPointerUp(const PointerEvent&) {
    down_ = false;
    apply(false);
}

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::onDisable() {
    Selectable::onDisable();
    inside_ = down_ = false;
    apply(true);
}

void Button::update() {
    if (isSelected() && Input::getKeyDown(Key::Return)) press();
    // Dropped pointer state: the pointer left the screen or the button was disabled.
    if (!interactable()) down_ = false;
    apply(false);
}

void Button::apply(bool instant) {
    if (transition_ == Transition::None) return;
    if (Image* img = targetGraphic()) {
        switch (state()) {
            case State::Normal:
                img->setColor(colors_.normal);
                break;
            case State::Highlighted:
                img->setColor(colors_.highlighted);
                break;
            case State::Pressed:
                img->setColor(colors_.pressed);
                break;
            case State::Disabled:
                img->setColor(colors_.disabled);
                break;
        }
    }
    const float want = state() == State::Highlighted || state() == State::Pressed ? hoverScale_ : 1.0f;
    if (want == scale_) return;
    const float previous = scale_;
    if (instant) {
        scale_ = want;
    } else {
        // The whole way in 0.1 s.
        const float step = std::max(std::abs(hoverScale_ - 1.0f), 0.05f) * 10.0f * Time::deltaTime();
        scale_ = want > scale_ ? std::min(want, scale_ + step) : std::max(want, scale_ - step);
    }
    // Relative to the scale the button had when it last rested.
    const Vec3 s = gameObject().localScale();
    // Dividing out the previous factor recovers the resting scale: 2.2 at factor 1.1 gives 2. The
    // factor cannot be 0, as it moves between 1 and a hover scale of at least 0.05.
    const float base = s.x / previous;
    gameObject().setLocalScale(Vec3(base * scale_, s.y / previous * scale_, s.z));
}
