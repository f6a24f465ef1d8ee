// Dissolve: the effect that makes an object burn away into sparks of light
// (Dissolve) or build up out of them (Materialise), played once per play().
// It drives the MeshRenderers of its object and its children; by game time,
// so it behaves the same headless.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class Dissolve : public Component {
public:
    enum class Mode { Dissolve, Materialise };

    explicit Dissolve(Mode mode = Mode::Dissolve, float duration = 1.5f) : mode_(mode), duration_(duration) {}

    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    float duration() const { return duration_; }  // seconds
    void setDuration(float s) { duration_ = s > 0.01f ? s : 0.01f; }
    Color edgeColor() const { return edge_; }
    void setEdgeColor(Color c) { edge_ = c; }

    void play();
    bool isPlaying() const { return playing_; }
    float progress() const { return progress_; }  // 0 at the start, 1 at the end
    // Back to whole (Dissolve) or gone (Materialise), not playing.
    void reset();

    void update() override;

protected:

private:
    void apply();
    Mode mode_;
    float duration_;
    Color edge_{0.3f, 0.8f, 1.0f, 1};
    bool playing_ = false;
    float progress_ = 0;
};
