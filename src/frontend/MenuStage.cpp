/*
 * Builds the set a menu screen is played on: camera with backdrop, sun, a blue point light, and a
 * platform with a glowing ring and the marble. The platform hangs under a node moved sideways from
 * the target, so a camera aimed at the target shows the marble off centre. Camera, target and
 * marble display are returned for the caller to drive.
 */
#include "frontend/MenuStage.h"

#include <cmath>

#include "frontend/MarbleLook.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

GameObject* addMenuSun(Scene& s, Color ambient, float intensity, Color color) {
    Light::setAmbient(s, ambient);
    GameObject* sun = s.createObject("Sun");
    Light* l = sun->addComponent<Light>(Light::Type::Directional);
    l->setIntensity(intensity);
    l->setColor(color);
    sun->setPosition(Vec3(-5, 8, -6));
    // The aim is taken from the current position, so the sun is placed first; a directional light
    // then uses only the direction.
    sun->lookAt(Vec3(0));
    return sun;
}

MenuStage buildMenuStage(Scene& s, const Backdrop::Look& look, float sideOffset, float heading) {
    // The camera's right, seen from its place on the orbit at `heading`.
    const Vec3 right(-std::sin(heading), 0, std::cos(heading));
    // At a heading of -pi/2 right is (1, 0, 0), so a sideOffset of 2 moves the stage to x = 2.
    const Vec3 shift = right * sideOffset;
    MenuStage st;
    st.camera = s.createObject("Main Camera");
    st.camera->setTag("MainCamera");
    Camera* cam = st.camera->addComponent<Camera>();
    cam->setFieldOfView(50);
    cam->setFarClipPlane(2000);
    st.camera->addComponent<Backdrop>(look);
    st.camera->setPosition(Vec3(0, 3, -9));

    addMenuSun(s, Color(0.2f, 0.22f, 0.3f, 1));
    GameObject* rim = s.createObject("RimLight");
    Light* rl = rim->addComponent<Light>(Light::Type::Point);
    rl->setColor(Color(0.3f, 0.7f, 1.0f, 1));
    rl->setRange(12);
    rl->setIntensity(2.0f);
    // This light is not a child of the shifted node, so it adds the shift itself to stay beside
    // the marble.
    rim->setPosition(shift + Vec3(2.5f, 2.5f, 2.5f));

    st.target = s.createObject("Stage");
    GameObject* platformRoot = s.createObject("StageShift", st.target);
    platformRoot->setLocalPosition(shift);
    auto deck = Material::create("StageDeck", Color(0.32f, 0.36f, 0.48f, 1));
    deck->setGlossiness(0.7f);
    GameObject* platform = s.createObject("StagePlatform", platformRoot);
    platform->setLocalPosition(Vec3(0, -0.75f, 0));
    platform->addComponent<MeshRenderer>(Primitives::cylinder(1.6f, 0.3f, 48), deck);
    auto glow = Material::create("StageRing", Color(0.3f, 0.85f, 1.0f, 1));
    glow->setEmission(Color(0.25f, 0.7f, 1.0f, 1));
    GameObject* ring = s.createObject("StageRing", platformRoot);
    ring->setLocalPosition(Vec3(0, -0.6f, 0));
    ring->addComponent<MeshRenderer>(Primitives::torus(1.6f, 0.05f), glow);

    GameObject* marble = s.createObject("Marble", platformRoot);
    // The mesh radius of 0.5 becomes 0.7, so the marble's lowest point is 0.15 - 0.7 = -0.55, just
    // above the ring's centre at -0.6.
    marble->setLocalScale(Vec3(1.4f));
    marble->setLocalPosition(Vec3(0, 0.15f, 0));
    st.marble = marble->addComponent<MarbleDisplay>();
    return st;
}
