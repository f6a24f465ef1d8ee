// LineRenderer: a ribbon through a list of points, always facing the camera
// (the aiming line, paths). Widths are world units, interpolated from start to
// end. On the sorting layer "OnTop" the line is drawn over the scene, ignoring depth.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/assets/Material.h"
#include "platform/core/MathTypes.h"

class LineRenderer : public Component {
public:
    ~LineRenderer() override;

    int positionCount() const { return static_cast<int>(points_.size()); }
    void setPositionCount(int n) { points_.resize(n < 0 ? 0 : n, Vec3(0)); }
    void setPosition(int index, Vec3 p);
    Vec3 getPosition(int index) const;
    void setPositions(std::vector<Vec3> points) { points_ = std::move(points); }
    const std::vector<Vec3>& positions() const { return points_; }
    // Points in the world (true, the default) or in the object's space.
    bool useWorldSpace() const { return world_; }
    void setUseWorldSpace(bool on) { world_ = on; }
    std::vector<Vec3> worldPositions() const;

    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void setStartWidth(float w) { startWidth_ = w; }
    void setEndWidth(float w) { endWidth_ = w; }
    void setWidth(float start, float end) { startWidth_ = start, endWidth_ = end; }
    Color startColor() const { return startColor_; }
    Color endColor() const { return endColor_; }
    void setColors(Color start, Color end) { startColor_ = start, endColor_ = end; }

    // Colour and texture of the line; none draws it in its vertex colours.
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

    const std::string& sortingLayerName() const { return layer_; }
    void setSortingLayerName(std::string name) { layer_ = std::move(name); }
    int sortingOrder() const { return order_; }
    void setSortingOrder(int o) { order_ = o; }
    bool onTop() const { return layer_ == "OnTop"; }

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    std::vector<Vec3> points_;
    bool world_ = true;
    float startWidth_ = 0.1f, endWidth_ = 0.1f;
    Color startColor_ = Color::white(), endColor_ = Color::white();
    std::shared_ptr<Material> material_;
    std::string layer_ = "Default";
    int order_ = 0;
};
