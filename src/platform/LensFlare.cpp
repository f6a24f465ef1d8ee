#include "platform/LensFlare.h"

#include "platform/RenderRegistry.h"

LensFlare::~LensFlare() { RenderRegistry<LensFlare>::remove(this); }
void LensFlare::engineEnable() { RenderRegistry<LensFlare>::add(this); }
void LensFlare::engineDisable() { RenderRegistry<LensFlare>::remove(this); }
