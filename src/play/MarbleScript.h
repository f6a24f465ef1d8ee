// MarbleScript: the player's marble ("Marble"): its physic material, its look
// per marble type, its two read-outs beside it and its aiming sounds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class AudioSource;
class Material;
class ParticleSystem;
class TextMesh;
struct PhysicMaterial;

class MarbleScript : public Component {
public:
    AudioSource* launcherUp = nullptr;                     // aiming starts
    AudioSource* launcherDown = nullptr;                   // an aim is cancelled
    std::shared_ptr<PhysicMaterial> ballMaterial;          // set at every level (re)start
    TextMesh* abilityAInfo = nullptr;                      // power percent
    TextMesh* abilityBInfo = nullptr;                      // angle
    GameObject* me = nullptr;                              // the object whose renderer shows the type
    std::vector<std::shared_ptr<Material>> marbleShaders;  // look of type t at t
    std::vector<ParticleSystem*> marbleParticles;          // effect of type t; may be empty
    int marbleType = 0;

    void start() override;

    void setBounciness(float b);
    void setFriction(float stFriction, float dyFriction);
    void setMarbleType(int t);
    std::shared_ptr<Material> getCurrentShader() const;
    Vec2 getCurrentScale() const;
    void setAbilityAInfo(const std::string& txt);
    void setAbilityBInfo(const std::string& txt);
    void setAbilityAColor(Color col);
    void showAbilityAInfo();
    void hideAbilityAInfo();
    void showAbilityBInfo();
    void hideAbilityBInfo();
    void startLauncherUpSound();
    void startLauncherDownSound();
};

// MarbleGhost: the path-preview marble ("MarbleGhost"), kept inactive until a
// preview flies; it brakes on flat ground as the player's marble does.
class RigidBody;
class MarbleGhost : public Component {
public:
    std::shared_ptr<PhysicMaterial> ballMaterial;
    float brakeVelocity = 3, brakeAngularVelocity = 6;
    float marbleMaxBrake = 0, marbleMaxBounce = 0;
    RigidBody* rb = nullptr;

    void start() override;
    void fixedUpdate() override;
    bool isOnFlatGround() const;
    void setBounciness(float b);
    void setFriction(float stFriction, float dyFriction);
};

// Rules shared by the two marbles.
namespace MarblePhysics {
// The layers of the two marbles: the preview never touches the player's marble,
// and the ground tests look through both.
constexpr int kMarbleLayer = 8;
constexpr int kGhostLayer = 9;
void setUpLayers();              // the collision matrix for them (every scene)
float bounciness(float bounce);  // 0.2 + bounce' * 0.6
float friction(float brake);     // 0.1 + brake' * 0.4
float brakeFactor(float brake);  // 0.99 - brake' / 20, per physics step
float ratingFactor(int rating);  // (rating - 1) * 0.25
// True when a ray straight down from `from`, `length` long, hits ground whose
// normal is within 0.1 degrees of up; the marbles' own layers are not ground.
bool flatGroundBelow(Vec3 from, float length);
// True when that ray, or one of eight beside it `spread` away, hits ground of
// any slope: a marble lying across a gap between two pieces has none straight
// below it.
bool groundBelow(Vec3 from, float length, float spread);
}  // namespace MarblePhysics
