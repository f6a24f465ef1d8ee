// GLRenderer: draws the active scene with OpenGL 3.3 core, as an Engine subsystem.
//
// Per frame: the main camera's view (ScenePass: backdrop, opaque meshes,
// transparent meshes back to front, particles, trails, lines, world text, lens
// flares) into a multisampled buffer at the quality's render scale; bloom and
// vignette when the camera's PostProcess is on (PostPass); then the canvases,
// then the overlay (onGUI), both from the interface's draw list (UiPass), and
// the frame goes to the window. GPU copies live in GpuCache. The finished frame
// stays readable until the next one (screenshots, tests).
#pragma once

#include <memory>
#include <string>

#include "platform/core/MathTypes.h"
#include "platform/core/Subsystem.h"

class Texture;
class Window;

struct RenderStats {
    int drawCalls = 0;
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int lightsUsed = 0;
    int widgetsDrawn = 0;
    int texturesOnGpu = 0;  // copies held after the frame
};

class GLRenderer : public Subsystem {
public:
    // With a window the frame is shown on it; the window's context must be current.
    explicit GLRenderer(Window* window);
    ~GLRenderer() override;

    bool ok() const;  // the shaders built

    void render(Scene& scene) override;
    void afterGUI(Scene& scene) override;

    // The last finished frame, bottom row first.
    std::shared_ptr<Texture> readFrame();
    bool saveScreenshot(const std::string& path);
    // Waits for the GPU (benchmarks).
    void finish();
    // Show frames on the window (off: render only, for tests and benchmarks).
    void setPresent(bool on) { present_ = on; }
    const RenderStats& stats() const { return stats_; }

private:
    void reportGlErrors();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Window* window_;
    bool present_ = true;
    RenderStats stats_;
};
