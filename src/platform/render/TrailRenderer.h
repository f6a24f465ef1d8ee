// TrailRenderer: a fading ribbon behind a moving object (the path preview).
// Points are recorded after each frame's updates while emitting and drop out
// `time` seconds of game time later.
#pragma once

#include <deque>
#include <memory>

#include "platform/core/Component.h"
#include "platform/assets/Material.h"
#include "platform/core/MathTypes.h"

class TrailRenderer : public Component {
public:
    struct Point {
        Vec3 position;
        float time;  // game time it was recorded
    };

    ~TrailRenderer() override;

    float time() const { return time_; }  // seconds a point lives
    void setTime(float s) { time_ = s; }
    float minVertexDistance() const { return minDistance_; }
    void setMinVertexDistance(float d) { minDistance_ = d; }
    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void setWidth(float start, float end) { startWidth_ = start, endWidth_ = end; }
    Color startColor() const { return startColor_; }
    Color endColor() const { return endColor_; }
    void setColors(Color start, Color end) { startColor_ = start, endColor_ = end; }
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

    bool emitting() const { return emitting_; }
    void setEmitting(bool on) { emitting_ = on; }
    void clear() { points_.clear(); }
    const std::deque<Point>& points() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }

    void lateUpdate() override;

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    std::deque<Point> points_;
    float time_ = 1, minDistance_ = 0.1f;
    float startWidth_ = 0.2f, endWidth_ = 0;
    Color startColor_ = Color::white(), endColor_ = Color::white().withAlpha(0);
    std::shared_ptr<Material> material_;
    bool emitting_ = true;
};
