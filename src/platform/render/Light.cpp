#include "platform/render/Light.h"

#include "platform/core/ActiveComponents.h"

namespace {
Color gAmbient{0.18f, 0.19f, 0.24f, 1};
}

Light::~Light() { ActiveComponents<Light>::remove(this); }
void Light::engineEnable() { ActiveComponents<Light>::add(this); }
void Light::engineDisable() { ActiveComponents<Light>::remove(this); }
Color Light::ambient() { return gAmbient; }
void Light::setAmbient(Color c) { gAmbient = c; }
