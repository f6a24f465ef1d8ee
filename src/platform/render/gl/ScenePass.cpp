/*
 * Draws one scene, seen by one camera, into whatever frame buffer and viewport are current. draw
 * fixes the order: backdrop, opaque meshes, transparent meshes, particles, trails, then lines and
 * text in two rounds (the second for those marked on top), and flares last. Lights are gathered
 * before the meshes, because drawMeshes picks from that list for each object and sends the
 * uniforms again only when the pick changes. What is neither mesh nor backdrop goes through the
 * shared sprite batch, where each begin is paired with a flush before the next drawing method
 * starts.
 */
#include "platform/render/gl/ScenePass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>

#include "platform/assets/Font.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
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
#include "platform/render/Quality.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/render/gl/GpuCache.h"
#include "platform/render/gl/Shader.h"
#include "platform/render/gl/SpriteBatch.h"

namespace {

Vec4 toVec4(Color c) { return {c.r, c.g, c.b, c.a}; }
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// t is not clamped here; the callers keep it between 0 and 1.
Color lerpColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A point is inside the view when -w <= x <= w in clip space, and likewise for y and z, so each
// plane is the matrix's last row plus or minus another row. glm stores columns, hence the
// transpose to reach rows by index. The normals point inwards, and dividing by their length makes
// dot + w a distance in world units.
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
        // r is how far the box reaches along the plane's normal. With extents (1, 2, 3) and normal
        // (1, 0, 0) it is 1: a centre 1.5 behind the plane means the whole box is outside, while
        // 0.5 behind still counts as visible. A box near a corner of the view can pass all six
        // tests and yet be out of sight, which costs a draw but never loses an object.
        const float r = glm::dot(b.extents, glm::abs(Vec3(p)));
        if (glm::dot(Vec3(p), b.center) + p.w < -r) return false;
    }
    return true;
}

std::shared_ptr<Texture> makeSoftDisc(int size, float hardness) {
    auto t = std::make_shared<Texture>(size, size, 4, "SoftDisc");
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at the pixel's centre, mapped to -1..1: for size 64, x = 0 gives -0.984.
            // That keeps the disc symmetric.
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1 - r, 0.0f, 1.0f);
            // A higher hardness pulls the light towards the middle: halfway out, 1.6 leaves an
            // alpha of about 0.33 and 3.0 leaves 0.125. Corners lie beyond radius 1 and were
            // clamped to 0.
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
            // A narrow bell around radius 0.8 over a faint filled disc: alpha is 0.15 at the
            // centre, 0.83 on the ring and about 0.31 at radius 0.88.
            const float a =
                std::exp(-std::pow((r - 0.8f) / 0.08f, 2.0f)) * 0.8f + std::clamp(1 - r, 0.0f, 1.0f) * 0.15f;
            t->setPixel(x, y, Color(1, 1, 1, std::clamp(a, 0.0f, 1.0f)));
        }
    t->setWrap(Texture::Wrap::Clamp);
    return t;
}

}  // namespace

ScenePass::ScenePass(Shader& litShader, Shader& backdropShader, GLuint vao, SpriteBatch& spriteBatch,
                     GpuCache& gpuCache, RenderStats& renderStats)
    : lit(litShader),
      backdrop(backdropShader),
      emptyVao(vao),
      batch(spriteBatch),
      cache(gpuCache),
      stats(renderStats),
      softDisc(makeSoftDisc(64, 1.6f)),
      glow(makeSoftDisc(64, 3.0f)),
      ring(makeRing(128)) {}

ScenePass::~ScenePass() = default;

