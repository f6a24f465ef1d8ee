#include "platform/render/Light.h"

#include "platform/core/RenderRegistry.h"

namespace {
Color gAmbient{0.18f, 0.19f, 0.24f, 1};
}

Light::~Light() { RenderRegistry<Light>::remove(this); }
void Light::engineEnable() { RenderRegistry<Light>::add(this); }
void Light::engineDisable() { RenderRegistry<Light>::remove(this); }
Color Light::ambient() { return gAmbient; }
void Light::setAmbient(Color c) { gAmbient = c; }
