// Icons: ability pictures, medal icons of the moves counter, trophy cups.
#pragma once

#include "Badges.h"
#include "Image.h"

Image makeAbilityIcon(int index);  // 0..8
Image makeAbilityEmpty();
Image makeMovesMedal(Metal m);
Image makeTrophy(Metal m);
