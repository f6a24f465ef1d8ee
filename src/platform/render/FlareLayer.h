// FlareLayer: on a camera, lets it draw the lens flares of the scene.
#pragma once

#include "platform/core/Component.h"

class FlareLayer : public Component {
};
