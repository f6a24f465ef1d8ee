/*
 * Builds a demonstration scene from code alone: textures are painted pixel by pixel, sounds are
 * computed as samples and meshes come from primitives. registerShowcaseScene() ties the builder to
 * a scene name, and buildShowcase() creates first the world, then the interface. From there small
 * components carry the movement, largely deriving their state from Time::time() rather than adding
 * up steps. Several of them hold plain pointers that are set during building, so the objects
 * pointed at must live as long as their users.
 */
#include "samples/Showcase.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/assets/AudioClip.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Texture.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectRef.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/render/Dissolve.h"
#include "platform/render/FlareLayer.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"
#include "platform/render/TextMesh.h"
#include "platform/render/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

constexpr float kPi = 3.14159265f;

// ---- pictures made here ------------------------------------------------------

std::shared_ptr<Texture> roundedPanel(int size, float radius) {
    // Each pixel centre is clamped into the rectangle that lies radius inside the edges, and d is
    // its distance from there: 0 in the middle, growing towards the border. The radius may be at
    // most half the size, since std::clamp needs its lower bound not to exceed the upper.
    auto t = std::make_shared<Texture>(size, size, 4, "Panel");
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float cx = std::clamp(x + 0.5f, radius, size - radius);
            const float cy = std::clamp(y + 0.5f, radius, size - radius);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Opacity falls from 1 to 0 over the last pixel before the radius, which smooths the
            // corners. With size 64 and radius 20, pixel (0, 0) has d of about 27.6 and is clear,
            // while (0, 32) has d = 19.5 and is half opaque.
            const float a = std::clamp(radius - d, 0.0f, 1.0f);
            // A thin bright line just inside the border: strongest at d = radius - 1.5 and gone
            // 1.2 pixels to either side, so for radius 20 it spans 17.3 to 19.7.
            const float rim = std::clamp(1.0f - std::abs(radius - 1.5f - d) / 1.2f, 0.0f, 1.0f);
            const float shade = 0.85f + 0.15f * (static_cast<float>(y) / size);
            t->setPixel(x, y, Color(shade + rim * 0.15f, shade + rim * 0.15f, shade + rim * 0.15f, a));
        }
    // Clamping keeps filtering at one edge from mixing in pixels of the opposite edge.
    t->setWrap(Texture::Wrap::Clamp);
    return t;
}

std::shared_ptr<Texture> tileTexture() {
    const int n = 128;
    auto t = std::make_shared<Texture>(n, n, 4, "Tile");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int ex = std::min(x, n - 1 - x), ey = std::min(y, n - 1 - y);
            // Distance in pixels to the nearest edge. It selects the bands: 0 to 5 is the rim, 6
            // to 9 the groove, and from 10 on a checkerboard of 16-pixel squares. Pixel (3, 60)
            // has e = 3 and is rim; (40, 40) falls in square 2 + 2, which is even, and is
            // darkened.
            const int e = std::min(ex, ey);
            float v = 0.55f + 0.05f * std::sin(x * 0.7f) * std::sin(y * 0.9f);
            Color c(v * 0.75f, v * 0.8f, v * 0.95f, 1);
            if (e < 6)
                c = Color(0.25f, 0.85f, 1.0f, 1);  // glowing rim
            else if (e < 10)
                c = Color(0.12f, 0.14f, 0.2f, 1);  // groove
            else if ((x / 16 + y / 16) % 2 == 0)
                c = Color(c.r * 0.92f, c.g * 0.92f, c.b * 0.95f, 1);
            t->setPixel(x, y, c);
        }
    return t;
}

std::shared_ptr<Texture> marbleTexture() {
    auto t = std::make_shared<Texture>(128, 64, 4, "MarbleSwirl");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // u makes one full turn across the width and is used times 3, a whole number, so the
            // swirl meets itself where the left and right edges join on the sphere. Another factor
            // must be whole as well, or a seam appears.
            const float u = x / 128.0f * 2 * kPi, v = y / 64.0f * kPi;
            const float s = std::sin(u * 3 + std::sin(v * 4) * 2.0f) * 0.5f + 0.5f;
            t->setPixel(x, y, Color(0.95f, 0.35f + 0.45f * s, 0.1f + 0.2f * s, 1));
        }
    return t;
}

std::shared_ptr<Texture> gemIcon() {
    const int n = 64;
    auto t = std::make_shared<Texture>(n, n, 4, "Gem");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // dx is mirrored about the centre, 0 there and close to 1 at the sides; dy runs from 0
            // to 1 over the rows, with the point of the gem at the low end.
            const float dx = std::abs(x + 0.5f - n / 2.0f) / (n / 2.0f), dy = (y + 0.5f) / n;
            // A cut gem: a wide crown over a pointed pavilion.
            const bool crown = dy > 0.55f && dy < 0.85f && dx < 0.85f - (dy - 0.55f) * 0.9f;
            // The half width grows from 0 at dy = 0.08 to 0.85 at dy = 0.55, because 0.47 is the
            // difference of the two. The crown starts with the same 0.85, so the halves meet
            // without a step.
            const bool pavilion = dy <= 0.55f && dy > 0.08f && dx < (dy - 0.08f) / 0.47f * 0.85f;
            if (!(crown || pavilion)) {
                t->setPixel(x, y, Color::clear());
                continue;
            }
            // Slanting stripes stand in for facets: the fraction of dx * 4 + dy * 2 decides
            // between full and 0.8 brightness. At pixel (32, 32) the sum is about 1.08, the
            // fraction 0.08, so it takes the darker tone.
            const float facet = std::fmod(dx * 4 + dy * 2, 1.0f) > 0.5f ? 1.0f : 0.8f;
            t->setPixel(x, y, Color(0.35f * facet, 0.9f * facet, 1.0f * facet, 1));
        }
    return t;
}

