/*
 * Turns a table of twenty looks into materials, painted textures and particle settings, and puts
 * one of them on a marble. A material is built on first request and then kept, while particle
 * settings are derived afresh from the same table row. MarbleDisplay ties these together: its
 * first use adds a renderer and the particle children, and after that a change of type swaps the
 * material and leaves at most one effect running. The marble type is the index into the table, the
 * materials and the particle list alike, so their order must agree.
 */
#include "frontend/MarbleLook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/MeshRenderer.h"

namespace MarbleLook {

namespace {

constexpr float kPi = 3.14159265f;

enum class Pattern { Swirl, Bands, Veins, Spots, Glass, Metal, Checker, Nebula };

struct Look {
    const char* name;
    Color a, b;  // base and second colour
    Pattern pattern;
    float gloss;
    Color glow;       // emission
    float scale;      // texture repeats
    int effect;       // 0 none, 1 sparks, 2 embers, 3 frost, 4 stars
};

// Index = catalogue marble: bluish white Deneb to the violet of Tau Electra.
const std::array<Look, kCount> kLooks = {{
    {"Deneb", {0.92f, 0.95f, 1.0f, 1}, {0.55f, 0.7f, 0.95f, 1}, Pattern::Swirl, 0.8f, {0, 0, 0, 1}, 1, 0},
    {"Andromeda", {0.35f, 0.25f, 0.75f, 1}, {0.95f, 0.6f, 0.9f, 1}, Pattern::Nebula, 0.7f, {0.05f, 0, 0.1f, 1}, 1, 0},
    {"Sirius", {0.7f, 0.9f, 1.0f, 1}, {1, 1, 1, 1}, Pattern::Glass, 0.95f, {0.1f, 0.2f, 0.3f, 1}, 1, 3},
    {"Rotanev", {0.15f, 0.6f, 0.45f, 1}, {0.9f, 0.95f, 0.6f, 1}, Pattern::Bands, 0.6f, {0, 0, 0, 1}, 2, 0},
    {"Alfa Aurigae", {1.0f, 0.85f, 0.35f, 1}, {1.0f, 0.55f, 0.1f, 1}, Pattern::Swirl, 0.8f, {0.2f, 0.12f, 0, 1}, 1, 0},
    {"Betelgeuse", {0.85f, 0.2f, 0.08f, 1}, {1.0f, 0.65f, 0.2f, 1}, Pattern::Veins, 0.6f, {0.35f, 0.08f, 0, 1}, 1, 2},
    {"Bellatrix", {0.45f, 0.65f, 1.0f, 1}, {0.1f, 0.15f, 0.4f, 1}, Pattern::Checker, 0.7f, {0, 0, 0, 1}, 2, 0},
    {"Arrakis", {0.85f, 0.7f, 0.45f, 1}, {0.55f, 0.35f, 0.15f, 1}, Pattern::Bands, 0.3f, {0, 0, 0, 1}, 3, 0},
    {"Nihal", {0.9f, 0.9f, 0.85f, 1}, {0.3f, 0.3f, 0.35f, 1}, Pattern::Veins, 0.9f, {0, 0, 0, 1}, 1, 0},
    {"Arneb", {0.75f, 0.78f, 0.82f, 1}, {0.4f, 0.42f, 0.48f, 1}, Pattern::Metal, 1.0f, {0, 0, 0, 1}, 1, 0},
    {"Mizar", {0.2f, 0.85f, 0.75f, 1}, {0.05f, 0.25f, 0.35f, 1}, Pattern::Spots, 0.7f, {0, 0.1f, 0.08f, 1}, 2, 0},
    {"Alula", {1.0f, 0.95f, 0.5f, 1}, {0.2f, 0.8f, 0.3f, 1}, Pattern::Swirl, 0.6f, {0, 0, 0, 1}, 2, 1},
    {"Vega", {0.55f, 0.8f, 1.0f, 1}, {1, 1, 1, 1}, Pattern::Glass, 1.0f, {0.15f, 0.3f, 0.5f, 1}, 1, 4},
    {"Sualocin", {0.95f, 0.45f, 0.65f, 1}, {1.0f, 0.9f, 0.95f, 1}, Pattern::Spots, 0.8f, {0.1f, 0.02f, 0.05f, 1}, 3, 0},
    {"Grumium", {0.25f, 0.25f, 0.3f, 1}, {0.95f, 0.4f, 0.1f, 1}, Pattern::Veins, 0.5f, {0.4f, 0.12f, 0, 1}, 1, 2},
    {"Cor Hydrae", {0.1f, 0.35f, 0.9f, 1}, {0.0f, 0.9f, 1.0f, 1}, Pattern::Nebula, 0.9f, {0.0f, 0.1f, 0.3f, 1}, 1, 1},
    {"Praecipula", {0.95f, 0.75f, 0.2f, 1}, {0.6f, 0.35f, 0.05f, 1}, Pattern::Metal, 1.0f, {0.15f, 0.1f, 0, 1}, 1, 1},
    {"Nodus Secundus", {0.1f, 0.1f, 0.15f, 1}, {0.7f, 0.85f, 1.0f, 1}, Pattern::Nebula, 0.9f, {0.05f, 0.05f, 0.1f, 1}, 1, 4},
    {"Cor Leonis", {1.0f, 0.45f, 0.05f, 1}, {1.0f, 0.95f, 0.4f, 1}, Pattern::Swirl, 0.9f, {0.6f, 0.25f, 0, 1}, 1, 2},
    {"Tau Electra", {0.6f, 0.2f, 1.0f, 1}, {0.3f, 1.0f, 1.0f, 1}, Pattern::Nebula, 1.0f, {0.25f, 0.05f, 0.4f, 1}, 1, 4},
}};

// Scrambles a cell's coordinates and the seed into a repeatable value from 0 to 1, both ends
// included. The arithmetic is unsigned because it is meant to wrap; signed overflow would be
// undefined.
float hash(int x, int y, int seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 static_cast<unsigned>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Smooth value noise that wraps around the sphere's longitude.
float noise(float u, float v, int period, int seed) {
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const float fx = u - x0, fy = v - y0;
    // Brings x into 0..period-1, negatives included, so the last column blends into the first:
    // with period 8, x = 8 reads the same value as x = 0. Rows do not wrap.
    const auto at = [&](int x, int y) { return hash(((x % period) + period) % period, y, seed); };
    // These weights have zero slope at both ends of a cell, so no creases show where cells meet.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Sums four layers of noise, each twice as fine and half as strong as the one before. The weights
// 0.5, 0.25, 0.125 and 0.0625 keep the result between 0 and 0.9375.
float fbm(float u, float v, int period, int seed) {
    float sum = 0, amp = 0.5f;
    for (int o = 0; o < 4; ++o) {
        sum += noise(u, v, period, seed + o) * amp;
        // The period doubles along with u so that a finer layer still goes round just once; left
        // at 8, the second layer would repeat itself twice.
        u *= 2, v *= 2, period *= 2, amp *= 0.5f;
    }
    return sum;
}

// Clamping t lets the patterns overshoot 0..1 harmlessly. The alpha of both colours is ignored and
// the result is opaque.
Color mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
}

// Works out a blend factor m per pixel, 0 for the first colour and 1 for the second. The period
// handed to fbm equals the factor on u, which is what makes the left and right edges of the noise
// meet; change the two together.
std::shared_ptr<Texture> paint(const Look& look, int seed) {
    const int w = 128, h = 64;
    auto t = std::make_shared<Texture>(w, h, 4, std::string("Marble ") + look.name);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            float m = 0;
            switch (look.pattern) {
                case Pattern::Swirl:
                    // Three whole waves across u close the swirl at the seam, while v and the
                    // noise bend it.
                    m = 0.5f + 0.5f * std::sin(u * 2 * kPi * 3 + std::sin(v * kPi * 4) * 2.5f +
                                                fbm(u * 8, v * 4, 8, seed) * 3);
                    break;
                case Pattern::Bands:
                    m = 0.5f + 0.5f * std::sin(v * kPi * 9 + fbm(u * 8, v * 4, 8, seed) * 4);
                    break;
                case Pattern::Veins:
                    // m reaches 1 where the sine crosses zero, and the small power makes it drop
                    // steeply beside that, leaving thin lines of the second colour: a sine of 0.5
                    // already gives about 0.16.
                    m = 1 - std::pow(std::abs(std::sin((fbm(u * 8, v * 4, 8, seed) * 6 + u * 2) * kPi)), 0.25f);
                    break;
                case Pattern::Spots:
                    m = fbm(u * 16, v * 8, 16, seed) > 0.55f ? 1.0f : 0.0f;
                    break;
                case Pattern::Glass:
                    // The sixth power narrows the second term to a belt at mid-height: it adds 0.5
                    // at v = 0.5 but only 0.0625 at v = 0.25.
                    m = 0.25f * fbm(u * 8, v * 4, 8, seed) + 0.5f * std::pow(std::sin(v * kPi), 6.0f);
                    break;
                case Pattern::Metal:
                    m = 0.35f + 0.3f * fbm(u * 32, v * 2, 32, seed) + 0.3f * std::sin(v * kPi * 2);
                    break;
                case Pattern::Checker:
                    // Integer division gives squares of 16 pixels, eight across and four down; the
                    // even count across keeps the colours alternating over the seam.
                    m = ((x / 16 + y / 16) % 2) ? 1.0f : 0.0f;
                    break;
                case Pattern::Nebula: {
                    const float n = fbm(u * 8, v * 4, 8, seed);
                    // The noise peaks at 0.9375, which gives about 1.44 here, so the cloud itself
                    // stays under the 1.5 that marks a star.
                    m = std::pow(n, 1.6f) * 1.6f;
                    if (hash(x, y, seed + 99) > 0.985f) m = 2;  // a star
                    break;
                }
            }
            // A star's m of 2 is a marker, not a blend: it paints pure white, whatever the look's
            // colours.
            t->setPixel(x, y, m > 1.5f ? Color::white() : mix(look.a, look.b, m));
        }
    return t;
}

}  // namespace

std::shared_ptr<Material> material(int type) {
    static std::array<std::shared_ptr<Material>, kCount> made;
    if (type < 0 || type >= kCount) type = 0;
    if (!made[type]) {
        const Look& look = kLooks[type];
        auto m = Material::create(std::string("Marble ") + look.name, Color::white());
        // The shop's picture of the marble is made from the same texture.
        char path[32];
        std::snprintf(path, sizeof path, "Marbles/Marble%02d", type);
        // The file is looked up before loading, so a look without a picture goes on to paint().
        auto texture = Resources::resolve(path, {".png"}).empty() ? nullptr : Resources::loadTexture(path);
        // The noise layers use seed to seed + 3, so steps of 7 keep those of two looks apart: look
        // 1 has 10 to 13, look 2 has 17 to 20.
        m->setMainTexture(texture ? texture : paint(look, type * 7 + 3));
        m->setMainTextureScale(Vec2(look.scale, 1));
        m->setGlossiness(look.gloss);
        m->setEmission(look.glow);
        made[type] = m;
    }
    return made[type];
}

std::vector<std::shared_ptr<Material>> materials() {
    std::vector<std::shared_ptr<Material>> out;
    for (int t = 0; t < kCount; ++t) out.push_back(material(t));
    return out;
}

std::optional<ParticleSystem::Settings> particles(int type) {
    if (type < 0 || type >= kCount || kLooks[type].effect == 0) return std::nullopt;
    const Look& look = kLooks[type];
    ParticleSystem::Settings s;
    s.loop = true;
    s.shape = ParticleSystem::Shape::Sphere;
    s.radius = 0.45f;
    // In world space emitted particles stay behind when the marble moves, which gives it a trail.
    s.space = ParticleSystem::Space::World;
    s.maxParticles = 120;
    switch (look.effect) {
        case 1:  // sparks
            s.rate = 25, s.speed = {0.3f, 0.8f}, s.lifetime = {0.4f, 0.8f}, s.size = {0.05f, 0.1f};
            s.startColor = look.b, s.endColor = look.a.withAlpha(0);
            break;
        case 2:  // embers rising
            s.rate = 30, s.speed = {0.2f, 0.5f}, s.lifetime = {0.6f, 1.2f}, s.size = {0.08f, 0.16f};
            s.gravity = Vec3(0, 1.2f, 0);
            s.startColor = Color(1, 0.7f, 0.2f, 1), s.endColor = Color(1, 0.2f, 0, 0);
            break;
        case 3:  // frost falling
            s.rate = 18, s.speed = {0.1f, 0.3f}, s.lifetime = {0.8f, 1.4f}, s.size = {0.06f, 0.12f};
            s.gravity = Vec3(0, -0.6f, 0), s.additive = false;
            s.startColor = Color(0.9f, 0.97f, 1, 0.9f), s.endColor = Color(0.7f, 0.85f, 1, 0);
            break;
        default:  // twinkling stars
            s.rate = 14, s.speed = {0.05f, 0.2f}, s.lifetime = {0.8f, 1.6f}, s.size = {0.06f, 0.14f};
            s.startColor = Color(1, 1, 1, 1), s.endColor = look.b.withAlpha(0);
            break;
    }
    return s;
}

std::shared_ptr<Mesh> mesh() {
    static std::shared_ptr<Mesh> m = Primitives::sphere(0.5f, 32, 16);
    return m;
}

void apply(GameObject& me, const std::vector<std::shared_ptr<Material>>& shaders,
           const std::vector<ParticleSystem*>& particles, int t) {
    for (ParticleSystem* p : particles) {
        if (!p) continue;
        p->stop(true, true);
        p->gameObject().setActive(false);
    }
    // With an index out of range or an empty entry the renderer keeps its material, though the
    // effects above have already been stopped.
    if (t >= 0 && t < static_cast<int>(shaders.size()) && shaders[t]) {
        if (MeshRenderer* r = me.getComponent<MeshRenderer>()) {
            r->setSharedMaterial(shaders[t]);
            r->ownMaterial()->setMainTextureScale(shaders[t]->mainTextureScale());
        }
    }
    if (t >= 0 && t < static_cast<int>(particles.size()) && particles[t]) {
        // The loop above has just deactivated this object too, so it is switched on again before
        // playing.
        particles[t]->gameObject().setActive(true);
        particles[t]->play();
    }
}

std::vector<ParticleSystem*> makeParticleChildren(GameObject& marble) {
    std::vector<ParticleSystem*> out(kCount, nullptr);
    for (int t = 0; t < kCount; ++t) {
        auto s = particles(t);
        if (!s) continue;
        GameObject* o = marble.addChild("MarbleParticles" + std::to_string(t));
        out[t] = o->addComponent<ParticleSystem>(*s);
        o->setActive(false);
    }
    return out;
}

}  // namespace MarbleLook

void MarbleDisplay::ensureBuilt() {
    // Both start() and an earlier setMarbleType() come through here; the flag keeps the second
    // from adding the particle children again. A renderer already on the object is kept.
    if (built_) return;
    built_ = true;
    if (!getComponent<MeshRenderer>())
        gameObject().addComponent<MeshRenderer>(MarbleLook::mesh(), MarbleLook::material(marbleType));
    particles_ = MarbleLook::makeParticleChildren(gameObject());
}

void MarbleDisplay::start() {
    ensureBuilt();
    setMarbleType(marbleType);
}

void MarbleDisplay::update() {
    // The angle comes from the total time instead of being added up per frame, so the frame rate
    // does not change the speed: at 40 degrees a second a turn takes 9 seconds.
    gameObject().setLocalEulerAngles(Vec3(-15, Time::time() * spinDegreesPerSecond, 0));
}

void MarbleDisplay::setMarbleType(int t) {
    ensureBuilt();
    marbleType = t;
    // Filled on the first call and shared by the displays; that call makes all twenty materials,
    // so it costs more than later ones.
    static const auto shaders = MarbleLook::materials();
    MarbleLook::apply(gameObject(), shaders, particles_, t);
}
