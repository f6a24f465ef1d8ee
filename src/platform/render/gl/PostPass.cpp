/*
 * Sizes the buffers a frame is drawn into and turns the drawn scene into the finished picture.
 * ensureTargets has to run before the scene is drawn, since it settles the sizes and sample count
 * that sceneFramebuffer and apply rely on. apply then works on colour alone: it fills scene_ from
 * the multisampled buffer if there is one, builds the bloom in two small buffers that take turns
 * as source and target, and composites into final_.
 */
#include "platform/render/gl/PostPass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Quality.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/render/gl/ShaderSources.h"

PostPass::PostPass(GLuint emptyVao, RenderStats& stats) : emptyVao_(emptyVao), stats_(stats) {
    using namespace ShaderSources;
    // The chain stops at the first shader that fails, leaving the later ones unbuilt and built()
    // false.
    built_ = bright_.build("bright", kFullscreenVertex, kBrightFragment) &&
             blur_.build("blur", kFullscreenVertex, kBlurFragment) &&
             composite_.build("composite", kFullscreenVertex, kCompositeFragment);
}

PostPass::~PostPass() {
    for (RenderTarget* t : {&msaa_, &scene_, &bloomA_, &bloomB_, &final_}) t->release();
}

bool PostPass::ensureTargets(int w, int h) {
    const QualitySettings& q = Quality::current();
    const int sw = std::max(1, static_cast<int>(std::lround(w * q.renderScale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * q.renderScale)));
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Comparing the capped count matters: asking for 16 samples where the driver allows 8 would
    // otherwise differ from samples_ on each call and remake the buffers every time.
    const int wantSamples = std::min(Quality::appliedMsaaSamples(), static_cast<int>(maxSamples));
    if (w == screenW_ && h == screenH_ && sw == sceneW_ && sh == sceneH_ && wantSamples == samples_)
        return true;
    screenW_ = w, screenH_ = h, sceneW_ = sw, sceneH_ = sh, samples_ = wantSamples;
    bool good = true;
    if (samples_ > 0)
        good &= msaa_.make(sw, sh, GL_RGBA16F, samples_, true);
    else
        msaa_.release();
    // The &= does not short-circuit, so the remaining buffers are still made after one fails.
    good &= scene_.make(sw, sh, GL_RGBA16F, 0, true);
    good &= bloomA_.make(std::max(1, sw / 4), std::max(1, sh / 4), GL_RGBA16F, 0, false);
    good &= bloomB_.make(std::max(1, sw / 4), std::max(1, sh / 4), GL_RGBA16F, 0, false);
    good &= final_.make(w, h, GL_RGBA8, 0, false);
    if (!good) Log::error("Renderer: frame buffers incomplete");
    return good;
}

void PostPass::fullscreen() {
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

void PostPass::apply(const PostProcess* post) {
    // Multisampled colour lives in a renderbuffer, which a shader cannot sample, hence the copy.
    // Source and target rectangles match because a multisample resolve may not scale.
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
        glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, sceneW_, sceneH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    const bool bloom = post && post->bloom() && post->bloomIntensity() > 0;
    if (bloom) {
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glViewport(0, 0, bloomA_.width, bloomA_.height);
        bright_.use();
        bright_.set("uTex", 0);
        bright_.set("uThreshold", post->bloomThreshold());
        glBindTexture(GL_TEXTURE_2D, scene_.color);
        fullscreen();
        blur_.use();
        blur_.set("uTex", 0);
        // Each round blurs sideways from A to B, then vertically from B to A, so no buffer is read
        // while being written and the result ends in bloomA_, where the composite looks for it.
        for (int i = 0; i < 2; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
            blur_.set("uStep", Vec2(1.5f / bloomA_.width, 0));
            glBindTexture(GL_TEXTURE_2D, bloomA_.color);
            fullscreen();
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
            blur_.set("uStep", Vec2(0, 1.5f / bloomA_.height));
            glBindTexture(GL_TEXTURE_2D, bloomB_.color);
            fullscreen();
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, final_.fbo);
    glViewport(0, 0, screenW_, screenH_);
    composite_.use();
    composite_.set("uScene", 0);
    composite_.set("uBloom", 1);
    composite_.set("uBloomIntensity", bloom ? post->bloomIntensity() : 0.0f);
    composite_.set("uVignette", post && post->vignette() ? post->vignetteIntensity() : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    // Bound even without bloom, when it may hold an older blur; the intensity is then sent as 0.
    glBindTexture(GL_TEXTURE_2D, bloomA_.color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.color);
    fullscreen();
}
