// LensFlare: a bright source (a star, a lamp) that paints glints along the line
// from it through the centre of the screen, for cameras with a FlareLayer.
// Hidden when the source is behind the camera or off screen.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class LensFlare : public Component {
public:
    ~LensFlare() override;

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float brightness() const { return brightness_; }
    void setBrightness(float b) { brightness_ = b; }

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    Color color_{1, 0.9f, 0.7f, 1};
    float brightness_ = 1;
};
