/*
 * Collects triangles in a CPU list and streams them through one vertex buffer that grows as
 * needed. begin fixes the shader, matrix, blending and depth state; useTexture, quad, ribbon and
 * vertex then add to the batch, and a change of texture draws what is waiting. The caller must end
 * with flush, because the next begin discards vertices that were not drawn. The GL state set by
 * begin stays in force afterwards.
 */
#include "platform/render/gl/SpriteBatch.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/gl/GLRenderer.h"
#include "platform/render/gl/GpuCache.h"
#include "platform/render/gl/Shader.h"

void setBlend(BlendMode b) {
    if (b == BlendMode::None) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Alpha mode adds up coverage in the target's alpha channel: 0.5 drawn over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75. Additive mode leaves the target's alpha as it was.
    if (b == BlendMode::Alpha)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
}

SpriteBatch::SpriteBatch(Shader& shader, GpuCache& cache, RenderStats& stats)
    : shader_(shader), cache_(cache), stats_(stats) {}

SpriteBatch::~SpriteBatch() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
}

void SpriteBatch::begin(const Mat4& mvp, BlendMode blend, bool depthTest, bool depthWrite) {
    shader_.use();
    shader_.set("uMVP", mvp);
    shader_.set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    setBlend(blend);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // GL writes no depth while the depth test is off, so depthWrite matters only together with
    // depthTest.
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    // Seen from the front, quad's corners run clockwise, which GL by default takes for a back
    // face, and a ribbon's winding varies with the view. Culling could drop either.
    glDisable(GL_CULL_FACE);
    verts_.clear();
    texture_ = 0;
}

void SpriteBatch::useTexture(const Texture* t) {
    // Compares GL names, not Texture pointers, so textures that resolve to the same name share a
    // draw call.
    const GLuint name = cache_.texture(t);
    if (name != texture_) {
        // Must run before texture_ changes, since flush binds texture_ for the vertices already
        // gathered.
        flush();
        texture_ = name;
    }
}

// Splits the quad along a-c into triangles a, b, c and a, c, d. uv0 belongs to a and uv1 to c;
// swapping a component between them flips the image.
void SpriteBatch::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, Vec4 color) {
    verts_.push_back({a, uv0, color});
    verts_.push_back({b, {uv0.x, uv1.y}, color});
    verts_.push_back({c, uv1, color});
    verts_.push_back({a, uv0, color});
    verts_.push_back({c, uv1, color});
    verts_.push_back({d, {uv1.x, uv0.y}, color});
}

// widths and colors need at least one entry per point; they are indexed without a check. Fewer
// than two points add nothing.
void SpriteBatch::ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths,
                         const std::vector<Color>& colors, Vec3 camPos, Vec3 camUp) {
    const size_t n = pts.size();
    if (n < 2) return;
    std::vector<Vec3> side(n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths
        // bends. The ends use themselves in place of the missing neighbour: of 4 points, the first
        // takes pts[1] - pts[0] and the last pts[3] - pts[2].
        const Vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
        const Vec3 view = pts[i] - camPos;
        Vec3 s = glm::cross(t, view);
        // Where the strip points straight at the camera, the cross product vanishes and gives no
        // sideways direction, so the camera's up vector stands in. If that fails too, as with
        // coinciding points, the width becomes zero there instead of normalize dividing by zero.
        if (glm::length(s) < 1e-6f) s = glm::cross(t, camUp);
        side[i] = glm::length(s) < 1e-6f ? Vec3(0) : glm::normalize(s) * (widths[i] * 0.5f);
    }
    auto v4 = [](Color c) { return Vec4(c.r, c.g, c.b, c.a); };
    for (size_t i = 0; i + 1 < n; ++i) {
        // u advances by point index, not by length: 5 points get 0, 0.25, 0.5, 0.75 and 1 however
        // far apart they are.
        const float u0 = static_cast<float>(i) / (n - 1), u1 = static_cast<float>(i + 1) / (n - 1);
        const Vec4 c0 = v4(colors[i]), c1 = v4(colors[i + 1]);
        // Neighbouring segments use the same side vector at their shared point, so the strip has
        // no gaps at bends.
        verts_.push_back({pts[i] - side[i], {u0, 0}, c0});
        verts_.push_back({pts[i] + side[i], {u0, 1}, c0});
        verts_.push_back({pts[i + 1] + side[i + 1], {u1, 1}, c1});
        verts_.push_back({pts[i] - side[i], {u0, 0}, c0});
        verts_.push_back({pts[i + 1] + side[i + 1], {u1, 1}, c1});
        verts_.push_back({pts[i + 1] - side[i + 1], {u1, 0}, c1});
    }
}

void SpriteBatch::flush() {
    if (verts_.empty()) return;
    // GL objects are made at the first real draw. Slot 1, the normal, stays disabled because
    // SpriteVertex has none.
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, pos));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, uv));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              (void*)offsetof(SpriteVertex, color));
    }
    glBindVertexArray(vao_);
    // A vertex array does not remember the GL_ARRAY_BUFFER binding, and the uploads below act on
    // that binding, so it is set on every flush.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = verts_.size() * sizeof(SpriteVertex);
    if (bytes > capacity_) {
        // At least doubles, so a slowly growing batch rarely reallocates: from 4000 bytes, a need
        // for 5000 gives 8000, and a need for 10000 gives 10000.
        capacity_ = std::max(bytes, capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());
    // texture_ is 0 when useTexture was not called since begin; the cache's texture for null is
    // used then.
    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_ : cache_.texture(nullptr));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size()));
    ++stats_.drawCalls;
    verts_.clear();
}
