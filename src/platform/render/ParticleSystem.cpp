/*
 * Emits, moves and ages particles on the CPU. update() first advances the live particles through
 * simulate(), then turns elapsed time and due bursts into spawn() calls; emit() reaches spawn()
 * directly. play() resets the clock, the rate's leftover fraction and the burst index that
 * update() works with. Particles keep their spawn-time size, and sizeAt(), colorAt() and
 * worldPosition() derive what is shown.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Quality.h"

ParticleSystem::~ParticleSystem() { ActiveComponents<ParticleSystem>::remove(this); }
void ParticleSystem::engineEnable() { ActiveComponents<ParticleSystem>::add(this); }
void ParticleSystem::engineDisable() { ActiveComponents<ParticleSystem>::remove(this); }

void ParticleSystem::start() {
    // Mixes the object's id into the seed so that systems on different objects draw different
    // sequences.
    rng_ ^= static_cast<uint32_t>(gameObject().id() * 2654435761u);
    if (settings_.playOnAwake && !playing_) play(false);
}

void ParticleSystem::play(bool withChildren) {
    playing_ = true;
    emitting_ = true;
    time_ = -settings_.startDelay;
    emitCarry_ = 0;
    nextBurst_ = 0;
    // update() walks the bursts with one index and stops at the first that is not due, so they
    // must be in time order.
    std::sort(settings_.bursts.begin(), settings_.bursts.end(),
              [](const Burst& a, const Burst& b) { return a.time < b.time; });
    if (withChildren)
        for (GameObject* c : gameObject().children())
            for (ParticleSystem* p : c->getComponentsInChildren<ParticleSystem>()) p->play(false);
}

void ParticleSystem::stop(bool withChildren, bool clearToo) {
    playing_ = false;
    emitting_ = false;
    if (clearToo) particles_.clear();
    if (withChildren)
        for (GameObject* c : gameObject().children())
            for (ParticleSystem* p : c->getComponentsInChildren<ParticleSystem>(true))
                p->stop(false, clearToo);
}

void ParticleSystem::clear(bool withChildren) {
    particles_.clear();
    if (withChildren)
        for (GameObject* c : gameObject().children())
            for (ParticleSystem* p : c->getComponentsInChildren<ParticleSystem>(true)) p->clear(false);
}

void ParticleSystem::emit(int count) { spawn(count); }

// A 32-bit xorshift step; its low 24 bits divided by 2^24 give a value from 0 up to but not
// including 1.
float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return (rng_ & 0xFFFFFF) / 16777216.0f;
}

void ParticleSystem::spawn(int count) {
    const Settings& s = settings_;
    const float budget = Quality::current().particleBudget;
    // Rounds up so a small count survives a low budget: 10 at 0.25 gives 3, and 1 still gives 1.
    count = static_cast<int>(std::ceil(count * budget));
    const int room = std::max(0, s.maxParticles - particleCount());
    count = std::min(count, room);
    const bool local = s.space == Space::Local;
    // World particles take the object's pose now and keep it; local ones stay in object space
    // until worldPosition() transforms them.
    const Quat rot = local ? Quat(1, 0, 0, 0) : gameObject().rotation();
    const Vec3 origin = local ? Vec3(0) : gameObject().position();
    for (int i = 0; i < count; ++i) {
        Vec3 dir;
        const float u = random01(), v = random01();
        const float phi = u * 6.2831853f;
        switch (s.shape) {
            case Shape::Sphere:
            case Shape::Hemisphere: {
                // Even steps in z cover equal areas of a sphere, so directions do not crowd at the
                // poles.
                float z = v * 2 - 1;
                if (s.shape == Shape::Hemisphere) z = v;  // up the object's y
                const float r = std::sqrt(std::max(0.0f, 1 - z * z));
                dir = s.shape == Shape::Hemisphere ? Vec3(r * std::cos(phi), z, r * std::sin(phi))
                                                   : Vec3(r * std::cos(phi), r * std::sin(phi), z);
                break;
            }
            case Shape::Cone: {
                // The square root keeps directions from crowding round the z axis: v = 0.25 at 25
                // degrees gives 12.5 degrees, not 6.25.
                const float a = s.coneAngle * kDegToRad * std::sqrt(v);
                dir = Vec3(std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a));
                break;
            }
            case Shape::Ring:
                dir = Vec3(std::cos(phi), 0, std::sin(phi));
                break;
        }
        dir = rot * dir;
        Particle p;
        p.position = origin + dir * s.radius;
        p.velocity = dir * (s.speed.x + (s.speed.y - s.speed.x) * random01());
        p.age = 0;
        // The floor keeps the division by lifetime in colorAt() and sizeAt() defined.
        p.lifetime = std::max(0.01f, s.lifetime.x + (s.lifetime.y - s.lifetime.x) * random01());
        p.size = s.size.x + (s.size.y - s.size.x) * random01();
        p.rotation = random01() * 6.2831853f;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    const Settings& s = settings_;
    // Clamped so a long step stops a particle instead of reversing it: drag 5 over 0.25 s gives
    // -0.25, used as 0.
    const float keep = std::max(0.0f, 1 - s.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = p.velocity * keep + s.gravity * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
}

void ParticleSystem::update() {
    const float dt = Time::deltaTime();
    // Comes before the playing check, so particles left by stop() or made by emit() still move and
    // die.
    simulate(dt);
    if (!playing_) return;
    const float before = time_;
    time_ += dt;
    if (emitting_ && time_ >= 0) {
        const float from = std::max(before, 0.0f);
        emitCarry_ += settings_.rate * (time_ - from);
        const int n = static_cast<int>(emitCarry_);
        // Keeps the fraction for later frames: 0.48 a frame emits nothing twice, then 1 at 1.44,
        // leaving 0.44.
        emitCarry_ -= n;
        if (n > 0) spawn(n);
        while (nextBurst_ < settings_.bursts.size() && settings_.bursts[nextBurst_].time <= time_)
            spawn(settings_.bursts[nextBurst_++].count);
        if (time_ >= settings_.duration) {
            if (settings_.loop) {
                // Keeps the overshoot so cycles do not drift; bursts at the start of the new cycle
                // fire in the next update().
                time_ -= settings_.duration;
                nextBurst_ = 0;
            } else {
                emitting_ = false;
            }
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
    return settings_.space == Space::Local ? gameObject().transformPoint(p.position) : p.position;
}

Color ParticleSystem::colorAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const Color& a = settings_.startColor;
    const Color& b = settings_.endColor;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float ParticleSystem::sizeAt(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (1 + (settings_.endSize - 1) * t);
}
