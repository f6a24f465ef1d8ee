/*
 * Fits out start, end, shard and artifact pieces for play. Each rig function returns early if the
 * piece already has its behaviour, looks up the parts by name, builds those that are absent and
 * then connects them to the scripts. For the start and end pieces the solid colliders are measured
 * first, because the walking surface sets the height of the piston, pit and trigger. Only then is
 * the hole cut and the piston added.
 */
#include "play/PlayPieces.h"

#include <map>
#include <string>

#include "platform/assets/AudioClip.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "play/LevelTriggers.h"
#include "play/Pickups.h"
#include "play/Pistons.h"
#include "progress/ResourceCatalog.h"

namespace {

// The box around the solid colliders of a piece, in the root's space.
Bounds solidBounds(GameObject& root, bool* any) {
    // Stays a zero box at the origin, with *any false, when the piece has no solid collider.
    Bounds b{Vec3(0), Vec3(0)};
    *any = false;
    for (Collider* c : root.getComponentsInChildren<Collider>(true)) {
        if (c->isTrigger()) continue;
        const Bounds l = c->localBounds();
        const Vec3 s = c->gameObject().localScale();
        const Vec3 offset = &c->gameObject() == &root ? Vec3(0) : c->gameObject().localPosition();
        // The absolute value keeps the extents positive for a mirrored part: with scale y -1, a
        // centre at y 1 moves to -1 while the half height stays as it was. The first box replaces
        // the zero box instead of growing it, or the origin would be counted as part of the piece.
        const Bounds placed{offset + l.center * s, l.extents * glm::abs(s)};
        if (!*any)
            b = placed, *any = true;
        else
            b.encapsulate(placed);
    }
    return b;
}

GameObject* box(GameObject& parent, const std::string& name, Vec3 center, Vec3 size, bool visible,
                const std::shared_ptr<Material>& look) {
    GameObject* o = parent.addChild(name);
    o->setLocalPosition(center);
    auto* c = o->addComponent<BoxCollider>();
    c->setSize(size);
    if (visible) o->addComponent<MeshRenderer>(Primitives::box(size), look);
    return o;
}

std::shared_ptr<Material> pistonLook() {
    // Created on first use and shared by every piston made here, so changing it changes them all.
    static auto m = [] {
        auto mat = Material::create("Piston", Color(0.75f, 0.78f, 0.85f, 1));
        mat->setGlossiness(0.8f);
        return mat;
    }();
    return m;
}

AudioSource* sound(GameObject& o, const char* path, bool loop = false) {
    auto clip = Resources::loadAudioClip(path);
    return o.addComponent<AudioSource>(clip, 1.0f, loop);
}

ParticleSystem* burst(GameObject& parent, const std::string& name, Color color, int count) {
    ParticleSystem::Settings s;
    s.duration = 0.3f;
    s.bursts = {{0, count}};
    s.startColor = color;
    // Same colour with zero alpha, so the particles fade out as they age.
    s.endColor = color.withAlpha(0);
    s.speed = {1.5f, 4};
    s.lifetime = {0.4f, 0.9f};
    GameObject* o = parent.addChild(name);
    return o->addComponent<ParticleSystem>(s);
}

// Replaces a solid top by a frame around a square hole in its middle, so a
// piston can pass; the frame keeps the piece's footprint and thickness.
void cutHole(GameObject& root, const Bounds& solid, bool visible) {
    // Switches off every solid collider under the root, so whatever must stay solid, such as the
    // frame, the pit and the piston, has to be added after this loop. Triggers are left alone.
    for (Collider* c : root.getComponentsInChildren<Collider>(true))
        if (!c->isTrigger()) c->setEnabled(false);
    // The hole is centred on the root's origin, so the solid box must reach beyond 0.8 on all four
    // sides. For a piece from -2 to 2, FrameL is 1.2 wide with its centre at x -1.4 and runs the
    // full depth of 4, while FrameB is 1.6 wide and 1.2 deep with its centre at z -1.4.
    const float h = PlayPieces::kHole * 0.5f;
    const Vec3 mn = solid.min(), mx = solid.max();
    const float thick = mx.y - mn.y, cy = (mx.y + mn.y) * 0.5f;
    auto look = Material::create("StartFrame", Color(0.6f, 0.7f, 0.9f, 1));
    GameObject* frame = root.addChild("Frame");
    // Left and right strips run the whole depth; front and back fill between them.
    box(*frame, "FrameL", Vec3((mn.x - h) * 0.5f, cy, solid.center.z), Vec3(-h - mn.x, thick, mx.z - mn.z),
        visible, look);
    box(*frame, "FrameR", Vec3((mx.x + h) * 0.5f, cy, solid.center.z), Vec3(mx.x - h, thick, mx.z - mn.z),
        visible, look);
    box(*frame, "FrameB", Vec3(0, cy, (mn.z - h) * 0.5f), Vec3(2 * h, thick, -h - mn.z), visible, look);
    box(*frame, "FrameF", Vec3(0, cy, (mx.z + h) * 0.5f), Vec3(2 * h, thick, mx.z - h), visible, look);
}

// The piston stands a hair above the surface: a marble rolling off it steps
// down onto the frame instead of catching the frame's inner edge.
constexpr float kPistonLift = 0.03f;

GameObject* makePiston(GameObject& root, float surface, Vec3 startLocal) {
    GameObject* piston = root.addChild("Stantuffo");
    piston->setLocalPosition(startLocal);
    auto* c = piston->addComponent<BoxCollider>();
    // With the piston at local y 0 the top of this box is 0.03 above the surface, so the piston's
    // local y is how far it has sunk. At -7 the top is 6.97 below the surface, at -1.5 it is 1.47
    // below.
    c->setCenter(Vec3(0, surface - 0.5f + kPistonLift, 0));
    c->setSize(Vec3(PlayPieces::kHole, 1.0f, PlayPieces::kHole));
    c->setMergeable(false);
    GameObject* look = piston->addChild("PistonLook");
    look->setLocalPosition(Vec3(0, surface - 0.5f + kPistonLift, 0));
    // Drawn 0.04 narrower than the hole, which leaves 0.02 on each side so its faces do not
    // coincide with the frame's.
    look->addComponent<MeshRenderer>(
        Primitives::box(Vec3(PlayPieces::kHole - 0.04f, 1.0f, PlayPieces::kHole - 0.04f)), pistonLook());
    return piston;
}

// A pickup is touched, never stood on: its colliders become triggers, and
// one sphere of `radius` at `height` is added when it has none.
void makeTouchable(GameObject& root, float radius, float height) {
    bool trigger = false;
    for (Collider* c : root.getComponentsInChildren<Collider>(true)) {
        if (c->isTrigger())
            trigger = true;
        else
            c->setTrigger(true);
    }
    // Only a collider that was a trigger beforehand makes the sphere unnecessary; one converted in
    // the loop does not count.
    if (trigger) return;
    auto* c = root.addComponent<SphereCollider>();
    c->setRadius(radius);
    c->setCenter(Vec3(0, height, 0));
    c->setTrigger(true);
}

float surfaceOf(GameObject& root, Bounds* solid, bool* any) {
    *solid = solidBounds(root, any);
    // Without solid colliders the piece is taken as a 4 by 4 slab, 0.25 thick, with its top at 0.
    if (!*any) *solid = Bounds{Vec3(0, -0.125f, 0), Vec3(2, 0.125f, 2)};
    return solid->max().y;
}

}  // namespace

