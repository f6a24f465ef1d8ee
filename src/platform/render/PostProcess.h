// PostProcess: the camera's screen effects: bloom (bright parts glow) and a
// vignette (darkened corners). On the camera's object; disabling the component
// switches both off. The quality level can veto it (Quality.h).
#pragma once

#include "platform/core/Component.h"

class PostProcess : public Component {
public:
    bool bloom() const { return bloom_; }
    void setBloom(bool on) { bloom_ = on; }
    float bloomThreshold() const { return threshold_; }  // brightness that starts to glow
    void setBloomThreshold(float t) { threshold_ = t; }
    float bloomIntensity() const { return intensity_; }
    void setBloomIntensity(float i) { intensity_ = i; }
    bool vignette() const { return vignette_; }
    void setVignette(bool on) { vignette_ = on; }
    float vignetteIntensity() const { return vignetteIntensity_; }  // 0..1
    void setVignetteIntensity(float i) { vignetteIntensity_ = i; }

protected:

private:
    bool bloom_ = true, vignette_ = true;
    float threshold_ = 0.75f, intensity_ = 0.8f, vignetteIntensity_ = 0.45f;
};
