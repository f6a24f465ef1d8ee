#include "platform/render/gl/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <glm/ext/matrix_clip_space.hpp>
#include <unordered_map>

#include "platform/assets/Font.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/FlareLayer.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Quality.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/gl/Shader.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/system/Screen.h"
#include "platform/system/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

struct MeshVertex {
    Vec3 pos, normal;
    Vec2 uv;
    Vec4 color;
};

struct SpriteVertex {
    Vec3 pos;
    Vec2 uv;
    Vec4 color;
};

struct GpuMesh {
    std::weak_ptr<Mesh> source;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    int lastUsed = 0;
};

struct Target {
    GLuint fbo = 0, color = 0, depth = 0;  // color: texture, or renderbuffer when multisampled
    int width = 0, height = 0, samples = 0;
    bool texture = true;
};

enum class BlendMode { None, Alpha, Additive };

Vec4 toVec4(Color c) { return {c.r, c.g, c.b, c.a}; }
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    std::array<Vec4, 6> p;
    const glm::mat4 t = glm::transpose(m);
    p[0] = t[3] + t[0];
    p[1] = t[3] - t[0];
    p[2] = t[3] + t[1];
    p[3] = t[3] - t[1];
    p[4] = t[3] + t[2];
    p[5] = t[3] - t[2];
    for (Vec4& v : p) v /= glm::length(Vec3(v));
    return p;
}

bool boxVisible(const std::array<Vec4, 6>& planes, const Bounds& b) {
    for (const Vec4& p : planes) {
        const float r = glm::dot(b.extents, glm::abs(Vec3(p)));
        if (glm::dot(Vec3(p), b.center) + p.w < -r) return false;
    }
    return true;
}

std::shared_ptr<Texture> makeSoftDisc(int size, float hardness) {
    auto t = std::make_shared<Texture>(size, size, 4, "SoftDisc");
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1 - r, 0.0f, 1.0f);
            a = std::pow(a, hardness);
            t->setPixel(x, y, Color(1, 1, 1, a));
        }
    t->setWrap(Texture::Wrap::Clamp);
    return t;
}

std::shared_ptr<Texture> makeRing(int size) {
    auto t = std::make_shared<Texture>(size, size, 4, "FlareRing");
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a =
                std::exp(-std::pow((r - 0.8f) / 0.08f, 2.0f)) * 0.8f + std::clamp(1 - r, 0.0f, 1.0f) * 0.15f;
            t->setPixel(x, y, Color(1, 1, 1, std::clamp(a, 0.0f, 1.0f)));
        }
    t->setWrap(Texture::Wrap::Clamp);
    return t;
}

}  // namespace

struct GLRenderer::Impl {
    bool ok = false;
    Shader lit, sprite, backdrop, bright, blur, composite;
    GLuint emptyVao = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    size_t spriteCapacity = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    int frame = 0;

    Target msaa, scene, bloomA, bloomB, final;
    int screenW = 0, screenH = 0, sceneW = 0, sceneH = 0, samples = -1;

    std::shared_ptr<Texture> softDisc = makeSoftDisc(64, 1.6f);
    std::shared_ptr<Texture> glow = makeSoftDisc(64, 3.0f);
    std::shared_ptr<Texture> ring = makeRing(128);

    std::vector<SpriteVertex> verts;
    GLuint batchTexture = 0;

    // Lights of the frame, in the shader's layout.
    struct GpuLight {
        Vec4 pos, dir, color;
        Bounds reach;
        bool directional;
        float strength;
    };
    std::vector<GpuLight> lights;
    std::vector<int> uploadedLights{-1};

    RenderStats* stats = nullptr;

    // ---- resources -------------------------------------------------------

    GLuint texture(Texture* t) {
        if (!t) t = Texture::white().get();
        if (t->gpuGeneration != GpuRelease::generation()) t->gpuHandle = 0;  // made by an earlier context
        if (t->gpuHandle && t->gpuVersion == t->version()) return t->gpuHandle;
        if (!t->gpuHandle) {
            glGenTextures(1, &t->gpuHandle);
            t->gpuGeneration = GpuRelease::generation();
        }
        glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool one = t->channels() == 1;
        glTexImage2D(GL_TEXTURE_2D, 0, one ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0,
                     one ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, t->data().data());
        if (one) {
            const GLint swz[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz);
        }
        const bool linear = t->filter() == Texture::Filter::Linear;
        const bool mips = linear && !one && t->width() > 2 && t->height() > 2;
        if (mips) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mips     ? GL_LINEAR_MIPMAP_LINEAR
                        : linear ? GL_LINEAR
                                 : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = t->wrap() == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        t->gpuVersion = t->version();
        return t->gpuHandle;
    }

