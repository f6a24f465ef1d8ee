// ObjectHidingScript: keeps the marble in sight behind level pieces. On the
// play camera, every frame it casts rays from just above the marble to the
// corners of the near plane and to a point behind the camera; each piece
// tagged "HideObject" that a ray crosses is shown with a see-through material
// (the icy one for pieces whose name begins with "Frosted"). A task running
// every 0.1 s gives a piece its own material back ten ticks after the last
// ray crossed it.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"
#include "platform/core/ObjectRef.h"

class Camera;
class Collider;
class Material;
class MeshRenderer;

class HiddenOb {
public:
    HiddenOb(int ticks, MeshRenderer* r, std::shared_ptr<Material> mat);
    void ResetTicks(int value) { TicksToShow = value; }
    // One tick down; true when the piece has its own look back.
    bool AddTick();

    int TicksToShow = 0;
    ObjectRef<MeshRenderer> renderer;
    std::shared_ptr<Material> oldMat;
};

class ObjectHidingScript : public Component {
public:
    std::shared_ptr<Material> IcyFade, Fade, Opaque;
    ObjectRef<GameObject> target;  // "Marble"
    Camera* cam = nullptr;         // this object's camera when unset
    bool hidingEnabled = true;
    std::array<Vec3, 5> ClipPoints{};
    float vl = 2.24f;
    float ds = 0;
    std::map<Collider*, std::vector<HiddenOb>> Hidden;  // a record per renderer of the piece
    Vec3 offset{0, 1, 0};
    std::vector<Collider*> Remove;

    static constexpr int kTicks = 10;

    void start() override;
    void update() override;
    void UpdateClipPoints(Quat rot, Vec3 pos);
    // One tick of the timed task: counts every faded piece down, restores the due ones.
    void tick();

private:
    void fade(Collider& c);
};
