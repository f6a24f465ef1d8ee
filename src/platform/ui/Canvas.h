// Canvas: the root of a screen's interface. Its children with a RectTransform
// are laid out in canvas units, scaled to the screen from a reference
// resolution, and drawn over the 3D scene in hierarchy order (later siblings
// on top). Canvases draw in rising sortingOrder.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Graphic;

class Canvas : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ~Canvas() override;

    ScaleMode scaleMode() const { return mode_; }
    void setScaleMode(ScaleMode m) { mode_ = m, changed(); }
    Vec2 referenceResolution() const { return reference_; }
    void setReferenceResolution(Vec2 r) { reference_ = r, changed(); }
    // 0 follows the width, 1 the height, between them a blend (in log space).
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m) { match_ = m, changed(); }
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int o) { sortingOrder_ = o, changed(); }

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's size in its own units (the screen divided by the scale).
    Vec2 size() const;

    // Graphics of this canvas in drawing order (back to front), live ones only.
    std::vector<Graphic*> graphicsInOrder() const;

    // Root canvases of a scene in drawing order.
    static std::vector<Canvas*> inDrawOrder(const Scene& scene);

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    void changed();  // tells the scene's hit-test caches

    ScaleMode mode_ = ScaleMode::ScaleWithScreenSize;
    Vec2 reference_{1280, 720};
    float match_ = 0.5f;
    int sortingOrder_ = 0;
};