    GpuMesh* mesh(const std::shared_ptr<Mesh>& m) {
        if (!m || m->triangles().empty() || m->vertices().empty()) return nullptr;
        GpuMesh& g = meshes[m.get()];
        g.lastUsed = frame;
        if (g.vao && g.version == m->version() && g.source.lock() == m) return &g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.source = m;
        g.version = m->version();
        const auto& v = m->vertices();
        const auto& n = m->normals();
        const auto& uv = m->uv();
        const auto& col = m->colors();
        std::vector<Vec3> normals;
        if (n.size() != v.size()) {
            normals.assign(v.size(), Vec3(0));
            const auto& t = m->triangles();
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                if (t[i] >= v.size() || t[i + 1] >= v.size() || t[i + 2] >= v.size()) continue;
                const Vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
                for (int k = 0; k < 3; ++k) normals[t[i + k]] += f;
            }
            for (Vec3& x : normals) x = glm::length(x) > 0 ? glm::normalize(x) : Vec3(0, 1, 0);
        }
        std::vector<MeshVertex> data(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            data[i].pos = v[i];
            data[i].normal = n.size() == v.size() ? n[i] : normals[i];
            data[i].uv = uv.size() == v.size() ? uv[i] : Vec2(0);
            data[i].color = col.size() == v.size() ? toVec4(col[i]) : Vec4(1);
        }
        std::vector<uint32_t> idx;
        idx.reserve(m->triangles().size());
        for (uint32_t i : m->triangles()) idx.push_back(i < v.size() ? i : 0);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(MeshVertex), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 4, idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, pos));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              (void*)offsetof(MeshVertex, normal));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              (void*)offsetof(MeshVertex, color));
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(idx.size());
        return &g;
    }

    void sweepMeshes() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired() || frame - it->second.lastUsed > 600) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    void freeTarget(Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) {
            if (t.texture)
                glDeleteTextures(1, &t.color);
            else
                glDeleteRenderbuffers(1, &t.color);
        }
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = Target{};
    }

    bool makeTarget(Target& t, int w, int h, GLenum format, int samples, bool depth) {
        freeTarget(t);
        t.width = w, t.height = h, t.samples = samples;
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        if (samples > 0) {
            t.texture = false;
            glGenRenderbuffers(1, &t.color);
            glBindRenderbuffer(GL_RENDERBUFFER, t.color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        } else {
            glGenTextures(1, &t.color);
            glBindTexture(GL_TEXTURE_2D, t.color);
            glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA,
                         format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        }
        if (depth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            if (samples > 0)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete;
    }

    bool ensureTargets(int w, int h) {
        const QualitySettings& q = Quality::current();
        const int sw = std::max(1, static_cast<int>(std::lround(w * q.renderScale)));
        const int sh = std::max(1, static_cast<int>(std::lround(h * q.renderScale)));
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const int wantSamples = std::min(Quality::appliedMsaaSamples(), static_cast<int>(maxSamples));
        if (w == screenW && h == screenH && sw == sceneW && sh == sceneH && wantSamples == samples)
            return true;
        screenW = w, screenH = h, sceneW = sw, sceneH = sh, samples = wantSamples;
        bool good = true;
        if (samples > 0)
            good &= makeTarget(msaa, sw, sh, GL_RGBA16F, samples, true);
        else
            freeTarget(msaa);
        good &= makeTarget(scene, sw, sh, GL_RGBA16F, 0, true);
        good &= makeTarget(bloomA, std::max(1, sw / 4), std::max(1, sh / 4), GL_RGBA16F, 0, false);
        good &= makeTarget(bloomB, std::max(1, sw / 4), std::max(1, sh / 4), GL_RGBA16F, 0, false);
        good &= makeTarget(final, w, h, GL_RGBA8, 0, false);
        if (!good) Log::error("Renderer: frame buffers incomplete");
        return good;
    }

    // ---- sprite batches ----------------------------------------------------

    void spriteBegin(const Mat4& mvp, BlendMode blend, bool depthTest, bool depthWrite) {
        sprite.use();
        sprite.set("uMVP", mvp);
        sprite.set("uTex", 0);
        glActiveTexture(GL_TEXTURE0);
        setBlend(blend);
        if (depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        glDisable(GL_CULL_FACE);
        verts.clear();
        batchTexture = 0;
    }

    void setBlend(BlendMode b) {
        if (b == BlendMode::None) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        if (b == BlendMode::Alpha)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    }

    void useTexture(Texture* t) {
        const GLuint name = texture(t);
        if (name != batchTexture) {
            flush();
            batchTexture = name;
        }
    }

    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, Vec4 color) {
        // a bottom-left, b top-left, c top-right, d bottom-right
        verts.push_back({a, uv0, color});
        verts.push_back({b, {uv0.x, uv1.y}, color});
        verts.push_back({c, uv1, color});
        verts.push_back({a, uv0, color});
        verts.push_back({c, uv1, color});
        verts.push_back({d, {uv1.x, uv0.y}, color});
    }

    void flush() {
        if (verts.empty()) return;
        if (!spriteVao) {
            glGenVertexArrays(1, &spriteVao);
            glGenBuffers(1, &spriteVbo);
            glBindVertexArray(spriteVao);
            glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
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
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        const size_t bytes = verts.size() * sizeof(SpriteVertex);
        if (bytes > spriteCapacity) {
            spriteCapacity = std::max(bytes, spriteCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, spriteCapacity, nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts.data());
        glBindTexture(GL_TEXTURE_2D, batchTexture ? batchTexture : texture(nullptr));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        ++stats->drawCalls;
        verts.clear();
    }

    // ---- the 3D view -------------------------------------------------------

    void gatherLights(const Scene& s) {
        lights.clear();
        for (Light* l : ActiveComponents<Light>::inScene(s)) {
            if (l->intensity() <= 0 || l->gameObject().isDestroyed()) continue;
            const GameObject& o = l->gameObject();
            GpuLight g;
            const Color c = l->color();
            const float type = l->type() == Light::Type::Directional ? 0
                               : l->type() == Light::Type::Point     ? 1
                                                                     : 2;
            g.pos = Vec4(o.position(), type);
            g.dir = Vec4(o.forward(), std::cos(l->spotAngle() * 0.5f * kDegToRad));
            g.color = Vec4(c.r * l->intensity(), c.g * l->intensity(), c.b * l->intensity(), l->range());
            g.directional = type == 0;
            g.reach = {o.position(), Vec3(l->range())};
            g.strength = l->intensity();
            lights.push_back(g);
        }
        std::stable_sort(lights.begin(), lights.end(), [](const GpuLight& a, const GpuLight& b) {
            if (a.directional != b.directional) return a.directional;
            return a.strength > b.strength;
        });
        uploadedLights.assign(1, -1);
    }

    // The lights that matter most to an object, at most the quality's count.
    void uploadLightsFor(const Bounds& b) {
        const int maxLights = std::min(Quality::current().maxLights, 32);
        std::vector<int> pick;
        if (static_cast<int>(lights.size()) <= maxLights) {
            for (int i = 0; i < static_cast<int>(lights.size()); ++i) pick.push_back(i);
        } else {
            std::vector<std::pair<float, int>> scored;
            for (int i = 0; i < static_cast<int>(lights.size()); ++i) {
                const GpuLight& l = lights[i];
                float score;
                if (l.directional) {
                    score = 1e9f + l.strength;
                } else {
                    const Vec3 d = glm::max(glm::abs(b.center - Vec3(l.pos)) - b.extents, Vec3(0));
                    const float dist = glm::length(d);
                    if (dist > l.color.w) continue;
                    score = l.strength / (1 + dist * dist);
                }
                scored.push_back({score, i});
            }
            std::sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first > y.first; });
            for (int i = 0; i < static_cast<int>(scored.size()) && i < maxLights; ++i)
                pick.push_back(scored[i].second);
        }
        if (pick == uploadedLights) return;
        uploadedLights = pick;
        std::array<Vec4, 32> p, d, c;
        for (size_t i = 0; i < pick.size(); ++i) {
            p[i] = lights[pick[i]].pos;
            d[i] = lights[pick[i]].dir;
            c[i] = lights[pick[i]].color;
        }
        const int n = static_cast<int>(pick.size());
        lit.set("uLightCount", n);
        lit.setArray("uLightPos", p.data(), n);
        lit.setArray("uLightDir", d.data(), n);
        lit.setArray("uLightColor", c.data(), n);
        stats->lightsUsed = std::max(stats->lightsUsed, n);
    }

    struct DrawItem {
        MeshRenderer* renderer;
        Material* material;
        GpuMesh* mesh;
        float distance;
        int queue;
    };

    void drawMeshes(std::vector<DrawItem>& items, const Camera& cam, bool transparent) {
        if (items.empty()) return;
        lit.use();
        lit.set("uTex", 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // front faces are clockwise on screen in this world
        glDepthMask(transparent ? GL_FALSE : GL_TRUE);
        const Mat4 vp = cam.viewProjectionMatrix();
        lit.set("uViewProj", vp);
        lit.set("uCamPos", cam.gameObject().position());
        const Color amb = Light::ambient();
        lit.set("uAmbient", Vec3(amb.r, amb.g, amb.b));
        lit.set("uSpecular", Quality::current().specular ? 1 : 0);
        uploadedLights.assign(1, -1);
        Material* lastMat = nullptr;
        for (const DrawItem& it : items) {
            Material& m = *it.material;
            if (&m != lastMat) {
                lastMat = &m;
                const Color c = m.finalColor();
                lit.set("uColor", toVec4(c));
                const Color e = m.emission();
                lit.set("uEmission", Vec3(e.r, e.g, e.b));
                lit.set("uUnlit", m.unlit() ? 1 : 0);
                lit.set("uGloss", m.glossiness());
                lit.set("uCutout", m.blend() == Material::Blend::Cutout ? 1 : 0);
                lit.set("uCutoff", m.cutoff());
                lit.set("uTexST", Vec4(m.mainTextureScale(), m.mainTextureOffset()));
                glBindTexture(GL_TEXTURE_2D, texture(m.mainTexture().get()));
                setBlend(m.blend() == Material::Blend::Additive ? BlendMode::Additive
                         : transparent                          ? BlendMode::Alpha
                                                                : BlendMode::None);
            }
            const Mat4& model = it.renderer->gameObject().localToWorld();
            lit.set("uModel", model);
            lit.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(model))));
            const Color edge = it.renderer->dissolveEdgeColor();
            lit.set("uDissolve", it.renderer->dissolveAmount());
            lit.set("uDissolveEdge", Vec3(edge.r, edge.g, edge.b));
            uploadLightsFor(it.renderer->worldBounds());
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
            ++stats->drawCalls;
            ++stats->meshesDrawn;
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    void drawBackdrop(const Scene& s, const Camera& cam) {
        const Backdrop* b = Backdrop::forScene(s);
        const Backdrop::Look look = b ? b->look() : Backdrop::Look{};
        backdrop.use();
        backdrop.set("uInvViewProj", glm::inverse(cam.viewProjectionMatrix()));
        backdrop.set("uCamPos", cam.gameObject().position());
        auto rgb = [](Color c) { return Vec3(c.r, c.g, c.b); };
        backdrop.set("uZenith", rgb(look.zenith));
        backdrop.set("uHorizon", rgb(look.horizon));
        backdrop.set("uNebulaA", rgb(look.nebulaA));
        backdrop.set("uNebulaB", rgb(look.nebulaB));
        backdrop.set("uNebula", look.nebulaStrength);
        backdrop.set("uStars", look.starDensity);
        backdrop.set("uStarBright", look.starBrightness);
        backdrop.set("uStarLayers", Quality::current().backdropStars);
        backdrop.set("uSunDir", look.sunDirection);
        backdrop.set("uSunColor", rgb(look.sunColor));
        backdrop.set("uSeed", look.seed);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats->drawCalls;
        glDepthMask(GL_TRUE);
    }

    void ribbon(const std::vector<Vec3>& pts, const std::vector<float>& widths,
                const std::vector<Color>& colors, Vec3 camPos, Vec3 camUp) {
        const size_t n = pts.size();
        if (n < 2) return;
        std::vector<Vec3> side(n);
        for (size_t i = 0; i < n; ++i) {
            const Vec3 t = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
            const Vec3 view = pts[i] - camPos;
            Vec3 s = glm::cross(t, view);
            if (glm::length(s) < 1e-6f) s = glm::cross(t, camUp);
            side[i] = glm::length(s) < 1e-6f ? Vec3(0) : glm::normalize(s) * (widths[i] * 0.5f);
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const float u0 = static_cast<float>(i) / (n - 1), u1 = static_cast<float>(i + 1) / (n - 1);
            const Vec4 c0 = toVec4(colors[i]), c1 = toVec4(colors[i + 1]);
            verts.push_back({pts[i] - side[i], {u0, 0}, c0});
            verts.push_back({pts[i] + side[i], {u0, 1}, c0});
            verts.push_back({pts[i + 1] + side[i + 1], {u1, 1}, c1});
            verts.push_back({pts[i] - side[i], {u0, 0}, c0});
            verts.push_back({pts[i + 1] + side[i + 1], {u1, 1}, c1});
            verts.push_back({pts[i + 1] - side[i + 1], {u1, 0}, c1});
        }
    }

    static Color lerpColor(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    void drawLines(const Scene& s, const Camera& cam, bool onTop) {
        std::vector<LineRenderer*> lines;
        for (LineRenderer* l : ActiveComponents<LineRenderer>::inScene(s))
            if (l->onTop() == onTop && l->positionCount() >= 2 && !l->gameObject().isDestroyed())
                lines.push_back(l);
        if (lines.empty()) return;
        std::stable_sort(lines.begin(), lines.end(), [](LineRenderer* a, LineRenderer* b) {
            return a->sortingOrder() < b->sortingOrder();
        });
        spriteBegin(cam.viewProjectionMatrix(), BlendMode::Alpha, !onTop, false);
        const Vec3 camPos = cam.gameObject().position(), camUp = cam.gameObject().up();
        for (LineRenderer* l : lines) {
            const std::vector<Vec3> pts = l->worldPositions();
            std::vector<float> w(pts.size());
            std::vector<Color> c(pts.size());
            const Color tint = l->material() ? l->material()->finalColor() : Color::white();
            for (size_t i = 0; i < pts.size(); ++i) {
                const float t = pts.size() > 1 ? static_cast<float>(i) / (pts.size() - 1) : 0;
                w[i] = l->startWidth() + (l->endWidth() - l->startWidth()) * t;
                c[i] = mul(lerpColor(l->startColor(), l->endColor(), t), tint);
            }
            useTexture(l->material() ? l->material()->mainTexture().get() : nullptr);
            ribbon(pts, w, c, camPos, camUp);
        }
        flush();
    }

    void drawTrails(const Scene& s, const Camera& cam, float now) {
        auto trails = ActiveComponents<TrailRenderer>::inScene(s);
        if (trails.empty()) return;
        spriteBegin(cam.viewProjectionMatrix(), BlendMode::Alpha, true, false);
        const Vec3 camPos = cam.gameObject().position(), camUp = cam.gameObject().up();
        for (TrailRenderer* tr : trails) {
            if (tr->positionCount() < 1 || tr->gameObject().isDestroyed()) continue;
            std::vector<Vec3> pts;
            std::vector<float> w;
            std::vector<Color> c;
            const Color tint = tr->material() ? tr->material()->finalColor() : Color::white();
            auto add = [&](Vec3 p, float age) {
                const float t = std::clamp(age / std::max(tr->time(), 1e-3f), 0.0f, 1.0f);
                pts.push_back(p);
                w.push_back(tr->startWidth() + (tr->endWidth() - tr->startWidth()) * t);
                c.push_back(mul(lerpColor(tr->startColor(), tr->endColor(), t), tint));
            };
            // Newest first: the head sits on the object.
            if (tr->emitting()) add(tr->gameObject().position(), 0);
            const auto& points = tr->points();
            for (auto it = points.rbegin(); it != points.rend(); ++it) add(it->position, now - it->time);
            useTexture(tr->material() ? tr->material()->mainTexture().get() : nullptr);
            ribbon(pts, w, c, camPos, camUp);
        }
        flush();
    }

    void drawParticles(const Scene& s, const Camera& cam) {
        auto systems = ActiveComponents<ParticleSystem>::inScene(s);
        if (systems.empty()) return;
        const Vec3 right = cam.gameObject().right(), up = cam.gameObject().up();
        for (int pass = 0; pass < 2; ++pass) {
            const bool additive = pass == 1;
            spriteBegin(cam.viewProjectionMatrix(), additive ? BlendMode::Additive : BlendMode::Alpha, true,
                        false);
            for (ParticleSystem* ps : systems) {
                if (ps->settings().additive != additive || ps->particleCount() == 0) continue;
                useTexture(ps->settings().texture ? ps->settings().texture.get() : softDisc.get());
                for (const auto& p : ps->particles()) {
                    const Vec3 c = ps->worldPosition(p);
                    const float h = ps->sizeAt(p) * 0.5f;
                    const float cr = std::cos(p.rotation) * h, sr = std::sin(p.rotation) * h;
                    const Vec3 r = right * cr + up * sr, u = up * cr - right * sr;
                    quad(c - r - u, c - r + u, c + r + u, c + r - u, Vec2(0), Vec2(1),
                         toVec4(ps->colorAt(p)));
                }
            }
            flush();
        }
    }

    void drawTextMeshes(const Scene& s, const Camera& cam, bool onTop) {
        auto texts = ActiveComponents<TextMesh>::inScene(s);
        bool any = false;
        for (TextMesh* t : texts) any |= t->onTop() == onTop && !t->text().empty();
        if (!any) return;
        spriteBegin(cam.viewProjectionMatrix(), BlendMode::Alpha, !onTop, false);
        for (TextMesh* t : texts) {
            if (t->onTop() != onTop || t->text().empty() || t->gameObject().isDestroyed()) continue;
            auto font = t->resolvedFont();
            if (!font) continue;
            Font::LayoutOptions o;
            o.pixelSize = t->fontSize();
            o.anchor = TextAnchor::LowerLeft;
            Font::Layout lay = font->layout(t->text(), o);
            const int a = static_cast<int>(t->anchor());
            const Vec2 origin(-lay.size.x * (a % 3) * 0.5f, -lay.size.y * (2 - a / 3) * 0.5f);
            const GameObject& go = t->gameObject();
            const Vec3 sc = go.lossyScale();
            const float k = t->characterSize() / std::max(font->lineHeight(o.pixelSize), 1.0f);
            const Vec3 right = (t->faceCamera() ? cam.gameObject().right() : go.right()) * (k * sc.x);
            const Vec3 up = (t->faceCamera() ? cam.gameObject().up() : go.up()) * (k * sc.y);
            const Vec3 p0 = go.position();
            useTexture(lay.atlas.get());
            const Vec4 col = toVec4(t->color());
            auto at = [&](Vec2 q) { return p0 + right * (q.x + origin.x) + up * (q.y + origin.y); };
            for (const auto& q : lay.quads)
                quad(at(q.min), at({q.min.x, q.max.y}), at(q.max), at({q.max.x, q.min.y}), q.uv0, q.uv1, col);
        }
        flush();
    }

    // Whether an opaque piece stands between the eye and a flare's source (by its box).
    static bool occluded(const Scene& s, Vec3 eye, Vec3 source, const GameObject& owner) {
        const Vec3 d = source - eye;
        for (MeshRenderer* mr : ActiveComponents<MeshRenderer>::inScene(s)) {
            if (mr->gameObject().isDescendantOf(&owner) || !mr->mesh() || mr->dissolveAmount() >= 1) continue;
            const auto& mats = mr->sharedMaterials();
            if (mats.empty() || !mats.front() || mats.front()->transparent()) continue;
            const Bounds b = mr->worldBounds();
            float t0 = 0, t1 = 1;
            bool hit = true;
            for (int i = 0; i < 3 && hit; ++i) {
                const float lo = b.center[i] - b.extents[i], hi = b.center[i] + b.extents[i];
                if (std::abs(d[i]) < 1e-9f) {
                    hit = eye[i] >= lo && eye[i] <= hi;
                    continue;
                }
                float a = (lo - eye[i]) / d[i], c = (hi - eye[i]) / d[i];
                if (a > c) std::swap(a, c);
                t0 = std::max(t0, a), t1 = std::min(t1, c);
                hit = t0 <= t1;
            }
            if (hit) return true;
        }
        return false;
    }

    void drawFlares(const Scene& s, const Camera& cam) {
        const FlareLayer* layer = cam.getComponent<FlareLayer>();
        if (!layer || !layer->isActiveAndEnabled()) return;
        auto flares = ActiveComponents<LensFlare>::inScene(s);
        if (flares.empty()) return;
        const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(sceneW), 0.0f, static_cast<float>(sceneH));
        spriteBegin(ortho, BlendMode::Additive, false, false);
        const Vec2 centre(sceneW * 0.5f, sceneH * 0.5f);
        const float unit = static_cast<float>(sceneH);
        for (LensFlare* f : flares) {
            const Vec3 v = cam.worldToViewportPoint(f->gameObject().position());
            if (v.z <= 0 || v.x < -0.1f || v.x > 1.1f || v.y < -0.1f || v.y > 1.1f) continue;
            if (occluded(s, cam.gameObject().position(), f->gameObject().position(), f->gameObject()))
                continue;
            const Vec2 p(v.x * sceneW, v.y * sceneH);
            const float edge = std::clamp(1 - glm::length(Vec2(v) - Vec2(0.5f)) * 1.2f, 0.0f, 1.0f);
            const float b = f->brightness() * (0.4f + 0.6f * edge);
            const Color c = f->color();
            struct Piece {
                float t, size, alpha;
                Texture* tex;
                Color tint;
            };
            const Piece pieces[] = {
                {0.0f, 0.45f, 0.9f, glow.get(), c},
                {0.0f, 0.10f, 1.0f, softDisc.get(), Color::white()},
                {0.4f, 0.06f, 0.35f, softDisc.get(), {0.6f, 0.8f, 1.0f, 1}},
                {0.7f, 0.12f, 0.25f, ring.get(), c},
                {1.2f, 0.05f, 0.4f, softDisc.get(), {1.0f, 0.6f, 0.8f, 1}},
                {1.6f, 0.18f, 0.2f, ring.get(), {0.6f, 1.0f, 0.8f, 1}},
            };
            for (const Piece& pc : pieces) {
                useTexture(pc.tex);
                const Vec2 at = p + (centre - p) * pc.t;
                const float h = pc.size * unit * 0.5f * (0.6f + 0.4f * f->brightness());
                const Vec4 col(pc.tint.r, pc.tint.g, pc.tint.b, pc.alpha * b);
                quad(Vec3(at - h, 0), Vec3(at.x - h, at.y + h, 0), Vec3(at + h, 0),
                     Vec3(at.x + h, at.y - h, 0), Vec2(0), Vec2(1), col);
            }
        }
        flush();
    }

    void fullscreen(Shader& s) {
        (void)s;
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats->drawCalls;
    }

    // ---- the interface -------------------------------------------------------

    static Vec3 toScreen(const glm::mat3& m, Vec2 p) { return Vec3(Vec2(m * glm::vec3(p, 1)), 0); }

    void drawImage(Image& img, const RectTransform::Frame& f) {
        Rect r = f.rect;
        Texture* tex = img.texture().get();
        if (img.preserveAspect() && tex) {
            const float ta = static_cast<float>(tex->width()) / tex->height();
            const float ra = r.width / std::max(r.height, 1e-4f);
            if (ra > ta) {
                const float w = r.height * ta;
                r.x += (r.width - w) * 0.5f, r.width = w;
            } else {
                const float h = r.width / ta;
                r.y += (r.height - h) * 0.5f, r.height = h;
            }
        }
        useTexture(tex);
        const Vec4 col = toVec4(img.color());
        const Rect uv = img.uvRect();
        const Vec4 bd = img.sliceBorder();
        if (!tex || (bd.x <= 0 && bd.y <= 0 && bd.z <= 0 && bd.w <= 0)) {
            quad(toScreen(f.toScreen, r.min()), toScreen(f.toScreen, {r.x, r.y + r.height}),
                 toScreen(f.toScreen, r.max()), toScreen(f.toScreen, {r.x + r.width, r.y}), uv.min(),
                 uv.max(), col);
            return;
        }
        // Nine slices: corners keep their size.
        const float s = img.borderScale();
        const float xs[4] = {r.x, r.x + std::min(bd.x * s, r.width / 2),
                             r.x + r.width - std::min(bd.z * s, r.width / 2), r.x + r.width};
        const float ys[4] = {r.y, r.y + std::min(bd.y * s, r.height / 2),
                             r.y + r.height - std::min(bd.w * s, r.height / 2), r.y + r.height};
        const float us[4] = {0, bd.x / tex->width(), 1 - bd.z / tex->width(), 1};
        const float vs[4] = {0, bd.y / tex->height(), 1 - bd.w / tex->height(), 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                quad(toScreen(f.toScreen, {xs[i], ys[j]}), toScreen(f.toScreen, {xs[i], ys[j + 1]}),
                     toScreen(f.toScreen, {xs[i + 1], ys[j + 1]}), toScreen(f.toScreen, {xs[i + 1], ys[j]}),
                     {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, col);
            }
    }

    // Lays a text out at the pixel size it shows at, in the element's own units.
    void drawText(Font& font, const std::string& str, int fontSize, TextAnchor anchor, bool wrap,
                  float lineSpacing, Color color, const RectTransform::Frame& f, Vec2 offset) {
        const float s = std::max(glm::length(Vec2(f.toScreen[0])), 1e-3f);
        const int px = std::clamp(static_cast<int>(std::lround(fontSize * s)), 4, 256);
        const float k = static_cast<float>(fontSize) / px;  // element units per laid-out pixel
        Font::LayoutOptions o;
        o.pixelSize = px;
        o.anchor = anchor;
        o.wrap = wrap;
        o.lineSpacing = lineSpacing;
        o.box = f.rect.size() / k;
        Font::Layout lay = font.layout(str, o);
        useTexture(lay.atlas.get());
        const Vec4 col = toVec4(color);
        const Vec2 base = f.rect.min() + offset;
        for (const auto& q : lay.quads) {
            const Vec2 a = base + q.min * k, b = base + q.max * k;
            quad(toScreen(f.toScreen, a), toScreen(f.toScreen, {a.x, b.y}), toScreen(f.toScreen, b),
                 toScreen(f.toScreen, {b.x, a.y}), q.uv0, q.uv1, col);
        }
    }

    void drawCaret(InputField& field) {
        Text* t = field.textComponent();
        if (!t || !t->isActiveAndEnabled()) return;
        auto font = t->resolvedFont();
        const RectTransform* rt = t->rectTransformIfAny();
        if (!font || !rt) return;
        const RectTransform::Frame f = rt->frame();
        const float s = std::max(glm::length(Vec2(f.toScreen[0])), 1e-3f);
        const int px = std::clamp(static_cast<int>(std::lround(t->fontSize() * s)), 4, 256);
        const float k = static_cast<float>(t->fontSize()) / px;
        const std::u32string shown = decodeUtf8(field.displayText());
        const int caret = std::clamp(field.caretPosition(), 0, static_cast<int>(shown.size()));
        const float before = font->measureWidth(encodeUtf8(shown.substr(0, caret)), px) * k;
        const float total = font->measureWidth(encodeUtf8(shown), px) * k;
        const int a = static_cast<int>(t->alignment());
        const Rect& r = f.rect;
        const float x0 = a % 3 == 0 ? r.x : a % 3 == 1 ? r.center().x - total / 2 : r.x + r.width - total;
        const float lineH = font->lineHeight(px) * k;
        const float top = a / 3 == 0 ? r.y + r.height : a / 3 == 1 ? r.center().y + lineH / 2 : r.y + lineH;
        const float x = x0 + before;
        const float w = std::max(1.5f / s, t->fontSize() * 0.06f);
        useTexture(nullptr);
        quad(toScreen(f.toScreen, {x, top - lineH * 0.9f}), toScreen(f.toScreen, {x, top - lineH * 0.1f}),
             toScreen(f.toScreen, {x + w, top - lineH * 0.1f}),
             toScreen(f.toScreen, {x + w, top - lineH * 0.9f}), Vec2(0), Vec2(1), toVec4(t->color()));
    }

    void drawCanvases(const Scene& s) {
        const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(screenW), 0.0f, static_cast<float>(screenH));
        for (Canvas* c : Canvas::inDrawOrder(s)) {
            if (!c->gameObject().activeInHierarchy()) continue;
            spriteBegin(ortho, BlendMode::Alpha, false, false);
            for (Graphic* g : c->graphicsInOrder()) {
                if (g->color().a <= 0.001f) continue;
                const RectTransform* rt = g->rectTransformIfAny();
                if (!rt) continue;
                const RectTransform::Frame f = rt->frame();
                if (auto* img = dynamic_cast<Image*>(g)) {
                    drawImage(*img, f);
                } else if (auto* txt = dynamic_cast<Text*>(g)) {
                    auto font = txt->resolvedFont();
                    if (!font || txt->text().empty()) continue;
                    if (txt->shadowOffset() > 0)
                        drawText(*font, txt->text(), txt->fontSize(), txt->alignment(), txt->wrap(),
                                 txt->lineSpacing(), Color(0, 0, 0, txt->color().a * 0.6f), f,
                                 Vec2(txt->shadowOffset(), -txt->shadowOffset()));
                    drawText(*font, txt->text(), txt->fontSize(), txt->alignment(), txt->wrap(),
                             txt->lineSpacing(), txt->color(), f, Vec2(0));
                }
                ++stats->widgetsDrawn;
            }
            for (InputField* field : c->gameObject().getComponentsInChildren<InputField>())
                if (field->caretVisible()) drawCaret(*field);
            flush();
        }
    }

    void drawOverlay() {
        const auto& cmds = Overlay::commands();
        if (cmds.empty()) return;
        const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(screenW), 0.0f, static_cast<float>(screenH));
        spriteBegin(ortho, BlendMode::Alpha, false, false);
        for (const Overlay::Command& c : cmds) {
            // Overlay rectangles are top-left based.
            Rect r(c.rect.x, screenH - (c.rect.y + c.rect.height), c.rect.width, c.rect.height);
            if (c.texture) {
                Vec2 uv0(0), uv1(1);
                const float ta = static_cast<float>(c.texture->width()) / c.texture->height();
                const float ra = r.width / std::max(r.height, 1e-4f);
                if (c.scale == Overlay::ScaleMode::ScaleToFit) {
                    if (ra > ta) {
                        const float w = r.height * ta;
                        r.x += (r.width - w) / 2;
                        r.width = w;
                    } else {
                        const float h = r.width / ta;
                        r.y += (r.height - h) / 2;
                        r.height = h;
                    }
                } else if (c.scale == Overlay::ScaleMode::ScaleAndCrop) {
                    if (ra > ta) {
                        const float v = ta / ra;
                        uv0.y = (1 - v) / 2;
                        uv1.y = 1 - uv0.y;
                    } else {
                        const float u = ra / ta;
                        uv0.x = (1 - u) / 2;
                        uv1.x = 1 - uv0.x;
                    }
                }
                useTexture(c.texture.get());
                quad(Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0), Vec3(r.x + r.width, r.y + r.height, 0),
                     Vec3(r.x + r.width, r.y, 0), uv0, uv1, toVec4(c.color));
            } else if (!c.text.empty()) {
                auto font = Font::defaultFont();
                if (!font) continue;
                RectTransform::Frame f;
                f.rect = Rect(0, 0, r.width, r.height);
                f.toScreen = glm::mat3(1);
                f.toScreen[2] = glm::vec3(r.x, r.y, 1);
                drawText(*font, c.text, c.fontSize, c.anchor, true, 1, c.color, f, Vec2(0));
            }
        }
        flush();
    }
};

