// PieceMeshes: the shapes of the piece templates, made once and shared.
//
// Each kind is a set of looks (a mesh per material, on the piece or on a named
// child) and one static collider mesh in the piece's own space. The meshes
// follow LevelGrid.h; colliders face the marble (inwards in pipes) and leave
// out the end faces that meet a flush neighbour.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Mesh.h"

namespace PieceMeshes {

enum class Look {
    Floor,
    Frost,
    Wall,
    Trim,
    Pipe,
    PipeRim,
    Start,
    End,
    Gold,
    Shard,
    Cage,
    Gem,
    Pole,
    Flag,
    Pad,
    Field,
    Platform,  // moving platforms: brushed steel with a warning rim
    OnOff,     // switching tiles: amber glass
    Jump,      // jumping and hovering tiles
    Teleport,  // teleport tiles
    Placeholder
};

struct Part {
    std::shared_ptr<Mesh> mesh;
    Look look = Look::Floor;
};

struct Shape {
    std::vector<Part> parts;
    std::shared_ptr<Mesh> collider;  // may be empty (decorations, triggers only)
};

// The shape of a kind's main body (pistons, triggers and pickup parts are
// added by the templates). Unknown kinds give an empty shape.
const Shape& shapeOf(std::string_view kind);

// Parts the templates place on children.
const std::shared_ptr<Mesh>& pistonMesh();  // a block that fills the hole, top at y = 0, 1 deep
const std::shared_ptr<Mesh>& shardBall();
const std::shared_ptr<Mesh>& shardCage();
const std::shared_ptr<Mesh>& gemMesh();
const std::shared_ptr<Mesh>& flagMesh();

// Height of the walking surface along a straight piece at z (-2..2), relative
// to its entry; used by the templates and the tests.
float surfaceHeight(std::string_view kind, float z);

}  // namespace PieceMeshes
