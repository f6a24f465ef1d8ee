/*
 * Lets clicks through to onClick only while active; only a button both inactive and dimmed is
 * drawn faint.
 */
#include "play/PlayButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

void PlayButton::makeActive(bool active, bool dim) {
    active_ = active;
    if (auto* image = getComponent<Image>()) image->setAlpha(active || !dim ? 1.0f : 0.35f);
}

void PlayButton::onPointerClick(const PointerEvent&) {
    if (active_ && onClick) onClick();
}
