/*
 * Lists backdrops while they are enabled, so that forScene can return the first listed one in a
 * scene, or null without one.
 */
#include "platform/render/Backdrop.h"

#include "platform/core/ActiveComponents.h"

Backdrop::~Backdrop() { ActiveComponents<Backdrop>::remove(this); }
void Backdrop::engineEnable() { ActiveComponents<Backdrop>::add(this); }
void Backdrop::engineDisable() { ActiveComponents<Backdrop>::remove(this); }

const Backdrop* Backdrop::forScene(const Scene& scene) {
    for (Backdrop* b : ActiveComponents<Backdrop>::all())
        if (&b->scene() == &scene) return b;
    return nullptr;
}
