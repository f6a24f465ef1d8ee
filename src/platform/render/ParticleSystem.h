// ParticleSystem: simple billboard particles (explosions, shock waves, sparks).
//
// Simulated by game time in update(), with or without a renderer, so "playing"
// means the same headless: from play() until the emission is over and the last
// particle has died, or until stop(). A system plays its child systems with it.
// The quality level scales how many particles are emitted.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/assets/Texture.h"

class ParticleSystem : public Component {
public:
    enum class Shape { Sphere, Hemisphere, Cone, Ring };
    enum class Space { World, Local };  // Local: particles move with the object

    struct Burst {
        float time = 0;  // seconds after play
        int count = 10;
    };

    // Definition with defaults; a call site names only what differs.
    struct Settings {
        float duration = 1;  // seconds of emission per cycle
        bool loop = false;
        bool playOnAwake = false;  // starts when the component starts
        float startDelay = 0;
        Vec2 lifetime{0.6f, 1.0f};  // seconds, min..max
        Vec2 speed{2, 4};           // world units per second
        Vec2 size{0.2f, 0.4f};      // world units
        float endSize = 0.2f;       // size factor at death
        Color startColor = Color::white();
        Color endColor = Color::white().withAlpha(0);
        Vec3 gravity{0};  // acceleration, world units per second squared
        float drag = 0;   // share of speed lost per second
        float rate = 0;   // particles per second while emitting
        std::vector<Burst> bursts;
        Shape shape = Shape::Sphere;
        float radius = 0.1f;   // of the emitting shape
        float coneAngle = 25;  // degrees
        Space space = Space::World;
        int maxParticles = 300;
        bool additive = true;              // glows (else alpha-blended)
        std::shared_ptr<Texture> texture;  // none: a soft round spot
    };

    struct Particle {
        Vec3 position, velocity;
        float age, lifetime, size;
        float rotation;
    };

    ParticleSystem() = default;
    explicit ParticleSystem(Settings s) : settings_(std::move(s)) {}
    ~ParticleSystem() override;

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }

    void play(bool withChildren = true);
    // Stops emitting; with clear, the live particles vanish too.
    void stop(bool withChildren = true, bool clear = false);
    void clear(bool withChildren = true);
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }  // seconds since play

    // World position of a particle (Local space follows the object).
    Vec3 worldPosition(const Particle& p) const;
    Color colorAt(const Particle& p) const;
    float sizeAt(const Particle& p) const;

    void start() override;
    void update() override;

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    float random01();
    void spawn(int count);
    void simulate(float dt);

    Settings settings_;
    std::vector<Particle> particles_;
    bool playing_ = false, emitting_ = false;
    float time_ = 0, emitCarry_ = 0;
    size_t nextBurst_ = 0;
    uint32_t rng_ = 0x9E3779B9u;
};
