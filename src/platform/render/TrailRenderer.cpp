/*
 * Records the object's path as timed points, oldest first, and registers enabled trails in
 * ActiveComponents.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

TrailRenderer::~TrailRenderer() { ActiveComponents<TrailRenderer>::remove(this); }
void TrailRenderer::engineEnable() { ActiveComponents<TrailRenderer>::add(this); }
void TrailRenderer::engineDisable() { ActiveComponents<TrailRenderer>::remove(this); }

void TrailRenderer::lateUpdate() {
    const float now = Time::time();
    while (!points_.empty() && now - points_.front().time > time_) points_.pop_front();
    // Expired points are dropped before this check, so a trail that stops emitting still shrinks
    // away.
    if (!emitting_) return;
    const Vec3 p = gameObject().position();
    if (points_.empty() || glm::distance(points_.back().position, p) >= minDistance_)
        points_.push_back({p, now});
}