std::shared_ptr<Texture> clockIcon() {
    const int n = 64;
    auto t = std::make_shared<Texture>(n, n, 4, "Clock");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
            const float r = std::hypot(dx, dy) / (n / 2.0f);
            float a = 0;
            // The ring and both hands only set the same opacity to 1, so where they overlap
            // nothing adds up. The hands reach about 20 pixels up and 14 to the right, which reads
            // as three o'clock.
            if (r < 0.95f && r > 0.78f) a = 1;
            if (std::abs(dx) < 2.5f && dy > 0 && dy < n * 0.32f) a = 1;  // minute hand
            if (std::abs(dy) < 2.5f && dx > 0 && dx < n * 0.22f) a = 1;  // hour hand
            // The factor softens the ring's outer edge: it is 1 up to r = 0.93 and has dropped to
            // 0.6 at r = 0.95, where the ring ends.
            t->setPixel(x, y, Color(1, 0.85f, 0.4f, a * std::clamp((0.98f - r) * 20, 0.0f, 1.0f)));
        }
    return t;
}

std::shared_ptr<Texture> starIcon() {
    const int n = 64;
    auto t = std::make_shared<Texture>(n, n, 4, "Star");
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
            const float r = std::hypot(dx, dy) / (n / 2.0f), ang = std::atan2(dy, dx);
            // The outline is a wave of five periods per turn, shifted by a quarter turn so that
            // one point stands upright. It works out as 0.75 plus or minus 0.2, which after the
            // factor 0.95 below gives radii from about 0.52 in the notches to 0.90 at the points.
            const float edge = 0.55f + 0.4f * std::cos(5 * (ang - kPi / 2)) * 0.5f + 0.2f;
            t->setPixel(x, y, r < edge * 0.95f ? Color(1, 0.8f, 0.2f, 1) : Color::clear());
        }
    return t;
}

// A soft tone: the hover and the hum of the field.
std::shared_ptr<AudioClip> tone(const char* name, float freq, float seconds, float volume) {
    // Computes a sine at the given pitch as 16-bit samples. The volume has to stay within 0 to 1,
    // as it scales directly to the limit of 32767 and anything above would not fit the sample
    // type.
    const int rate = 22050;
    std::vector<int16_t> s(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < s.size(); ++i) {
        const float tt = static_cast<float>(i) / rate;
        // Fades in over 1/40 s and out over 1/20 s, so the sound starts and ends near silence
        // instead of with a click. The 0.08 s button sound is therefore at full level only from 25
        // to 30 ms.
        const float env = std::min(1.0f, tt * 40) * std::min(1.0f, (seconds - tt) * 20);
        s[i] = static_cast<int16_t>(std::sin(2 * kPi * freq * tt) * env * volume * 32767);
    }
    return AudioClip::fromSamples(name, std::move(s), rate, 1);
}

// ---- small behaviours of the scene ---------------------------------------------

// The camera circles the track, looking at its middle.
class OrbitCamera : public Component {
public:
    void update() override {
        // A full circle takes 2 * pi / 0.08, about 79 seconds. The pose is worked out anew from
        // the clock each time, so whatever position was set before is overwritten.
        const float a = 0.6f + Time::time() * 0.08f;
        gameObject().setPosition(Vec3(std::cos(a) * 15.5f, 7.5f, std::sin(a) * 15.5f - 1));
        gameObject().lookAt(Vec3(0, 0.3f, 0.5f));
    }
};

// The marble rolls around the loop of tiles, and the aiming line points ahead of it.
class MarbleRoller : public Component {
public:
    std::vector<Vec3> path;
    LineRenderer* aim = nullptr;
    void update() override {
        // Fewer than two points would mean a remainder by zero or a direction of zero length.
        // Neighbouring points, including the last and the first, must also differ, or normalize()
        // below has nothing to work with.
        if (path.size() < 2) return;
        const float speed = 1.6f;  // tiles per second
        // The whole part of f is the tile being left and the fraction is the way to the next. At 2
        // s f is 3.2, a fifth of the way from tile 3 to tile 4; on the 12 tiles of buildWorld() a
        // lap lasts 7.5 s.
        const float f = std::fmod(Time::time() * speed, static_cast<float>(path.size()));
        const size_t i = static_cast<size_t>(f);
        const Vec3 a = path[i], b = path[(i + 1) % path.size()];
        const float t = f - i;
        const Vec3 p = a + (b - a) * t;
        const Vec3 dir = glm::normalize(b - a);
        // The lift of 0.65 is the marble's radius of 0.45 plus half of the tiles' height of 0.4,
        // so it rests on the surface.
        gameObject().setPosition(p + Vec3(0, 0.65f, 0));
        // Rolling angle is distance over radius: 1.6 tiles per second at 2 units each, divided by
        // 0.45, is about 7.1 radians per second. A marble of another size needs the 0.45 changed
        // here as well.
        angle_ += speed * 2.0f * Time::deltaTime() / 0.45f;
        // Up cross direction gives a level axis across the road, about which a positive angle
        // rolls forwards. It requires a path that never runs straight up or down, since the
        // product would then be zero.
        const Vec3 axis = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
        gameObject().setRotation(glm::angleAxis(angle_, axis));
        if (aim) {
            // Height 0.25 lies just above the tile surface at 0.2, so the line starts under the
            // marble and runs along the ground.
            const Vec3 from = p + Vec3(0, 0.25f, 0);
            aim->setPositions({from, from + dir * 2.5f});
        }
    }

private:
    float angle_ = 0;
};

