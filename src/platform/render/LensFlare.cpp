/*
 * Lists a flare in ActiveComponents while it is enabled; the destructor removes it too.
 */
#include "platform/render/LensFlare.h"

#include "platform/core/ActiveComponents.h"

LensFlare::~LensFlare() { ActiveComponents<LensFlare>::remove(this); }
void LensFlare::engineEnable() { ActiveComponents<LensFlare>::add(this); }
void LensFlare::engineDisable() { ActiveComponents<LensFlare>::remove(this); }
