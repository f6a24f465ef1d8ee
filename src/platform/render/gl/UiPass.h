// UiPass: the interface's draw list over the finished picture, layer by layer,
// in screen pixels, with straight alpha blending and no depth.
#pragma once

class SpriteBatch;
class UiDrawList;

void drawUiList(SpriteBatch& batch, const UiDrawList& list, int screenW, int screenH);