void ScenePass::draw(const Scene& scene, const Camera& cam, int w, int h) {
    sceneW = w, sceneH = h;
    // The camera draws at the scene's aspect even when the render scale rounds it.
    if (cam.clearFlags() == Camera::ClearFlags::Backdrop) drawBackdrop(scene, cam);
    gatherLights(scene);
    const auto planes = frustumPlanes(cam.viewProjectionMatrix());
    const Vec3 camPos = cam.gameObject().position();
    std::vector<DrawItem> opaque, transparent;
    for (MeshRenderer* mr : ActiveComponents<MeshRenderer>::inScene(scene)) {
        // Fully dissolved objects are dropped before the cache is asked, so they cause no upload.
        if (mr->gameObject().isDestroyed() || mr->dissolveAmount() >= 1) continue;
        // The draw items keep this raw pointer until both lists are drawn, so no cached mesh may
        // be deleted in between.
        GpuMesh* g = cache.mesh(mr->mesh());
        if (!g) continue;
        const Bounds wb = mr->worldBounds();
        if (!boxVisible(planes, wb)) {
            ++stats.meshesCulled;
            continue;
        }
        const float dist = glm::distance(camPos, wb.center);
        static Material fallback("Default", Color(0.8f, 0.8f, 0.8f, 1));
        const auto& mats = mr->sharedMaterials();
        if (mats.empty()) opaque.push_back({mr, &fallback, g, dist, 2000});
        // Each material adds an item that draws the whole mesh, so two materials mean two draws of
        // the same triangles. An empty slot gets the grey fallback instead of being skipped.
        for (const auto& m : mats) {
            Material* mat = m ? m.get() : &fallback;
            (mat->transparent() ? transparent : opaque).push_back({mr, mat, g, dist, mat->renderQueue()});
        }
    }
    // The last key is the material's address. It has no meaning as an order, but it puts equal
    // materials next to each other so that drawMeshes can skip setting them again.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.renderer->sortingOrder() != b.renderer->sortingOrder())
            return a.renderer->sortingOrder() < b.renderer->sortingOrder();
        return a.material < b.material;
    });
    // Blended surfaces must go farthest first, so one at distance 10 is drawn before one at 4.
    // Queue and sorting order still outrank distance, and the distance is to the centre of the
    // box, not to its nearest face.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.renderer->sortingOrder() != b.renderer->sortingOrder())
            return a.renderer->sortingOrder() < b.renderer->sortingOrder();
        return a.distance > b.distance;
    });
    const Color ambient = Light::ambient(scene);
    // Opaque meshes go first because they write the depth that the transparent ones are tested
    // against.
    drawMeshes(opaque, cam, false, ambient);
    drawMeshes(transparent, cam, true, ambient);
    drawParticles(scene, cam);
    drawTrails(scene, cam, Time::time());
    drawLines(scene, cam, false);
    drawTextMeshes(scene, cam, false);
    drawLines(scene, cam, true);
    drawTextMeshes(scene, cam, true);
    drawFlares(scene, cam);
}

