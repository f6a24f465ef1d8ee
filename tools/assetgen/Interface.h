// Interface: the skin of the screens (panels, buttons, arrows, rating stars,
// shard and artifact icons), the lit tile, the splash pictures and the space backdrop.
#pragma once

#include <string>

#include "Image.h"

// The picture of an interface path ("Interface/Panel", "Backdrop/Space", "OnOffLit"...);
// false when the path is not one of them.
bool makeInterfaceImage(const std::string& path, Image& out);
// The space panorama (2:1, wraps left to right); also behind the marble pictures.
Image makeSpaceBackdrop(int width, int height, uint32_t seed);
