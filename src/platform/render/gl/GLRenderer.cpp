/*
 * Runs one frame in two calls. render() draws the scene into an offscreen target, applies the post
 * effects and draws the canvases; afterGUI() adds the overlay to the same finished image, then
 * copies it to the window and swaps. The passes live in Impl and share one GPU cache, one sprite
 * batch and the renderer's statistics. render() must come first in a frame, as it sizes the
 * targets and clears the counters. The GL context has to be current throughout.
 */
#include "platform/render/gl/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/assets/Texture.h"
#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Quality.h"
#include "platform/render/gl/GpuCache.h"
#include "platform/render/gl/PostPass.h"
#include "platform/render/gl/ScenePass.h"
#include "platform/render/gl/Shader.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/render/gl/SpriteBatch.h"
#include "platform/render/gl/UiPass.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/UiDrawList.h"

struct GLRenderer::Impl {
    explicit Impl(RenderStats& stats) {
        using namespace ShaderSources;
        const bool shaders = lit.build("lit", kLitVertex, kLitFragment) &&
                             sprite.build("sprite", kSpriteVertex, kSpriteFragment) &&
                             backdrop.build("backdrop", kFullscreenVertex, kBackdropFragment);
        // The core profile refuses to draw without a vertex array bound, even when the shader
        // makes its own vertices.
        glGenVertexArrays(1, &emptyVao);
        batch = std::make_unique<SpriteBatch>(sprite, cache, stats);
        view = std::make_unique<ScenePass>(lit, backdrop, emptyVao, *batch, cache, stats);
        post = std::make_unique<PostPass>(emptyVao, stats);
        ok = shaders && post->built();
    }
    ~Impl() {
        // The passes were given the batch and the empty vertex array, so they go first.
        post.reset();
        view.reset();
        batch.reset();
        glDeleteVertexArrays(1, &emptyVao);
    }

    bool ok = false;
    Shader lit, sprite, backdrop;
    GLuint emptyVao = 0;
    GpuCache cache;
    std::unique_ptr<SpriteBatch> batch;
    std::unique_ptr<ScenePass> view;
    std::unique_ptr<PostPass> post;
    UiDrawList ui;
};

GLRenderer::GLRenderer(Window* window) : impl_(std::make_unique<Impl>(stats_)), window_(window) {
    if (!impl_->ok) Log::error("Renderer: shaders failed to build");
}

// The context is still current here: the cache deletes what it uploaded.
GLRenderer::~GLRenderer() = default;

bool GLRenderer::ok() const { return impl_->ok; }

void GLRenderer::render(Scene& scene) {
    Impl& r = *impl_;
    if (!r.ok) return;
    // Assigned in place, because the batch and the passes were given a reference to this object.
    stats_ = RenderStats{};
    // Must run before anything is drawn, as it deletes GPU copies whose source is gone.
    r.cache.beginFrame();

    const int w = window_ ? window_->drawableWidth() : Screen::width();
    const int h = window_ ? window_->drawableHeight() : Screen::height();
    // A minimised window can report a size of 0; a target needs at least one pixel each way.
    if (!r.post->ensureTargets(std::max(w, 1), std::max(h, 1))) return;

    Camera* cam = Camera::mainIn(scene);
    if (!cam) {
        // With no main camera, the one with the lowest depth is used; the first found wins a tie.
        for (Camera* c : ActiveComponents<Camera>::inScene(scene))
            if (!cam || c->depth() < cam->depth()) cam = c;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, r.post->sceneFramebuffer());
    glViewport(0, 0, r.post->sceneWidth(), r.post->sceneHeight());
    // glClear leaves the depth buffer alone while depth writes are off.
    glDepthMask(GL_TRUE);
    const Color bg = cam ? cam->backgroundColor() : Color::black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    PostProcess* post = nullptr;
    if (cam) {
        r.view->draw(scene, *cam, r.post->sceneWidth(), r.post->sceneHeight());
        post = cam->getComponent<PostProcess>();
        if (post && (!post->isActiveAndEnabled() || !Quality::current().postProcessing)) post = nullptr;
    }
    // Null stands for no effects. The call comes before the interface is drawn, so bloom and
    // vignette do not touch widgets.
    r.post->apply(post);

    r.ui.clear();
    UiDraw::canvases(scene, r.ui);
    stats_.widgetsDrawn = r.ui.widgets();
    drawUiList(*r.batch, r.ui, r.post->screenWidth(), r.post->screenHeight());
    // Counted last, since drawing may upload textures.
    stats_.texturesOnGpu = r.cache.textureCount();
    reportGlErrors();
}

void GLRenderer::reportGlErrors() {
    // Once per kind of error, so a broken frame does not flood the log.
    static std::vector<GLenum> seen;
    // glGetError hands out one recorded error per call, so it is called until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
        char buf[64];
        std::snprintf(buf, sizeof buf, "Renderer: OpenGL error 0x%04X", e);
        Log::warning(buf);
    }
}

void GLRenderer::afterGUI(Scene&) {
    Impl& r = *impl_;
    const RenderTarget& final = r.post->final();
    const int sw = r.post->screenWidth(), sh = r.post->screenHeight();
    if (r.ok && final.fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, final.fbo);
        glViewport(0, 0, sw, sh);
        r.ui.clear();
        UiDraw::overlay(r.ui, Vec2(sw, sh));
        drawUiList(*r.batch, r.ui, sw, sh);
    }
    // Runs even when nothing could be drawn, so the overlay's frame is closed every time.
    Overlay::endFrame();
    if (!r.ok || !final.fbo || !window_ || !present_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, final.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window size is read now, so an image of another size is stretched to fit.
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, window_->drawableWidth(), window_->drawableHeight(),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    window_->swap();
}

std::shared_ptr<Texture> GLRenderer::readFrame() {
    Impl& r = *impl_;
    const RenderTarget& final = r.post->final();
    if (!final.fbo) return nullptr;
    const int sw = r.post->screenWidth(), sh = r.post->screenHeight();
    auto t = std::make_shared<Texture>(sw, sh, 4, "Frame");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, final.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Waits for the GPU and copies the pixels, so the texture stays valid after the next frame.
    glReadPixels(0, 0, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, t->mutableData().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return t;
}

bool GLRenderer::saveScreenshot(const std::string& path) {
    auto frame = readFrame();
    if (!frame) {
        Log::warning("Screenshot: no frame has been drawn");
        return false;
    }
    const bool ok = frame->savePng(path);
    if (ok) Log::info("Screenshot saved: " + path);
    return ok;
}

void GLRenderer::finish() { glFinish(); }