void ScenePass::gatherLights(const Scene& s) {
    lights.clear();
    for (Light* l : ActiveComponents<Light>::inScene(s)) {
        if (l->intensity() <= 0 || l->gameObject().isDestroyed()) continue;
        const GameObject& o = l->gameObject();
        GpuLight g;
        const Color c = l->color();
        // The fourth components carry extra data: pos.w the type (0 directional, 1 point, 2 any
        // other), dir.w the cosine of half the spot angle (60 degrees gives cos 30, about 0.866)
        // and color.w the range, which uploadLightsFor reads back.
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
    // Directional lights come first, then the stronger ones. When every light fits within the
    // limit, this is also the order in which they are uploaded.
    std::stable_sort(lights.begin(), lights.end(), [](const GpuLight& a, const GpuLight& b) {
        if (a.directional != b.directional) return a.directional;
        return a.strength > b.strength;
    });
    // Picks hold indices from 0 up, so a lone -1 equals none of them and forces the next upload.
    // An empty list would not do: it would match an object without lights and leave the previous
    // count in the shader.
    uploadedLights.assign(1, -1);
}

// The lights that matter most to an object, at most the quality's count.
void ScenePass::uploadLightsFor(const Bounds& b) {
    // 32 is the size of the arrays filled below, so a higher quality setting must not get past it.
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
                // The distance is from the light to the box's surface, and 0 when the light is
                // inside. For a box at the origin with extents 1 and a light at (4, 0, 0) it is 3,
                // so a strength of 5 scores 5 / (1 + 9) = 0.5; with a range below 3 the light is
                // left out. The large base for directional lights puts them ahead of nearby lamps.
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
    // Neighbouring objects often share a pick, and the uniforms keep their values between draws.
    // The order counts too: the same lights in another order are sent again.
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
    // The highest count used by one object, not a sum over objects.
    stats.lightsUsed = std::max(stats.lightsUsed, n);
}

void ScenePass::drawMeshes(std::vector<DrawItem>& items, const Camera& cam, bool transparent, Color amb) {
    if (items.empty()) return;
    lit.use();
    lit.set("uTex", 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // front faces are clockwise on screen in this world
    // Transparent surfaces are still tested against depth but do not write it, so one does not
    // hide another that is drawn after it.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    const Mat4 vp = cam.viewProjectionMatrix();
    lit.set("uViewProj", vp);
    lit.set("uCamPos", cam.gameObject().position());
    lit.set("uAmbient", Vec3(amb.r, amb.g, amb.b));
    lit.set("uSpecular", Quality::current().specular ? 1 : 0);
    // Makes the first object of each call send its lights, whatever the previous call left behind.
    uploadedLights.assign(1, -1);
    Material* lastMat = nullptr;
    for (const DrawItem& it : items) {
        Material& m = *it.material;
        // Material state is set only when the material differs from the previous item's. Values
        // that belong to the object, such as dissolve, must stay outside this block, or objects
        // sharing a material would all get the first one's.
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
            glBindTexture(GL_TEXTURE_2D, cache.texture(m.mainTexture().get()));
            // Additive wins over the list the item came from; otherwise the list decides between
            // alpha blending and none.
            setBlend(m.blend() == Material::Blend::Additive ? BlendMode::Additive
                     : transparent                          ? BlendMode::Alpha
                                                            : BlendMode::None);
        }
        const Mat4& model = it.renderer->gameObject().localToWorld();
        lit.set("uModel", model);
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale:
        // with scale (2, 1, 1) a normal's x is halved, not doubled.
        lit.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(model))));
        const Color edge = it.renderer->dissolveEdgeColor();
        lit.set("uDissolve", it.renderer->dissolveAmount());
        lit.set("uDissolveEdge", Vec3(edge.r, edge.g, edge.b));
        uploadLightsFor(it.renderer->worldBounds());
        glBindVertexArray(it.mesh->vao);
        glDrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        ++stats.meshesDrawn;
    }
    glBindVertexArray(0);
    // The mask also governs depth clears, so leaving it off would stop a later clear from touching
    // the depth buffer.
    glDepthMask(GL_TRUE);
}