namespace PlayPieces {

void rigStart(GameObject& root) {
    if (root.getComponent<StartTileScript>()) return;
    Bounds solid;
    bool any = false;
    const float surface = surfaceOf(root, &solid, &any);
    GameObject* piston = root.findChild("StartPiston");
    if (!piston) {
        // The frame is drawn only when the piece has no mesh of its own.
        cutHole(root, solid, !root.getComponentInChildren<MeshRenderer>(true));
        piston = makePiston(root, surface, Vec3(0, -7, 0));
    }
    auto* ps = piston->getComponent<StartStantuffoScript>();
    if (!ps) ps = piston->addComponent<StartStantuffoScript>();
    // Two separate sources, because the script stops the slide and plays the slam in the same
    // step.
    ps->slideSound = sound(*piston, SoundNames::pistonSlide);
    ps->slamSound = sound(*piston, SoundNames::pistonSlam);

    GameObject* trigger = root.findChild("StartTrigger");
    if (!trigger) {
        trigger = root.addChild("StartTrigger");
        // Covers the marble waiting on the lowered piston, whose top is near surface - 7. A
        // surface at 0 gives -7.5 to -5, a box 2.5 high centred at -6.25; a surface at 0.5
        // stretches it up to -4.5, so it is 3 high and centred at -6.
        const float lo = std::min(-7.5f, surface - 7.5f), hi = std::max(-5.0f, surface - 5.0f);
        trigger->setLocalPosition(Vec3(0, (lo + hi) * 0.5f, 0));
        auto* c = trigger->addComponent<BoxCollider>();
        c->setSize(Vec3(kHole, hi - lo, kHole));
        c->setTrigger(true);
    }
    auto* st = trigger->addComponent<StartTriggerScript>();
    st->stantuffo = piston;
    st->effect1 = burst(root, "StartSparks", Color(0.4f, 0.9f, 1.0f, 1), 40);
    // Added last; this script is what the check at the top of the function looks for.
    root.addComponent<StartTileScript>()->StartTriggerObject = trigger;
}

void rigEnd(GameObject& root) {
    if (root.getComponentInChildren<EndTriggerScript>(true)) return;
    Bounds solid;
    bool any = false;
    const float surface = surfaceOf(root, &solid, &any);
    GameObject* piston = root.findChild("EndPiston");
    if (!piston) {
        cutHole(root, solid, !root.getComponentInChildren<MeshRenderer>(true));
        // The pit's walls, down to below the piston's first stop.
        const float h = kHole * 0.5f, depth = 2.0f, wall = 0.2f;
        auto look = Material::create("EndPit", Color(0.35f, 0.4f, 0.55f, 1));
        GameObject* pit = root.addChild("Pit");
        const float cy = surface - depth * 0.5f;
        // The side walls are 2 long, the hole plus both wall thicknesses, and so close the
        // corners; the front and back walls fit between them. The pit has no floor, which lets the
        // piston sink on through it.
        box(*pit, "PitL", Vec3(-h - wall * 0.5f, cy, 0), Vec3(wall, depth, kHole + 2 * wall), true, look);
        box(*pit, "PitR", Vec3(h + wall * 0.5f, cy, 0), Vec3(wall, depth, kHole + 2 * wall), true, look);
        box(*pit, "PitB", Vec3(0, cy, -h - wall * 0.5f), Vec3(kHole, depth, wall), true, look);
        box(*pit, "PitF", Vec3(0, cy, h + wall * 0.5f), Vec3(kHole, depth, wall), true, look);
        piston = makePiston(root, surface, Vec3(0, -1.5f, 0));
    }
    if (!piston->getComponent<StantuffoScript>())
        piston->addComponent<StantuffoScript>()->slideSound = sound(*piston, SoundNames::pistonSlide);

    GameObject* trigger = root.findChild("EndTrigger");
    if (!trigger) trigger = root.addChild("EndTrigger");
    // A template trigger that has a collider keeps its own place and size.
    if (!trigger->getComponent<Collider>()) {
        // The box reaches from 1.5 to 0.1 below the surface, so a marble rolling past on top does
        // not touch it, while one that has dropped onto the piston does.
        trigger->setLocalPosition(Vec3(0, surface - 0.8f, 0));
        auto* c = trigger->addComponent<BoxCollider>();
        c->setSize(Vec3(kHole - 0.2f, 1.4f, kHole - 0.2f));
        c->setTrigger(true);
    }
    auto* et = trigger->addComponent<EndTriggerScript>();
    et->stantuffo = piston;
    et->effect1 = burst(root, "EndSparks", Color(1.0f, 0.85f, 0.3f, 1), 60);
    et->effect2 = burst(root, "EndStars", Color(0.5f, 1.0f, 0.6f, 1), 30);
}

void rigShard(GameObject& root) {
    if (root.getComponent<ShardsPickableObject>()) return;
    auto* shard = root.addComponent<ShardsPickableObject>();
    // The sphere shares the height 0.6 with the cage, ball and explosion made below. With the
    // marble's radius of 0.5 added, a touch begins when the two centres are 1.2 apart.
    makeTouchable(root, 0.7f, 0.6f);
    shard->cageObject = root.findInHierarchy("Cage");
    if (!shard->cageObject) {
        shard->cageObject = root.addChild("Cage");
        shard->cageObject->setLocalPosition(Vec3(0, 0.6f, 0));
        shard->cageObject->addComponent<MeshRenderer>(
            Primitives::torus(0.4f, 0.05f, 24, 8), Material::create("ShardCage", Color(0.8f, 0.8f, 0.9f, 1)));
    }
    shard->ballObject = root.findInHierarchy("Ball");
    if (!shard->ballObject) {
        shard->ballObject = root.addChild("Ball");
        shard->ballObject->setLocalPosition(Vec3(0, 0.6f, 0));
        auto gem = Material::create("ShardGem", Color(0.3f, 0.9f, 1.0f, 1));
        gem->setEmission(Color(0.1f, 0.4f, 0.5f, 1));
        shard->ballObject->addComponent<MeshRenderer>(Primitives::sphere(0.25f, 12, 8), gem);
    }
    if (GameObject* boom = root.findInHierarchy("Explosion"))
        shard->explosionParticles = boom->getComponent<ParticleSystem>();
    // Also reached when an "Explosion" object exists but has no particle system. The touch handler
    // ignores a shard without an effect, so one has to be supplied.
    if (!shard->explosionParticles) {
        shard->explosionParticles = burst(root, "ShardExplosion", Color(0.3f, 0.9f, 1.0f, 1), 30);
        shard->explosionParticles->gameObject().setLocalPosition(Vec3(0, 0.6f, 0));
    }
    GameObject* value = root.findInHierarchy("ScoreText");
    if (!value) {
        value = root.addChild("ScoreText");
        value->setLocalPosition(Vec3(0, 1.6f, 0));
    }
    value->setActive(true);  // the text itself is shown and hidden
    shard->scoreText = value->getComponent<TextMesh>();
    if (!shard->scoreText) {
        shard->scoreText = value->addComponent<TextMesh>();
        shard->scoreText->setCharacterSize(0.6f);
        shard->scoreText->setColor(Color(0.5f, 1.0f, 1.0f, 1));
    }
    // Hidden until the shard is taken; the number itself is written by the shard's start().
    shard->scoreText->setEnabled(false);
    shard->soundEfx = sound(root, SoundNames::shardBreak);
}

void rigArtifact(GameObject& root) {
    if (root.getComponent<PickableObject>()) return;
    auto* art = root.addComponent<PickableObject>();
    makeTouchable(root, 0.8f, 0.8f);
    art->me = root.findInHierarchy("Look");
    if (!art->me) {
        // The visible parts go under one child, so hiding it keeps the root (and its trigger) active.
        art->me = root.addChild("Look");
        // Loops over a copy, because setParent changes the root's own list of children. Look is
        // already in that list and must not become its own parent.
        for (GameObject* child : std::vector<GameObject*>(root.children()))
            if (child != art->me.get()) child->setParent(art->me.get(), false);
        // A mesh on the root cannot be hidden without the root, so Look gets a renderer with the
        // same mesh and material and the original is switched off.
        if (auto* r = root.getComponent<MeshRenderer>()) {
            art->me->addComponent<MeshRenderer>(r->mesh(), r->sharedMaterial());
            r->setEnabled(false);
        }
        if (!art->me->getComponentInChildren<MeshRenderer>(true)) {
            auto m = Material::create("Artifact", Color(1.0f, 0.75f, 0.2f, 1));
            m->setEmission(Color(0.4f, 0.25f, 0.0f, 1));
            GameObject* gem = art->me->addChild("Gem");
            gem->setLocalPosition(Vec3(0, 0.8f, 0));
            gem->addComponent<MeshRenderer>(Primitives::sphere(0.4f, 6, 4), m);
        }
    }
    // Has to be on the root itself, where PickableObject::restart looks for its AudioSource.
    sound(root, SoundNames::artifactHum, true);
    // The effect is a root object of the scene, so it neither turns with the artifact nor vanishes
    // with Look. One already in the scene is used as it is.
    GameObject* fx = root.scene().findRoot("Artefatto-PlasmaExplosionEffect", true);
    if (!fx) {
        fx = root.scene().createObject("Artefatto-PlasmaExplosionEffect");
        ParticleSystem::Settings s;
        s.duration = 0.5f;
        s.bursts = {{0, 80}};
        s.startColor = Color(1.0f, 0.7f, 0.2f, 1);
        s.speed = {2, 6};
        s.lifetime = {0.5f, 1.2f};
        fx->addComponent<ParticleSystem>(s);
        fx->addComponent<HideArtifactParticle>()->ps = fx;
    }
    art->explosionParticles = fx->getComponent<ParticleSystem>();
}

}  // namespace PlayPieces
