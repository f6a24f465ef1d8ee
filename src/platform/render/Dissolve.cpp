/*
 * Advances a progress from 0 to 1 by game time and hands it to the mesh renderers at every step.
 */
#include "platform/render/Dissolve.h"

#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/core/Time.h"

void Dissolve::play() {
    playing_ = true;
    progress_ = 0;
    apply();
}

void Dissolve::reset() {
    playing_ = false;
    progress_ = 0;
    apply();
}

void Dissolve::update() {
    if (!playing_) return;
    progress_ += Time::deltaTime() / duration_;
    if (progress_ >= 1) {
        progress_ = 1;
        playing_ = false;
    }
    apply();
}

void Dissolve::apply() {
    // Materialise runs backwards: at progress 0.25 the amount is 0.75, so it starts at 1, fully
    // gone.
    const float amount = mode_ == Mode::Dissolve ? progress_ : 1 - progress_;
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>(true))
        r->setDissolve(amount, edge_);
}
