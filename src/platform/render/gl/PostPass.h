// PostPass: the frame buffers of a frame and what happens after the 3D view:
// the multisampled scene resolved, bloom (bright parts, blurred at a quarter
// size) and the vignette composited into the final picture the interface is
// drawn on. The buffers follow the window's size and the quality's render
// scale and multisampling.
#pragma once

#include <epoxy/gl.h>

#include "platform/render/gl/GpuCache.h"
#include "platform/render/gl/Shader.h"

class PostProcess;
struct RenderStats;

class PostPass {
public:
    PostPass(GLuint emptyVao, RenderStats& stats);
    ~PostPass();
    bool built() const { return built_; }

    // Remakes the buffers when the size or the quality changed; false when incomplete.
    bool ensureTargets(int screenW, int screenH);
    // Where the 3D view is drawn (multisampled when the quality asks for it).
    GLuint sceneFramebuffer() const { return samples_ > 0 ? msaa_.fbo : scene_.fbo; }
    // The multisampled view into a texture, then bloom and vignette into the final buffer.
    void apply(const PostProcess* post);

    int sceneWidth() const { return sceneW_; }
    int sceneHeight() const { return sceneH_; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    const RenderTarget& final() const { return final_; }

private:
    void fullscreen();

    GLuint emptyVao_;
    RenderStats& stats_;
    Shader bright_, blur_, composite_;
    bool built_ = false;
    RenderTarget msaa_, scene_, bloomA_, bloomB_, final_;
    int screenW_ = 0, screenH_ = 0, sceneW_ = 0, sceneH_ = 0, samples_ = -1;
};
