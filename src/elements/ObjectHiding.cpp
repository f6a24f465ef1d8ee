/*
 * Swaps the materials of pieces that stand between the marble and the camera, and later swaps them
 * back. Each frame update() refreshes the clip points, casts a ray towards them from above the
 * marble and hands tagged hits to fade(), which files records in Hidden under the piece's
 * collider. The task begun in start() calls tick(), which counts the records down and drops the
 * pieces that are due. Hidden is the link: update() fills and renews it, tick() empties it.
 */
#include "elements/ObjectHiding.h"

#include <cmath>

#include "platform/assets/Material.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

HiddenOb::HiddenOb(int ticks, MeshRenderer* r, std::shared_ptr<Material> mat)
    : TicksToShow(ticks), renderer(r) {
    if (!r) return;
    // Read before the swap, or AddTick() would have only the see-through material to give back.
    oldMat = r->sharedMaterial();
    r->setSharedMaterial(std::move(mat));
}

// With a count of 10, nine calls return false and the tenth restores the material. A renderer that
// is gone by then is skipped, yet the record still reports itself done.
bool HiddenOb::AddTick() {
    TicksToShow -= 1;
    if (TicksToShow > 0) return false;
    if (MeshRenderer* r = renderer.get(); r && oldMat) r->setSharedMaterial(oldMat);
    return true;
}

namespace {

// Ticks on a fixed 0.1 s grid of game time, so frames of any length do not stretch the count.
Task showObjects(ObjectHidingScript* self) {
    double next = Time::time();
    for (;;) {
        next += 0.1;
        // The 1e-6 absorbs rounding from adding 0.1 again and again, which could otherwise delay a
        // tick by a frame.
        co_await WaitUntil{[next] { return Time::time() >= next - 1e-6; }};
        self->tick();
    }
}

// The piece's renderers: on the collider's object, or on its children (a piece of several looks).
std::vector<MeshRenderer*> renderersOf(Collider& c) {
    std::vector<MeshRenderer*> out = c.gameObject().getComponents<MeshRenderer>();
    if (out.empty())
        for (GameObject* child : c.gameObject().children())
            for (MeshRenderer* r : child->getComponents<MeshRenderer>()) out.push_back(r);
    return out;
}

}  // namespace

void ObjectHidingScript::start() {
    vl = 2.24f;
    if (GameObject* m = scene().find("Marble")) target = m;
    if (!cam) cam = gameObject().getComponent<Camera>();
    startTask(showObjects(this));
}

void ObjectHidingScript::UpdateClipPoints(Quat rot, Vec3 pos) {
    if (!cam) return;
    const float n = cam->nearClipPlane();
    const float f = cam->fieldOfView();
    const float a = n * std::tan(f / vl);  // the angle taken as radians, as the camera rig was tuned
    const float h = a / cam->aspect();
    const Vec3 corners[4] = {{-a, h, n}, {a, h, n}, {-a, -h, n}, {a, -h, n}};
    for (int i = 0; i < 4; ++i) ClipPoints[size_t(i)] = rot * corners[i] + pos;
    ClipPoints[4] = pos - gameObject().forward();
    if (target) ds = glm::distance(ClipPoints[4], target->position() + offset);
}

void ObjectHidingScript::fade(Collider& c) {
    // A piece already faded only has its count renewed. A second record would save the see-through
    // material as the piece's own, and the real one would be lost.
    if (auto it = Hidden.find(&c); it != Hidden.end()) {
        for (HiddenOb& h : it->second) h.ResetTicks(kTicks);
        return;
    }
    const bool icy = c.gameObject().name().rfind("Frosted", 0) == 0 && IcyFade;
    const std::shared_ptr<Material>& mat = icy ? IcyFade : Fade;
    if (!mat) return;
    std::vector<HiddenOb> records;
    for (MeshRenderer* r : renderersOf(c)) records.emplace_back(kTicks, r, mat);
    if (!records.empty()) Hidden.emplace(&c, std::move(records));
}

void ObjectHidingScript::update() {
    if (!hidingEnabled || !target) return;
    UpdateClipPoints(gameObject().rotation(), gameObject().position());
    const Vec3 o = target->position() + offset;
    for (const Vec3& p : ClipPoints) {
        const Vec3 d = p - o;
        // A clip point on top of the ray's origin gives no direction, and normalising it would
        // divide by zero.
        if (glm::length(d) < 1e-6f) continue;
        for (const RaycastHit& hit : Physics::raycastAll(o, glm::normalize(d), ds))
            if (hit.collider && hit.collider->gameObject().compareTag("HideObject")) fade(*hit.collider);
    }
}

void ObjectHidingScript::tick() {
    for (auto& [collider, records] : Hidden) {
        bool back = false;
        // AddTick() stands before the || so that it runs for every record, even once one has
        // reported true.
        for (HiddenOb& h : records) back = h.AddTick() || back;
        if (back) Remove.push_back(collider);
    }
    // Erasing waits until the loop is over, since removing the current entry would break the
    // iteration over the map.
    for (Collider* c : Remove) Hidden.erase(c);
    Remove.clear();
}
