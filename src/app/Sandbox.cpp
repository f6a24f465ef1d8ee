/*
 * Builds a small test course: a straight floor of tiles, a ramp, a goal, a marble that is pushed
 * along it, and a camera that follows. buildSandbox() creates the objects and attaches the small
 * components above it, which then act through the engine's callbacks. The goal and reset volumes
 * are triggers that recognise the marble by its object name, so that name must stay the same in
 * all three places.
 */
#include "app/Sandbox.h"

#include "platform/render/Backdrop.h"
#include "platform/render/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/render/Light.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/assets/Primitives.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneManager.h"

namespace {

// Gives the marble one push, then reports when it reaches the goal.
class SandboxMarble : public Component {
public:
    // Sets the velocity directly, 12 units per second along z, the direction in which the tiles
    // are laid.
    void start() override {
        if (auto* rb = getComponent<RigidBody>()) rb->setVelocity(Vec3(0, 0, 12));
    }
};

// A marble that falls off is put back at the start, as a level's reset volume does.
class SandboxReset : public Component {
public:
    // Restores the starting position and push from buildSandbox() and SandboxMarble; change those
    // values together. The spin is cleared too, so that none from the fall carries over into the
    // new run.
    void onTriggerEnter(Collider& other) override {
        if (other.gameObject().name() != "Marble") return;
        other.gameObject().setPosition(Vec3(0, 0.5f, 0));
        if (auto* rb = other.gameObject().getComponent<RigidBody>()) {
            rb->setVelocity(Vec3(0, 0, 12));
            rb->setAngularVelocity(Vec3(0));
        }
        Log::info("RESET");
    }
};

// Only logs the arrival: the marble is not stopped, and entering again logs again.
class SandboxGoal : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        if (other.gameObject().name() == "Marble") Log::info("GOAL");
    }
};

// Keeps the camera behind and above the marble.
class SandboxFollow : public Component {
public:
    GameObject* target = nullptr;
    void lateUpdate() override {
        // Without a target the camera stays where it is. The pointer is not owned, so the target
        // must outlive its use here.
        if (!target) return;
        const Vec3 t = target->position();
        // A marble at (0, 0.5, 0) puts the camera at (6, 5.5, -8). The move comes before lookAt(),
        // since the direction depends on where the camera stands.
        gameObject().setPosition(t + Vec3(6, 5, -8));
        gameObject().lookAt(t);
    }
};

// A box piece: collider and look of the same size.
GameObject* piece(Scene& scene, const std::string& name, Vec3 size, const std::shared_ptr<Material>& look) {
    GameObject* o = scene.createObject(name);
    o->addComponent<BoxCollider>()->setSize(size);
    o->addComponent<MeshRenderer>(Primitives::box(size), look);
    return o;
}

void buildSandbox(Scene& scene) {
    auto tileLook = Material::create("SandboxTile", Color(0.55f, 0.75f, 1.0f, 1));
    auto altLook = Material::create("SandboxTileAlt", Color(0.45f, 0.6f, 0.95f, 1));
    for (int i = 0; i < 10; ++i) {
        GameObject* tile = piece(scene, "Tile0W (" + std::to_string(i) + ")", Vec3(4, 0.25f, 4), i % 2 ? altLook : tileLook);
        // Tiles are 4 long and 4 apart, so they join without gaps from z -2 to 38. Half the
        // thickness below zero puts their top at y 0.
        tile->setPosition(Vec3(0, -0.125f, float(i) * 4.0f));
        tile->setTag("HideObject");
    }
    GameObject* ramp = piece(scene, "Ramp30", Vec3(4, 0.25f, 4), tileLook);
    // At 30 degrees, half the length of 4 rises by 2 * sin 30 = 1, so a centre at height 1 puts
    // the lower end at floor level, measured along the middle of the slab.
    ramp->setPosition(Vec3(0, 1.0f, 42.0f));
    ramp->setEulerAngles(Vec3(-30, 0, 0));

    GameObject* goal = scene.createObject("End");
    // The volume covers z 29 to 31 and y 0 to 1, the full height of a marble rolling on the floor.
    goal->setPosition(Vec3(0, 0.5f, 30.0f));
    auto* trigger = goal->addComponent<BoxCollider>();
    trigger->setSize(Vec3(4, 1, 2));
    trigger->setTrigger(true);
    goal->addComponent<SandboxGoal>();

    GameObject* fall = scene.createObject("ResetTrigger");
    fall->setPosition(Vec3(0, -20, 20));
    auto* volume = fall->addComponent<BoxCollider>();
    // Spans z -80 to 120 and x -100 to 100, far beyond the course on each side, with its top at y
    // -18.
    volume->setSize(Vec3(200, 4, 200));
    volume->setTrigger(true);
    fall->addComponent<SandboxReset>();

    GameObject* marble = scene.createObject("Marble");
    // The height equals the radius, so the marble starts just touching the floor.
    marble->setPosition(Vec3(0, 0.5f, 0));
    marble->addComponent<SphereCollider>()->setRadius(0.5f);
    auto* rb = marble->addComponent<RigidBody>();
    rb->setContinuousCollision(true);
    marble->addComponent<SandboxMarble>();
    marble->addComponent<MeshRenderer>(Primitives::sphere(0.5f), Material::create("SandboxMarble", Color(1, 0.55f, 0.2f, 1)));

    GameObject* camera = scene.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->addComponent<Camera>();
    camera->addComponent<Backdrop>(Backdrop::Look{});
    camera->addComponent<SandboxFollow>()->target = marble;
    GameObject* sun = scene.createObject("Sun");
    sun->addComponent<Light>(Light::Type::Directional);
    sun->setPosition(Vec3(30, 60, -20));
    // Aimed after it is placed, so the light points from that position down towards the origin.
    sun->lookAt(Vec3(0));
}

}  // namespace

// Registers the builder under the name that firstScene() tries last.
void registerSandboxScene() { SceneManager::registerScene("Sandbox", buildSandbox); }