// ---- GLRenderer ---------------------------------------------------------------

GLRenderer::GLRenderer(Window* window) : impl_(std::make_unique<Impl>()), window_(window) {
    Impl& r = *impl_;
    r.stats = &stats_;
    using namespace ShaderSources;
    r.ok = r.lit.build("lit", kLitVertex, kLitFragment) &&
           r.sprite.build("sprite", kSpriteVertex, kSpriteFragment) &&
           r.backdrop.build("backdrop", kFullscreenVertex, kBackdropFragment) &&
           r.bright.build("bright", kFullscreenVertex, kBrightFragment) &&
           r.blur.build("blur", kFullscreenVertex, kBlurFragment) &&
           r.composite.build("composite", kFullscreenVertex, kCompositeFragment);
    glGenVertexArrays(1, &r.emptyVao);
    GpuRelease::setActive(true);
    if (!r.ok) Log::error("Renderer: shaders failed to build");
}

GLRenderer::~GLRenderer() {
    Impl& r = *impl_;
    for (auto& [k, g] : r.meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (Target* t : {&r.msaa, &r.scene, &r.bloomA, &r.bloomB, &r.final}) r.freeTarget(*t);
    if (r.spriteVao) glDeleteVertexArrays(1, &r.spriteVao);
    if (r.spriteVbo) glDeleteBuffers(1, &r.spriteVbo);
    glDeleteVertexArrays(1, &r.emptyVao);
    // Textures still alive keep stale handles; without a context they are never drawn again.
    GpuRelease::setActive(false);
}

bool GLRenderer::ok() const { return impl_->ok; }

void GLRenderer::render(Scene& scene) {
    Impl& r = *impl_;
    if (!r.ok) return;
    stats_ = RenderStats{};
    ++r.frame;
    if (auto gone = GpuRelease::takeTextures(); !gone.empty())
        glDeleteTextures(static_cast<GLsizei>(gone.size()), gone.data());
    if (r.frame % 300 == 0) r.sweepMeshes();

    const int w = window_ ? window_->drawableWidth() : Screen::width();
    const int h = window_ ? window_->drawableHeight() : Screen::height();
    if (!r.ensureTargets(std::max(w, 1), std::max(h, 1))) return;

    Camera* cam = Camera::mainIn(scene);
    if (!cam) {
        for (Camera* c : ActiveComponents<Camera>::inScene(scene))
            if (!cam || c->depth() < cam->depth()) cam = c;
    }

    const GLuint sceneFbo = r.samples > 0 ? r.msaa.fbo : r.scene.fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, r.sceneW, r.sceneH);
    glDepthMask(GL_TRUE);
    const Color bg = cam ? cam->backgroundColor() : Color::black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    PostProcess* post = nullptr;
    if (cam) {
        // The camera draws at the scene's aspect even when the render scale rounds it.
        if (cam->clearFlags() == Camera::ClearFlags::Backdrop) r.drawBackdrop(scene, *cam);
        r.gatherLights(scene);
        const auto planes = frustumPlanes(cam->viewProjectionMatrix());
        const Vec3 camPos = cam->gameObject().position();
        std::vector<Impl::DrawItem> opaque, transparent;
        for (MeshRenderer* mr : ActiveComponents<MeshRenderer>::inScene(scene)) {
            if (mr->gameObject().isDestroyed() || mr->dissolveAmount() >= 1) continue;
            GpuMesh* g = r.mesh(mr->mesh());
            if (!g) continue;
            const Bounds wb = mr->worldBounds();
            if (!boxVisible(planes, wb)) {
                ++stats_.meshesCulled;
                continue;
            }
            const float dist = glm::distance(camPos, wb.center);
            static Material fallback("Default", Color(0.8f, 0.8f, 0.8f, 1));
            const auto& mats = mr->sharedMaterials();
            if (mats.empty()) opaque.push_back({mr, &fallback, g, dist, 2000});
            for (const auto& m : mats) {
                Material* mat = m ? m.get() : &fallback;
                (mat->transparent() ? transparent : opaque).push_back({mr, mat, g, dist, mat->renderQueue()});
            }
        }
        std::stable_sort(opaque.begin(), opaque.end(), [](const Impl::DrawItem& a, const Impl::DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.renderer->sortingOrder() != b.renderer->sortingOrder())
                return a.renderer->sortingOrder() < b.renderer->sortingOrder();
            return a.material < b.material;
        });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const Impl::DrawItem& a, const Impl::DrawItem& b) {
                             if (a.queue != b.queue) return a.queue < b.queue;
                             if (a.renderer->sortingOrder() != b.renderer->sortingOrder())
                                 return a.renderer->sortingOrder() < b.renderer->sortingOrder();
                             return a.distance > b.distance;
                         });
        r.drawMeshes(opaque, *cam, false);
        r.drawMeshes(transparent, *cam, true);
        r.drawParticles(scene, *cam);
        r.drawTrails(scene, *cam, Time::time());
        r.drawLines(scene, *cam, false);
        r.drawTextMeshes(scene, *cam, false);
        r.drawLines(scene, *cam, true);
        r.drawTextMeshes(scene, *cam, true);
        r.drawFlares(scene, *cam);
        post = cam->getComponent<PostProcess>();
        if (post && (!post->isActiveAndEnabled() || !Quality::current().postProcessing)) post = nullptr;
    }

    if (r.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msaa.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.scene.fbo);
        glBlitFramebuffer(0, 0, r.sceneW, r.sceneH, 0, 0, r.sceneW, r.sceneH, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    const bool bloom = post && post->bloom() && post->bloomIntensity() > 0;
    if (bloom) {
        glBindFramebuffer(GL_FRAMEBUFFER, r.bloomA.fbo);
        glViewport(0, 0, r.bloomA.width, r.bloomA.height);
        r.bright.use();
        r.bright.set("uTex", 0);
        r.bright.set("uThreshold", post->bloomThreshold());
        glBindTexture(GL_TEXTURE_2D, r.scene.color);
        r.fullscreen(r.bright);
        r.blur.use();
        r.blur.set("uTex", 0);
        for (int i = 0; i < 2; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, r.bloomB.fbo);
            r.blur.set("uStep", Vec2(1.5f / r.bloomA.width, 0));
            glBindTexture(GL_TEXTURE_2D, r.bloomA.color);
            r.fullscreen(r.blur);
            glBindFramebuffer(GL_FRAMEBUFFER, r.bloomA.fbo);
            r.blur.set("uStep", Vec2(0, 1.5f / r.bloomA.height));
            glBindTexture(GL_TEXTURE_2D, r.bloomB.color);
            r.fullscreen(r.blur);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, r.final.fbo);
    glViewport(0, 0, r.screenW, r.screenH);
    r.composite.use();
    r.composite.set("uScene", 0);
    r.composite.set("uBloom", 1);
    r.composite.set("uBloomIntensity", bloom ? post->bloomIntensity() : 0.0f);
    r.composite.set("uVignette", post && post->vignette() ? post->vignetteIntensity() : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.bloomA.color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.scene.color);
    r.fullscreen(r.composite);

    r.drawCanvases(scene);
    reportGlErrors();
}

void GLRenderer::reportGlErrors() {
    // Once per kind of error, so a broken frame does not flood the log.
    static std::vector<GLenum> seen;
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
    if (r.ok && r.final.fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, r.final.fbo);
        glViewport(0, 0, r.screenW, r.screenH);
        r.drawOverlay();
    }
    Overlay::endFrame();
    if (!r.ok || !r.final.fbo || !window_ || !present_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.final.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, r.screenW, r.screenH, 0, 0, window_->drawableWidth(), window_->drawableHeight(),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    window_->swap();
}

std::shared_ptr<Texture> GLRenderer::readFrame() {
    Impl& r = *impl_;
    if (!r.final.fbo) return nullptr;
    auto t = std::make_shared<Texture>(r.screenW, r.screenH, 4, "Frame");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.final.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, r.screenW, r.screenH, GL_RGBA, GL_UNSIGNED_BYTE, t->mutableData().data());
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
