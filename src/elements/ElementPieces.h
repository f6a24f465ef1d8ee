// ElementPieces: how the element behaviours join their piece templates and the
// level scene. join() extends the templates of the switching tile, the
// platforms, the jumping and hovering tiles, the accelerated pipe, the teleports
// and the force field, and binds their level-text fields (so the builder applies
// them and the exporter reads them back, a teleport's exit by name). It also
// makes a line named "TileInstable" a plain tile that tilts.
//
// rigCamera() puts the occlusion hiding on a level scene's camera.
#pragma once

class GameObject;
class Scene;

namespace ElementPieces {

void join();  // once per run; again after the templates were cleared
void rigCamera(GameObject& camera);

// The scene-only elements of a track, beside its pieces (none for most):
// a swinging door, beacons, a walker.
void dressTrack(Scene& scene, int levelNumber);

// Children the templates add, for tests and tools.
inline constexpr const char* kPlatformTrigger = "PlatformTrigger";
inline constexpr const char* kJumper = "Jumper";
inline constexpr const char* kSpot = "Spot";
inline constexpr const char* kRock = "Rock";

}  // namespace ElementPieces
