// MarbleArt: the 20 marble textures and their pictures for the shop and boards.
//
// Each texture tiles in both directions and is painted so that the look's base
// colour times the texture gives the intended surface (see ResourceCatalog).
// The pictures shade a sphere with the look's texture, scale, gloss and glow.
#pragma once

#include "Image.h"

Image makeMarbleTexture(int index);
Image renderMarblePicture(int index, const Image& texture);
