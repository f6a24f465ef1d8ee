#include "platform/render/LensFlare.h"

#include "platform/core/RenderRegistry.h"

LensFlare::~LensFlare() { RenderRegistry<LensFlare>::remove(this); }
void LensFlare::engineEnable() { RenderRegistry<LensFlare>::add(this); }
void LensFlare::engineDisable() { RenderRegistry<LensFlare>::remove(this); }