class Spinner : public Component {
public:
    Vec3 degreesPerSecond{0, 45, 0};
    float bob = 0;
    void update() override {
        // The angle comes from the total time, so the speed does not depend on the frame rate and
        // any rotation set elsewhere is replaced.
        gameObject().setLocalRotation(quatFromEuler(degreesPerSecond * float(Time::time())));
        if (bob > 0) {
            Vec3 p = gameObject().localPosition();
            // Swings about the height remembered by start(), not about the current one, which
            // would drift. While bob is above 0, changes made elsewhere to y are lost, but x and z
            // are kept.
            p.y = base_ + std::sin(Time::time() * 2) * bob;
            gameObject().setLocalPosition(p);
        }
    }
    void start() override { base_ = gameObject().localPosition().y; }

private:
    float base_ = 0;
};

// The teleport's cube burns away and builds up again, for ever.
class TeleportLoop : public Component {
public:
    Dissolve* effect = nullptr;
    void start() override { next_ = 0.3f; }
    void update() override {
        // Waits until the running effect has ended and the pause is over; next_ is a point on the
        // Time::time() clock, not a remaining time.
        if (!effect || effect->isPlaying() || Time::time() < next_) return;
        effect->setMode(effect->mode() == Dissolve::Mode::Dissolve ? Dissolve::Mode::Materialise
                                                                   : Dissolve::Mode::Dissolve);
        // The effect is created in Dissolve mode, so the flip above would make the first round a
        // Materialise of a cube that is already whole. This sets it back once; both parts joined
        // by the comma belong to the if.
        if (first_) effect->setMode(Dissolve::Mode::Dissolve), first_ = false;
        effect->play();
        // The duration is included because next_ counts from the start of the effect, which leaves
        // 0.8 s of rest after it.
        next_ = Time::time() + effect->duration() + 0.8f;
    }

private:
    float next_ = 0;
    bool first_ = true;
};

// A lamp that breathes.
class Pulse : public Component {
public:
    float phase = 0, base = 2.2f;
    void update() override {
        // Swings between 0.6 and 1.0 times base, so 1.32 to 2.2 by default, about once every 2.5
        // s. An intensity set directly on the light is overwritten; change base instead.
        if (Light* l = getComponent<Light>())
            l->setIntensity(base * (0.8f + 0.2f * std::sin(Time::time() * 2.5f + phase)));
    }
};

// The race clock of the top bar.
class ClockText : public Component {
public:
    void update() override {
        Text* t = getComponent<Text>();
        if (!t) return;
        // Starts at the 12.34 s that the label shows when it is created, so the first update
        // causes no jump. After 60 s, v is 72.34 and reads 01:12.340; the minutes return to 00
        // after an hour.
        const float v = 12.34f + Time::time();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d.%03d", static_cast<int>(v) / 60 % 60,
                      static_cast<int>(v) % 60, static_cast<int>(v * 1000) % 1000);
        t->setText(buf);
    }
};

// Sparks that burst from the marble every two seconds, following it.
class BurstEvery : public Component {
public:
    ParticleSystem* system = nullptr;
    GameObject* follow = nullptr;
    void update() override {
        // Moves before a burst may start, so the sparks begin at the marble's present place. Only
        // the position is copied, which keeps the ring from tumbling with the marble's rotation.
        if (follow) gameObject().setPosition(follow->position());
        if (system && Time::time() >= next_) {
            system->play();
            // Counts from the frame that fired, so a long stall leads to one burst and not to
            // several in a row.
            next_ = Time::time() + 2.0f;
        }
    }

private:
    float next_ = 0.5f;
};

// The screen opens from black.
class FadeIn : public Component {
public:
    void onGUI() override {
        // Opacity falls evenly from 1 to 0 in 1.2 s, for example 0.75 at 0.3 s; from then on
        // nothing is drawn.
        const float a = 1 - Time::time() / 1.2f;
        if (a <= 0) return;
        if (!black_) black_ = Texture::solid(Color::black());
        Overlay::setColor(Color(1, 1, 1, a));
        Overlay::drawTexture(Overlay::fullScreen(), black_);
        // The overlay's colour is shared by whatever draws through it, so it goes back to white,
        // or later drawing would keep the fade's opacity.
        Overlay::setColor(Color::white());
    }

private:
    std::shared_ptr<Texture> black_;
};

// ---- building helpers ------------------------------------------------------------

