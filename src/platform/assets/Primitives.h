// Primitives: meshes made in code for props, effects and tests: box, sphere,
// cylinder, torus, quad. Wound with front faces outwards (Mesh.h), with
// normals and texture coordinates.
#pragma once

#include <memory>

#include "platform/assets/Mesh.h"

namespace Primitives {

std::shared_ptr<Mesh> box(Vec3 size = Vec3(1));  // centred; each face maps the whole texture
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 32, int rings = 16);
std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1, int segments = 32);  // along y
std::shared_ptr<Mesh> torus(float radius = 1, float tube = 0.2f, int segments = 48, int sides = 16);  // in xz
std::shared_ptr<Mesh> quad(Vec2 size = Vec2(1));  // in xy, facing -z (towards a camera looking +z)

}  // namespace Primitives
