/*
 * Stores a line's points and gives them out in world space. The list must be sized or filled
 * first, since setPosition ignores an index outside it and getPosition then returns zero.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"

LineRenderer::~LineRenderer() { ActiveComponents<LineRenderer>::remove(this); }
void LineRenderer::engineEnable() { ActiveComponents<LineRenderer>::add(this); }
void LineRenderer::engineDisable() { ActiveComponents<LineRenderer>::remove(this); }

void LineRenderer::setPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount()) points_[index] = p;
}

Vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? points_[index] : Vec3(0);
}

std::vector<Vec3> LineRenderer::worldPositions() const {
    // Local points are transformed anew on each call, so the line follows its object.
    if (world_) return points_;
    std::vector<Vec3> out;
    out.reserve(points_.size());
    for (const Vec3& p : points_) out.push_back(gameObject().transformPoint(p));
    return out;
}
