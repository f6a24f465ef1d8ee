/*
 * Lists enabled lights and keeps an ambient colour per scene, in a scene system that the first
 * setAmbient creates.
 */
#include "platform/render/Light.h"

#include <memory>

#include "platform/core/ActiveComponents.h"
#include "platform/core/Scene.h"

namespace {
constexpr Color kDefaultAmbient{0.18f, 0.19f, 0.24f, 1};

// A scene's ambient light, kept with the scene so the next one starts afresh.
struct AmbientLight : SceneSystem {
    Color color = kDefaultAmbient;
};
}  // namespace

Light::~Light() { ActiveComponents<Light>::remove(this); }
void Light::engineEnable() { ActiveComponents<Light>::add(this); }
void Light::engineDisable() { ActiveComponents<Light>::remove(this); }
Color Light::ambient(const Scene& scene) {
    const auto* a = scene.findSystem<AmbientLight>();
    return a ? a->color : kDefaultAmbient;
}

void Light::setAmbient(Scene& scene, Color c) {
    auto* a = scene.findSystem<AmbientLight>();
    // Created on the first write only; until then ambient answers with the same default, so
    // reading never has to change the scene.
    if (!a) a = &scene.addSystem(std::make_unique<AmbientLight>());
    a->color = c;
}
