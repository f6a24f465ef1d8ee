// Backdrop: the space the tracks float in, drawn behind everything by cameras
// that clear to the backdrop: a deep gradient, drifting nebulae and star fields.
// One per scene is used (the first live one); without one, such cameras show
// the default look.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Backdrop : public Component {
public:
    struct Look {
        Color zenith{0.01f, 0.015f, 0.05f, 1};
        Color horizon{0.05f, 0.03f, 0.10f, 1};
        Color nebulaA{0.35f, 0.10f, 0.45f, 1};
        Color nebulaB{0.05f, 0.25f, 0.45f, 1};
        float nebulaStrength = 0.55f;
        float starDensity = 1;  // 0 none .. 2 crowded
        float starBrightness = 1;
        Vec3 sunDirection{0.4f, 0.35f, 0.85f};  // towards a distant glow
        Color sunColor{1.0f, 0.85f, 0.6f, 1};
        float seed = 7;
    };

    Backdrop() = default;
    explicit Backdrop(Look look) : look_(look) {}
    ~Backdrop() override;

    Look& look() { return look_; }
    const Look& look() const { return look_; }

    static const Backdrop* forScene(const Scene& scene);

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    Look look_;
};
