// PieceTemplates: the object templates of every piece kind and the artifact,
// built in code on one grid (LevelGrid.h), registered with ObjectTemplates so
// Scene::instantiate("Tile0W") makes one.
//
// A template gives its piece a look (one mesh per material, shared by every
// instance) and its colliders: static triangle meshes that the physics merges
// with the flush neighbours, trigger volumes as boxes. Named children mark the
// places behaviours attach to: "StartPiston" and "StartTrigger" on "Start",
// "EndPiston" and "EndTrigger" (in the pit) on "End" (a piston's top is at its
// origin), "Cage" and "Ball" on "Shard", "Look" (all that shows) on
// "Artefatto", "Flag" on "FlagHolder". Kinds whose behaviour lives in
// src/elements (switching tiles, platforms, teleports, force fields, impulses)
// get their look and colliders here and their behaviours through extend().
#pragma once

#include <string_view>

#include "platform/core/ObjectTemplates.h"

namespace PieceTemplates {

// Registers every template (once; again after ObjectTemplates::clear()).
void registerAll();

// Runs `extra` after the kind's own builder, in the order added: how a
// behaviour joins its piece ("Start" gets the start trigger's script). Not in
// look-only builds.
void extend(std::string_view kind, ObjectTemplates::Builder extra);

// While one lives, templates leave their colliders out (preview builds).
class LookOnly {
public:
    LookOnly();
    ~LookOnly();
    LookOnly(const LookOnly&) = delete;
    LookOnly& operator=(const LookOnly&) = delete;

private:
    bool previous_;
};
bool lookOnly();

}  // namespace PieceTemplates
