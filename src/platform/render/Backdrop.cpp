#include "platform/render/Backdrop.h"

#include "platform/core/RenderRegistry.h"

Backdrop::~Backdrop() { RenderRegistry<Backdrop>::remove(this); }
void Backdrop::engineEnable() { RenderRegistry<Backdrop>::add(this); }
void Backdrop::engineDisable() { RenderRegistry<Backdrop>::remove(this); }

const Backdrop* Backdrop::forScene(const Scene& scene) {
    for (Backdrop* b : RenderRegistry<Backdrop>::all())
        if (&b->scene() == &scene) return b;
    return nullptr;
}
