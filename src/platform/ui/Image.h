// Image: a picture (or a plain colour) filling its element's rectangle, tinted by
// its colour; with a slice border the corners keep their size as it stretches.
#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "platform/core/Rect.h"
#include "platform/assets/Texture.h"

class Image : public Graphic {
public:
    Image() = default;
    explicit Image(std::shared_ptr<Texture> t) : texture_(std::move(t)) {}

    const std::shared_ptr<Texture>& texture() const { return texture_; }  // none: plain colour
    void setTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    // Part of the texture shown, in 0..1 from the bottom-left.
    Rect uvRect() const { return uv_; }
    void setUvRect(Rect r) { uv_ = r; }
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool on) { preserveAspect_ = on; }
    // Nine-slice border in texture pixels (left, bottom, right, top); 0 stretches all.
    Vec4 sliceBorder() const { return border_; }
    void setSliceBorder(Vec4 b) { border_ = b; }
    // Interface units per texture pixel of the border.
    float borderScale() const { return borderScale_; }
    void setBorderScale(float s) { borderScale_ = s; }

    bool drawInto(UiDrawList& out, const RectTransform& rect) const override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uv_{0, 0, 1, 1};
    bool preserveAspect_ = false;
    Vec4 border_{0};
    float borderScale_ = 1;
};