GameObject* meshObject(Scene& s, const std::string& name, std::shared_ptr<Mesh> mesh,
                       std::shared_ptr<Material> mat, Vec3 pos, Vec3 scale = Vec3(1),
                       GameObject* parent = nullptr) {
    // Position and scale are relative to the parent, and are world values only when there is none.
    // The material is shared with other objects given the same pointer, so recolouring it changes
    // them all.
    GameObject* o = s.createObject(name, parent);
    o->setLocalPosition(pos);
    o->setLocalScale(scale);
    o->addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

// Builds the 3D part. The road's points come before the things that stand on it, because the
// marble, force field, shard and teleport are placed by index into that list; another number of
// tiles moves them.
void buildWorld(Scene& s) {
    GameObject* camObj = s.createObject("Main Camera");
    camObj->setTag("MainCamera");
    Camera* cam = camObj->addComponent<Camera>();
    cam->setFieldOfView(55);
    cam->setFarClipPlane(2000);
    camObj->addComponent<OrbitCamera>();
    camObj->addComponent<PostProcess>();
    camObj->addComponent<FlareLayer>();
    Backdrop::Look look;
    // A height of 0.06 against a horizontal length of about 0.95 puts the sun some 3.6 degrees
    // above the horizon. The Sun light below reuses this vector, so the sky and the shading agree.
    look.sunDirection = glm::normalize(Vec3(-0.9f, 0.06f, -0.3f));  // low over the far side of the track
    camObj->addComponent<Backdrop>(look);
    // Only a starting pose near the orbit; OrbitCamera replaces it with its first update.
    camObj->setPosition(Vec3(12, 7.5f, 9));
    camObj->lookAt(Vec3(0, 0.3f, 0.5f));

    Light::setAmbient(s, Color(0.16f, 0.17f, 0.24f, 1));
    GameObject* sun = s.createObject("Sun");
    sun->addComponent<Light>(Light::Type::Directional)->setIntensity(0.9f);
    sun->getComponent<Light>()->setColor(Color(1.0f, 0.92f, 0.8f, 1));
    const Vec3 sunDir = look.sunDirection;
    sun->setPosition(sunDir * 800.0f);
    // A directional light shines the way it is turned, so it is aimed from its place in the sky at
    // the origin.
    sun->lookAt(Vec3(0));
    sun->addComponent<LensFlare>()->setBrightness(0.8f);

    auto tileMat = Material::create("Tile", Color(0.85f, 0.9f, 1.0f, 1));
    tileMat->setMainTexture(tileTexture());
    tileMat->setGlossiness(0.7f);
    auto rimMat = Material::create("TileRim", Color(0.22f, 0.24f, 0.32f, 1));
    auto box = Primitives::box();

    // A loop of tiles: the marble's road.
    std::vector<Vec3> path;
    const int nx = 5, nz = 3;
    // Four straight runs, each including both of its corners, give 5 + 3 + 5 + 3 = 16 points, with
    // every corner listed twice.
    for (int i = 0; i < nx; ++i) path.push_back(Vec3((i - 2) * 2.1f, 0, -2.1f));
    for (int j = 0; j < nz; ++j) path.push_back(Vec3(2 * 2.1f, 0, (j - 1) * 2.1f + 2.1f - 2.1f));
    for (int i = nx - 1; i >= 0; --i) path.push_back(Vec3((i - 2) * 2.1f, 0, 2.1f));
    for (int j = nz - 1; j >= 0; --j) path.push_back(Vec3(-2 * 2.1f, 0, (j - 1) * 2.1f));
    std::vector<Vec3> unique;
    // Drops a point that equals the one before it. Repeated corners would put two tiles in one
    // place and give MarbleRoller a direction of zero length.
    for (const Vec3& p : path)
        if (unique.empty() || glm::distance(unique.back(), p) > 0.1f) unique.push_back(p);
    // The last run ends where the first began, which the loop above cannot see as the two are not
    // neighbours. Removing it leaves 12 points, and MarbleRoller closes the loop itself by
    // wrapping its index.
    if (glm::distance(unique.front(), unique.back()) < 0.1f) unique.pop_back();
    int n = 0;
    for (const Vec3& p : unique) {
        GameObject* tile = meshObject(s, "Tile" + std::to_string(n++), box, tileMat, p, Vec3(2, 0.4f, 2));
        // As a child of the scaled tile the base has its numbers multiplied: it is 0.7 * 2 = 1.4
        // wide, 1.6 * 0.4 = 0.64 high and centred 0.44 below the tile.
        meshObject(s, "Base", box, rimMat, Vec3(0, -1.1f, 0), Vec3(0.7f, 1.6f, 0.7f), tile);
    }

    // The goal: a raised platform with a glowing ring and a fountain of sparks.
    auto goalMat = Material::create("Goal", Color(0.3f, 0.3f, 0.35f, 1));
    GameObject* goal =
        meshObject(s, "EndPlatform", Primitives::cylinder(1.6f, 0.5f, 48), goalMat, Vec3(0, 0.6f, 0));
    auto ringMat = Material::create("Ring", Color(1.0f, 0.75f, 0.2f, 1));
    ringMat->setEmission(Color(1.6f, 0.9f, 0.2f, 1));
    GameObject* ring =
        meshObject(s, "GoalRing", Primitives::torus(1.1f, 0.12f), ringMat, Vec3(0, 1.6f, 0), Vec3(1), goal);
    ring->addComponent<Spinner>()->degreesPerSecond = Vec3(20, 40, 0);
    GameObject* fountain = s.createObject("Sparks", goal);
    fountain->setLocalPosition(Vec3(0, 0.4f, 0));
    // Turns the local z axis upwards, so that the cone sprays up. A spark leaving at speed 4
    // against a pull of 4 stops rising after 1 s, within its lifetime, and the jet bends over.
    fountain->setLocalEulerAngles(Vec3(-90, 0, 0));
    ParticleSystem::Settings sparks;
    sparks.loop = true;
    sparks.rate = 60;
    sparks.shape = ParticleSystem::Shape::Cone;
    sparks.coneAngle = 18;
    sparks.speed = {3, 5};
    sparks.gravity = Vec3(0, -4, 0);
    sparks.size = {0.12f, 0.25f};
    sparks.startColor = Color(1.0f, 0.8f, 0.3f, 1);
    // Ending at opacity 0 lets the sparks fade out instead of vanishing at once.
    sparks.endColor = Color(1.0f, 0.2f, 0.1f, 0);
    sparks.lifetime = {0.8f, 1.4f};
    sparks.playOnAwake = true;
    fountain->addComponent<ParticleSystem>(sparks);

    // The marble with its trail and the aiming line.
    auto marbleMat = Material::create("Marble", Color::white());
    marbleMat->setMainTexture(marbleTexture());
    marbleMat->setGlossiness(0.9f);
    GameObject* marble =
        meshObject(s, "Marble", Primitives::sphere(0.45f), marbleMat, unique[0] + Vec3(0, 0.65f, 0));
    auto* roller = marble->addComponent<MarbleRoller>();
    // Copied and not moved, since the list is still needed further down.
    roller->path = unique;
    // The trail sits at the marble's centre, so it follows the movement while the rolling does not
    // swing it about.
    GameObject* trailObj = s.createObject("Trail", marble);
    auto* trail = trailObj->addComponent<TrailRenderer>();
    trail->setTime(0.8f);
    trail->setWidth(0.5f, 0.0f);
    trail->setColors(Color(1.0f, 0.6f, 0.2f, 0.8f), Color(1.0f, 0.2f, 0.5f, 0));
    // A separate object and not a child of the marble, whose rolling would otherwise turn it; the
    // roller sets its end points itself.
    GameObject* aimObj = s.createObject("AimLine");
    auto* aim = aimObj->addComponent<LineRenderer>();
    aim->setWidth(0.08f, 0.02f);
    aim->setColors(Color(0.2f, 1.0f, 0.3f, 1), Color(0.2f, 1.0f, 0.3f, 0.3f));
    aim->setSortingLayerName("OnTop");
    aim->setSortingOrder(5);
    roller->aim = aim;
    GameObject* burst = s.createObject("Shockwave (Marble)");
    ParticleSystem::Settings wave;
    wave.duration = 0.2f;
    wave.bursts = {{0, 40}};
    wave.shape = ParticleSystem::Shape::Ring;
    wave.speed = {3, 4};
    wave.lifetime = {0.4f, 0.6f};
    wave.size = {0.15f, 0.25f};
    wave.startColor = Color(0.4f, 0.9f, 1.0f, 1);
    wave.endColor = Color(0.2f, 0.4f, 1.0f, 0);
    // In local space the ring travels along with its object, which follows the marble; otherwise
    // it would stay behind where it burst.
    wave.space = ParticleSystem::Space::Local;
    auto* waveSys = burst->addComponent<ParticleSystem>(wave);
    auto* every = burst->addComponent<BurstEvery>();
    every->system = waveSys;
    every->follow = marble;

    // Lamps on posts around the loop, breathing.
    auto postMat = Material::create("Post", Color(0.3f, 0.32f, 0.4f, 1));
    auto bulbMat = Material::create("Bulb", Color::white());
    // Unlit bulbs show their full colour whatever light falls on them. It is set before the loop
    // so that the clones made there start out with it.
    bulbMat->setUnlit(true);
    const Color lampColors[2] = {{0.2f, 0.8f, 1.0f, 1}, {1.0f, 0.3f, 0.8f, 1}};
    // The posts stand just outside the road, whose tiles reach to 5.2 in x and 3.1 in z. Their
    // order runs around the loop, which the phases below rely on.
    const Vec3 lampAt[8] = {{-5.3f, 0, -3.2f}, {-1.05f, 0, -3.3f}, {3.15f, 0, -3.3f}, {5.4f, 0, 0},
                            {3.15f, 0, 3.3f},  {-1.05f, 0, 3.3f},  {-5.3f, 0, 3.2f},  {-5.5f, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        GameObject* post = meshObject(s, "Lamp" + std::to_string(i), Primitives::cylinder(0.08f, 2.2f, 12),
                                      postMat, lampAt[i] + Vec3(0, 0.9f, 0));
        // Each lamp needs its own copy, as the colours alternate and setting one on the shared
        // material would change the other bulbs too.
        auto bm = bulbMat->clone();
        bm->setColor(lampColors[i % 2]);
        meshObject(s, "Bulb", Primitives::sphere(0.18f, 16, 8), bm, Vec3(0, 1.2f, 0), Vec3(1), post);
        GameObject* lightObj = s.createObject("LampLight", post);
        lightObj->setLocalPosition(Vec3(0, 1.3f, 0));
        Light* l = lightObj->addComponent<Light>(Light::Type::Point);
        l->setColor(lampColors[i % 2]);
        l->setRange(6);
        l->setIntensity(2.2f);
        // Each lamp runs 0.8 radians ahead of the one before, about a third of a second, so the
        // brightening travels around the loop.
        lightObj->addComponent<Pulse>()->phase = i * 0.8f;
    }
    GameObject* spot = s.createObject("SpotLight");
    // The shift of 1.5 in z keeps the beam off the exact vertical, where a look-at built on an up
    // vector has no clear roll.
    spot->setPosition(Vec3(0, 7, -1.5f));
    spot->lookAt(Vec3(0, 0, 0));
    Light* sl = spot->addComponent<Light>(Light::Type::Spot);
    sl->setSpotAngle(50);
    sl->setRange(14);
    sl->setIntensity(1.6f);
    sl->setColor(Color(1.0f, 0.9f, 0.7f, 1));

    // A force field of glass over one tile: transparent over opaque.
    auto glass =
        Material::create("ForceField", Color(0.3f, 0.85f, 1.0f, 0.35f), Material::Blend::Transparent);
    glass->setEmission(Color(0.05f, 0.2f, 0.3f, 1));
    // Stands on the corner tile at (4.2, 2.1): centred at 1.2 and 2 high, the pane reaches from
    // the surface at 0.2 up to 2.2.
    meshObject(s, "ForceField", box, glass, unique[6] + Vec3(0, 1.2f, 0), Vec3(0.15f, 2.0f, 2.0f));

    // A shard cage with its value floating above, facing the camera.
    auto shardMat = Material::create("Shard", Color(0.3f, 1.0f, 0.7f, 1));
    shardMat->setEmission(Color(0.1f, 0.5f, 0.3f, 1));
    GameObject* shard = meshObject(s, "Shard", box, shardMat, unique[10] + Vec3(0, 1.0f, 0), Vec3(0.45f));
    shard->addComponent<Spinner>()->degreesPerSecond = Vec3(35, 90, 0);
    shard->getComponent<Spinner>()->bob = 0.15f;
    // A separate object, so the number neither spins nor bobs. At 1.8 it clears the shard, whose
    // corners reach at most 1.0 + 0.15 + 0.39 = 1.54.
    GameObject* value = s.createObject("ShardValue");
    value->setPosition(unique[10] + Vec3(0, 1.8f, 0));
    auto* tm = value->addComponent<TextMesh>();
    tm->setText("+25");
    tm->setCharacterSize(0.55f);
    tm->setColor(Color(0.6f, 1.0f, 0.8f, 1));

    // A teleport pad: the cube above it dissolves and comes back.
    auto padMat = Material::create("Pad", Color(0.6f, 0.3f, 1.0f, 1));
    padMat->setEmission(Color(0.5f, 0.2f, 1.0f, 1));
    meshObject(s, "TeleportPad", Primitives::torus(0.7f, 0.08f), padMat, unique[3] + Vec3(0, 0.25f, 0));
    auto cubeMat = Material::create("Crate", Color(0.9f, 0.7f, 0.4f, 1));
    cubeMat->setMainTexture(tileTexture());
    GameObject* cube = meshObject(s, "DissolveMesh", box, cubeMat, unique[3] + Vec3(0, 0.85f, 0), Vec3(0.7f));
    cube->addComponent<Spinner>()->degreesPerSecond = Vec3(0, 30, 0);
    // The loop below only switches and starts this effect, so the effect has to exist first and
    // both belong to the same cube.
    auto* fx = cube->addComponent<Dissolve>(Dissolve::Mode::Dissolve, 1.6f);
    fx->setEdgeColor(Color(0.6f, 0.3f, 1.0f, 1));
    cube->addComponent<TeleportLoop>()->effect = fx;

    // Asteroids drifting in the distance.
    auto rock = Material::create("Rock", Color(0.45f, 0.4f, 0.38f, 1));
    rock->setGlossiness(0.1f);
    const Vec3 rocks[5] = {{-14, 3, 12}, {16, -4, 10}, {-10, -6, -14}, {20, 6, -8}, {4, -8, 18}};
    for (int i = 0; i < 5; ++i) {
        // Uneven scales turn the spheres into lumps, each longer than the last: 1.6 in x for the
        // first, 2.8 for the fifth. They share one name, so a search by name cannot tell them
        // apart.
        GameObject* r = meshObject(s, "Asteroid", Primitives::sphere(1, 14, 8), rock, rocks[i],
                                   Vec3(1.6f + i * 0.3f, 1.1f + (i % 2) * 0.4f, 1.3f));
        r->addComponent<Spinner>()->degreesPerSecond = Vec3(5 + i * 3, 11 - i, 7);
    }

    // The field's hum.
    GameObject* hum = s.createObject("Ambience");
    auto* src = hum->addComponent<AudioSource>(tone("Hum", 110, 2.0f, 0.05f), 0.3f, true);
    src->setPlayOnAwake(true);
}

// The interface's look: glass panels with rounded corners, white labels with a shadow.
struct Look {
    // Made once for each Look and shared by the panels, fields and buttons, which keep it alive
    // after the Look itself is gone.
    std::shared_ptr<Texture> panelTex = roundedPanel(64, 20);
    Color glassDark{0.04f, 0.06f, 0.12f, 0.72f};

    ui::PanelDef panel(const std::string& name, Vec2 corner, Vec2 position, Vec2 size, Color color) const {
        ui::PanelDef d = ui::defaultPanelDef();
        d.name = name;
        d.pin(corner);
        d.position = position;
        d.size = size;
        d.texture = panelTex;
        d.color = color;
        // Matches the radius of 20 given to roundedPanel(), so stretching affects only the middle
        // and the corners stay round. The input fields and buttons repeat the value; change them
        // together.
        d.sliceBorder = Vec4(20);
        d.borderScale = 0.6f;
        return d;
    }
    static ui::TextDef text(const std::string& name, const std::string& str, int fontSize) {
        ui::TextDef d = ui::defaultTextDef();
        d.name = name;
        d.text = str;
        d.fontSize = fontSize;
        d.shadowOffset = fontSize > 20 ? 2.0f : 1.0f;
        return d;
    }
    // A label or icon on the left of a bar, centred in its height.
    static void onBar(ui::ElementDef& d, float x, Vec2 size) {
        // Takes the common base of text and image definitions, so labels and icons share one
        // layout rule.
        d.pin(ui::kLeft);
        d.position = Vec2(x, 0);
        d.size = size;
    }
    static ui::ImageDef icon(const std::string& name, float x, float size, std::shared_ptr<Texture> tex) {
        ui::ImageDef d = ui::defaultImageDef();
        d.name = name;
        onBar(d, x, Vec2(size));
        d.texture = std::move(tex);
        d.preserveAspect = true;
        // The icon is only decoration and leaves pointer hits to what lies beneath it.
        d.raycastTarget = false;
        return d;
    }
};

// Builds the 2D part from the outside in: canvas, inner area, panels, then their contents, since
// each create call needs its parent. Positions count from the pinned corner with y upwards, so
// {20, -18} from the top left means 20 right and 18 down.
void buildInterface(Scene& s) {
    Canvas* canvas = ui::createCanvas(s, ui::defaultCanvasDef());
    RectTransform* safe = ui::createSafeArea(canvas);
    const Look look;

    // Top bar: level, clock, shards and moves.
    Image* lvl =
        ui::createPanel(safe, look.panel("LevelPanel", ui::kTopLeft, {20, -18}, {300, 78}, look.glassDark));
    ui::TextDef name = Look::text("LevelName", "Track 001", 30);
    name.pin(ui::kTopLeft);
    name.position = {20, -8};
    name.size = {270, 40};
    ui::createText(lvl, name);
    ui::TextDef subtitle = Look::text("LevelSubtitle", "Nebula Run · Pista estelar", 17);
    subtitle.pin(ui::kBottomLeft);
    subtitle.position = {20, 8};
    subtitle.size = {270, 26};
    subtitle.alignment = TextAnchor::LowerLeft;
    subtitle.color = Color(0.6f, 0.85f, 1.0f, 1);
    ui::createText(lvl, subtitle);

    Image* clock =
        ui::createPanel(safe, look.panel("TimerPanel", ui::kTop, {0, -18}, {230, 60}, look.glassDark));
    ui::createImage(clock, Look::icon("TimerIcon", 16, 34, clockIcon()));
    ui::TextDef timer = Look::text("TimerText", "00:12.340", 30);
    Look::onBar(timer, 60, {160, 40});
    timer.alignment = TextAnchor::MiddleLeft;
    timer.color = Color(1.0f, 0.9f, 0.6f, 1);
    // ClockText must sit on the same object as the Text, because it looks for it there.
    ui::createText(clock, timer)->gameObject().addComponent<ClockText>();

    Image* cash = ui::createPanel(
        safe, look.panel("ShardsPanel", ui::kTopRight, {-20, -18}, {210, 60}, look.glassDark));
    ui::createImage(cash, Look::icon("ShardsIcon", 14, 38, gemIcon()));
    ui::TextDef shards = Look::text("ShardsText", "1.250", 30);
    // The icon covers 14 to 52, so the number starts 10 units after it; its 135 units end at 197,
    // inside the panel's 210.
    Look::onBar(shards, 62, {135, 40});
    shards.alignment = TextAnchor::MiddleLeft;
    shards.color = Color(0.6f, 0.95f, 1.0f, 1);
    ui::createText(cash, shards);

    // The shards panel takes up 20 to 230 from the right edge, so 240 leaves a gap of 10. Widening
    // that panel means moving this one.
    Image* moves = ui::createPanel(
        safe, look.panel("MovesPanel", ui::kTopRight, {-240, -18}, {170, 60}, look.glassDark));
    ui::createImage(moves, Look::icon("MovesIcon", 14, 34, starIcon()));
    ui::TextDef movesText = Look::text("MovesText", "3 / 4", 28);
    Look::onBar(movesText, 56, {100, 40});
    movesText.alignment = TextAnchor::MiddleLeft;
    ui::createText(moves, movesText);

    // Profile card: a semi-transparent panel with two fields and the languages' accents.
    Image* card = ui::createPanel(safe, look.panel("ProfileCard", ui::kRight, {-20, -10}, {330, 300},
                                                   Color(0.05f, 0.08f, 0.16f, 0.78f)));
    ui::TextDef title = Look::text("ProfileTitle", "Perfil · Profil", 24);
    title.pin(ui::kTopLeft);
    title.position = {20, -14};
    title.size = {290, 34};
    ui::createText(card, title);

    // A pattern for both fields: each copies it and then sets its own name, position and texts, so
    // a change here reaches both as long as it stands before the copies.
    ui::InputFieldDef field = ui::defaultInputFieldDef();
    field.pin(ui::kTop);
    field.size = {290, 46};
    field.texture = look.panelTex;
    field.color = Color(0.9f, 0.95f, 1.0f, 0.12f);
    field.sliceBorder = Vec4(20);
    field.borderScale = 0.6f;
    field.padding = 14;
    field.fontSize = 20;
    field.textColor = Color::white();
    field.placeholderColor = Color(1, 1, 1, 0.4f);
    field.characterLimit = 20;

    ui::InputFieldDef nickname = field;
    nickname.name = "NicknameField";
    nickname.position = {0, -62};
    nickname.placeholder = "Nickname";
    nickname.text = "Zoë Müller";
    ui::createInputField(card, nickname);

    ui::InputFieldDef password = field;
    password.name = "PasswordField";
    // 56 below the nickname field, which is its height of 46 and a gap of 10.
    password.position = {0, -118};
    password.placeholder = "Contraseña";
    password.text = "estrella42";
    password.contentType = InputField::ContentType::Password;
    ui::createInputField(card, password);

    ui::TextDef greeting = Look::text(
        "Greeting", "¡Nivel completado! Très bien, Übung macht den Meister. Città più veloce. Año récord.",
        17);
    greeting.pin(ui::kBottom);
    greeting.position = {0, 16};
    // Measured from the bottom, the text covers 16 to 126 of the card's 300. The password field
    // ends 136 above the bottom, so 10 units stay free.
    greeting.size = {290, 110};
    greeting.alignment = TextAnchor::LowerLeft;
    greeting.color = Color(0.85f, 0.9f, 1.0f, 1);
    ui::createText(card, greeting);

    // Bottom control panel: restart, menu and the two ability slots; each clicks.
    Image* cp =
        ui::createPanel(safe, look.panel("ControlPanel", ui::kBottom, {0, 16}, {560, 86}, look.glassDark));
    // One clip serves the four buttons, but each gets a source of its own to play it.
    auto clickSound = tone("Click", 880, 0.08f, 0.4f);
    // Captures by reference, which holds because the helper is only called before this function
    // returns. The click handler outlives it and therefore takes its own copy of what it needs.
    auto button = [&](const std::string& buttonName, float x, const std::string& caption, float width,
                      Color normal) {
        ui::ButtonDef d = ui::defaultButtonDef();
        d.name = buttonName;
        d.anchorMin = d.anchorMax = ui::kLeft;  // centred on x from the panel's left edge
        d.position = {x, 0};
        d.size = {width, 56};
        d.texture = look.panelTex;
        d.sliceBorder = Vec4(20);
        d.borderScale = 0.6f;
        d.colors.normal = normal;
        d.colors.highlighted = Color(0.2f, 0.7f, 1.0f, 1);
        d.colors.pressed = Color(0.05f, 0.3f, 0.55f, 1);
        d.hoverScale = 1.06f;
        d.text = caption;
        d.fontSize = 22;
        d.textShadowOffset = 2;
        Button* b = ui::createButton(cp, d);
        auto* sound = b->gameObject().addComponent<AudioSource>(clickSound);
        // Keeps an ObjectRef rather than the bare pointer and asks it again at each click, so
        // nothing is played when it yields null.
        b->onClick = [sound = ObjectRef<AudioSource>(sound)] {
            if (AudioSource* a = sound.get()) a->play();
        };
    };
    const Color blue(0.12f, 0.5f, 0.8f, 0.95f);
    // The x values are centres: Restart covers 15 to 165 and Menu 175 to 325, which leaves 10
    // between them.
    button("RestartButton", 90, "Restart", 150, blue);
    button("MenuButton", 250, "Menu", 150, blue);
    button("AbilityA", 385, "A", 64, Color(0.8f, 0.45f, 0.1f, 0.95f));
    button("AbilityB", 465, "B", 64, Color(0.55f, 0.25f, 0.85f, 0.95f));

    // A hint of the controls, dimmed, bottom left.
    ui::TextDef hint = Look::text("Hint", "Drag from the marble to aim · Tab moves between fields", 15);
    hint.pin(ui::kBottomLeft);
    hint.position = {24, 20};
    hint.size = {330, 50};
    hint.alignment = TextAnchor::LowerLeft;
    hint.color = Color(1, 1, 1, 0.55f);
    ui::createText(safe, hint);

    canvas->gameObject().addComponent<FadeIn>();
}

}  // namespace

void buildShowcase(Scene& scene) {
    // The two halves share only the scene; neither looks up an object of the other.
    buildWorld(scene);
    buildInterface(scene);
}

// Only hands over the builder under its name, so it has to run before the scene is requested.
void registerShowcaseScene() { SceneManager::registerScene("Showcase", buildShowcase); }