void ScenePass::drawBackdrop(const Scene& s, const Camera& cam) {
    const Backdrop* b = Backdrop::forScene(s);
    // A scene without a backdrop gets the default look, so the screen is still filled.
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
    // The backdrop neither tests nor writes depth, so whatever is drawn later lands in front of it
    // at any distance.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

// Called twice per frame. onTop chooses which lines take part, and its inverse is handed to the
// batch, so both kinds never share one begin and flush.
void ScenePass::drawLines(const Scene& s, const Camera& cam, bool onTop) {
    std::vector<LineRenderer*> lines;
    for (LineRenderer* l : ActiveComponents<LineRenderer>::inScene(s))
        if (l->onTop() == onTop && l->positionCount() >= 2 && !l->gameObject().isDestroyed())
            lines.push_back(l);
    if (lines.empty()) return;
    std::stable_sort(lines.begin(), lines.end(),
                     [](LineRenderer* a, LineRenderer* b) { return a->sortingOrder() < b->sortingOrder(); });
    batch.begin(cam.viewProjectionMatrix(), BlendMode::Alpha, !onTop, false);
    const Vec3 camPos = cam.gameObject().position(), camUp = cam.gameObject().up();
    for (LineRenderer* l : lines) {
        const std::vector<Vec3> pts = l->worldPositions();
        std::vector<float> w(pts.size());
        std::vector<Color> c(pts.size());
        const Color tint = l->material() ? l->material()->finalColor() : Color::white();
        for (size_t i = 0; i < pts.size(); ++i) {
            // t runs by point index, not by length along the line: three points get 0, 0.5 and 1
            // even when unevenly spaced, so widths from 2 to 1 become 2, 1.5 and 1.
            const float t = pts.size() > 1 ? static_cast<float>(i) / (pts.size() - 1) : 0;
            w[i] = l->startWidth() + (l->endWidth() - l->startWidth()) * t;
            c[i] = mul(lerpColor(l->startColor(), l->endColor(), t), tint);
        }
        batch.useTexture(l->material() ? l->material()->mainTexture().get() : nullptr);
        batch.ribbon(pts, w, c, camPos, camUp);
    }
    batch.flush();
}

void ScenePass::drawTrails(const Scene& s, const Camera& cam, float now) {
    auto trails = ActiveComponents<TrailRenderer>::inScene(s);
    if (trails.empty()) return;
    batch.begin(cam.viewProjectionMatrix(), BlendMode::Alpha, true, false);
    const Vec3 camPos = cam.gameObject().position(), camUp = cam.gameObject().up();
    for (TrailRenderer* tr : trails) {
        // One stored point is enough here, because an emitting trail adds the object's own
        // position as a second.
        if (tr->positionCount() < 1 || tr->gameObject().isDestroyed()) continue;
        std::vector<Vec3> pts;
        std::vector<float> w;
        std::vector<Color> c;
        const Color tint = tr->material() ? tr->material()->finalColor() : Color::white();
        auto add = [&](Vec3 p, float age) {
            // Age as a share of the trail's lifetime: 0.5 seconds out of 2 gives 0.25, a quarter
            // of the way from the start width and colour to the end ones. The small minimum avoids
            // dividing by a lifetime of 0.
            const float t = std::clamp(age / std::max(tr->time(), 1e-3f), 0.0f, 1.0f);
            pts.push_back(p);
            w.push_back(tr->startWidth() + (tr->endWidth() - tr->startWidth()) * t);
            c.push_back(mul(lerpColor(tr->startColor(), tr->endColor(), t), tint));
        };
        // Newest first: the head sits on the object.
        if (tr->emitting()) add(tr->gameObject().position(), 0);
        const auto& points = tr->points();
        // Walked backwards to carry on from the head. When the trail no longer emits, it starts at
        // the last stored point instead and so comes loose from the object.
        for (auto it = points.rbegin(); it != points.rend(); ++it) add(it->position, now - it->time);
        batch.useTexture(tr->material() ? tr->material()->mainTexture().get() : nullptr);
        batch.ribbon(pts, w, c, camPos, camUp);
    }
    batch.flush();
}

void ScenePass::drawParticles(const Scene& s, const Camera& cam) {
    auto systems = ActiveComponents<ParticleSystem>::inScene(s);
    if (systems.empty()) return;
    const Vec3 right = cam.gameObject().right(), up = cam.gameObject().up();
    // The blend mode is fixed for a whole batch, so all alpha systems are drawn first and the
    // additive ones go over them.
    for (int pass = 0; pass < 2; ++pass) {
        const bool additive = pass == 1;
        batch.begin(cam.viewProjectionMatrix(), additive ? BlendMode::Additive : BlendMode::Alpha, true,
                    false);
        for (ParticleSystem* ps : systems) {
            if (ps->settings().additive != additive || ps->particleCount() == 0) continue;
            batch.useTexture(ps->settings().texture ? ps->settings().texture.get() : softDisc.get());
            for (const auto& p : ps->particles()) {
                const Vec3 c = ps->worldPosition(p);
                const float h = ps->sizeAt(p) * 0.5f;
                // r and u are the camera's right and up, turned by the particle's rotation and
                // scaled to half its size, so the quad always faces the camera. At 90 degrees r
                // becomes up * h and u becomes -right * h.
                const float cr = std::cos(p.rotation) * h, sr = std::sin(p.rotation) * h;
                const Vec3 r = right * cr + up * sr, u = up * cr - right * sr;
                batch.quad(c - r - u, c - r + u, c + r + u, c + r - u, Vec2(0), Vec2(1),
                           toVec4(ps->colorAt(p)));
            }
        }
        batch.flush();
    }
}

void ScenePass::drawTextMeshes(const Scene& s, const Camera& cam, bool onTop) {
    auto texts = ActiveComponents<TextMesh>::inScene(s);
    bool any = false;
    // Looks for something to draw first, so that a round without text starts no batch.
    for (TextMesh* t : texts) any |= t->onTop() == onTop && !t->text().empty();
    if (!any) return;
    batch.begin(cam.viewProjectionMatrix(), BlendMode::Alpha, !onTop, false);
    for (TextMesh* t : texts) {
        if (t->onTop() != onTop || t->text().empty() || t->gameObject().isDestroyed()) continue;
        auto font = t->resolvedFont();
        if (!font) continue;
        Font::LayoutOptions o;
        o.pixelSize = t->fontSize();
        o.anchor = TextAnchor::LowerLeft;
        Font::Layout lay = font->layout(t->text(), o);
        const int a = static_cast<int>(t->anchor());
        // The text is laid out from its lower left and then shifted to its anchor. This relies on
        // anchors being numbered row by row from the upper left: 0 shifts down by the full height,
        // 4 by half the width and half the height, and 8 by the full width only.
        const Vec2 origin(-lay.size.x * (a % 3) * 0.5f, -lay.size.y * (2 - a / 3) * 0.5f);
        const GameObject& go = t->gameObject();
        const Vec3 sc = go.lossyScale();
        // World units per layout pixel, chosen so that one line is characterSize tall before the
        // object's scale: 0.5 with a line height of 40 pixels gives 0.0125.
        const float k = t->characterSize() / std::max(font->lineHeight(o.pixelSize), 1.0f);
        const Vec3 right = (t->faceCamera() ? cam.gameObject().right() : go.right()) * (k * sc.x);
        const Vec3 up = (t->faceCamera() ? cam.gameObject().up() : go.up()) * (k * sc.y);
        const Vec3 p0 = go.position();
        batch.useTexture(lay.atlas.get());
        const Vec4 col = toVec4(t->color());
        auto at = [&](Vec2 q) { return p0 + right * (q.x + origin.x) + up * (q.y + origin.y); };
        for (const auto& q : lay.quads)
            batch.quad(at(q.min), at({q.min.x, q.max.y}), at(q.max), at({q.max.x, q.min.y}), q.uv0, q.uv1,
                       col);
    }
    batch.flush();
}

// Whether an opaque piece stands between the eye and a flare's source (by its box).
bool ScenePass::occluded(const Scene& s, Vec3 eye, Vec3 source, const GameObject& owner) {
    // d is deliberately not normalised: along eye + d * t the eye is at 0 and the source at 1, so
    // boxes behind the source cannot block it.
    const Vec3 d = source - eye;
    for (MeshRenderer* mr : ActiveComponents<MeshRenderer>::inScene(s)) {
        // Objects below the flare's owner are passed over, or the model around a lamp would hide
        // its own flare.
        if (mr->gameObject().isDescendantOf(&owner) || !mr->mesh() || mr->dissolveAmount() >= 1) continue;
        const auto& mats = mr->sharedMaterials();
        // Only the first material decides whether the piece blocks light.
        if (mats.empty() || !mats.front() || mats.front()->transparent()) continue;
        const Bounds b = mr->worldBounds();
        float t0 = 0, t1 = 1;
        bool hit = true;
        for (int i = 0; i < 3 && hit; ++i) {
            const float lo = b.center[i] - b.extents[i], hi = b.center[i] + b.extents[i];
            // The ray runs parallel to this pair of faces, so there is nothing to divide by; it
            // can hit only if the eye already lies between them.
            if (std::abs(d[i]) < 1e-9f) {
                hit = eye[i] >= lo && eye[i] <= hi;
                continue;
            }
            // The stretch of the ray between the two faces. For faces at 2 and 4, eye 0 and d 10
            // it is 0.2 to 0.4; looking the other way the ends come out reversed, hence the swap.
            // The box is hit if the stretches of all three axes overlap.
            float a = (lo - eye[i]) / d[i], c = (hi - eye[i]) / d[i];
            if (a > c) std::swap(a, c);
            t0 = std::max(t0, a), t1 = std::min(t1, c);
            hit = t0 <= t1;
        }
        if (hit) return true;
    }
    return false;
}

void ScenePass::drawFlares(const Scene& s, const Camera& cam) {
    const FlareLayer* layer = cam.getComponent<FlareLayer>();
    if (!layer || !layer->isActiveAndEnabled()) return;
    auto flares = ActiveComponents<LensFlare>::inScene(s);
    if (flares.empty()) return;
    // Flares are placed in scene pixels with the origin at the lower left, matching viewport
    // coordinates multiplied by the scene size.
    const Mat4 ortho = glm::ortho(0.0f, static_cast<float>(sceneW), 0.0f, static_cast<float>(sceneH));
    batch.begin(ortho, BlendMode::Additive, false, false);
    const Vec2 centre(sceneW * 0.5f, sceneH * 0.5f);
    const float unit = static_cast<float>(sceneH);
    for (LensFlare* f : flares) {
        const Vec3 v = cam.worldToViewportPoint(f->gameObject().position());
        // The margin of 0.1 keeps a flare alive shortly after its source leaves the picture, since
        // its pieces may still reach into view. The occlusion test comes after this because it may
        // walk every mesh in the scene.
        if (v.z <= 0 || v.x < -0.1f || v.x > 1.1f || v.y < -0.1f || v.y > 1.1f) continue;
        if (occluded(s, cam.gameObject().position(), f->gameObject().position(), f->gameObject())) continue;
        const Vec2 p(v.x * sceneW, v.y * sceneH);
        // Fades from 1 at the centre of the picture to about 0.15 in a corner, which scales the
        // brightness by about 0.49 there.
        const float edge = std::clamp(1 - glm::length(Vec2(v) - Vec2(0.5f)) * 1.2f, 0.0f, 1.0f);
        const float b = f->brightness() * (0.4f + 0.6f * edge);
        const Color c = f->color();
        // t places a piece on the line from the source through the centre of the picture: 0 is the
        // source, 1 the centre, and beyond 1 the far side. size is a share of the scene's height.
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
            batch.useTexture(pc.tex);
            // With the source at (100, 100) and the centre at (400, 300), a t of 1.6 lands on
            // (580, 420).
            const Vec2 at = p + (centre - p) * pc.t;
            // Half the side in pixels: size 0.45 in a scene 1000 high at brightness 1 gives 225.
            // Brightness changes only part of the size, so a faint flare keeps at least 0.6 of it.
            const float h = pc.size * unit * 0.5f * (0.6f + 0.4f * f->brightness());
            const Vec4 col(pc.tint.r, pc.tint.g, pc.tint.b, pc.alpha * b);
            batch.quad(Vec3(at - h, 0), Vec3(at.x - h, at.y + h, 0), Vec3(at + h, 0),
                       Vec3(at.x + h, at.y - h, 0), Vec2(0), Vec2(1), col);
        }
    }
    batch.flush();
}
