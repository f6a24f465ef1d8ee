// The Showcase scene: a small floating track in space with every kind of
// element the engine draws and every interface widget, for looking at by eye
// (`marble --scene Showcase`) and for smoke runs.
#pragma once

class Scene;

void registerShowcaseScene();
void buildShowcase(Scene& scene);
