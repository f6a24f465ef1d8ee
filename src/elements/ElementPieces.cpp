/*
 * Turns bare piece templates into working elements by adding children, triggers, sounds and
 * behaviours in code. join() hooks a rig function to each template name, and bindFields() pairs an
 * apply, which copies level fields onto a piece's component, with a read that copies them back, so
 * the two must cover the same fields. Teleports need one step more: link gives the entrance its
 * exit object. dressTrack() works apart from the templates and places doors, gates, beacons, rocks
 * and a walker straight into the scene by level number. Materials held in function statics are
 * shared by whatever uses them.
 */
#include "elements/ElementPieces.h"

#include <string>

#include "elements/Decorations.h"
#include "elements/Movers.h"
#include "elements/ObjectHiding.h"
#include "elements/Teleports.h"
#include "elements/Tiles.h"
#include "level/LevelBuilder.h"
#include "level/LevelGrid.h"
#include "level/PieceFields.h"
#include "level/PieceTemplates.h"
#include "platform/assets/Material.h"
#include "platform/assets/Primitives.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectTemplates.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animation.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "progress/ResourceCatalog.h"

namespace {

using namespace LevelGrid;

// Each sound gets a child object of its own, so one piece can hold several sources and hand each
// to a different field of its behaviour.
AudioSource* sound(GameObject& parent, const std::string& name, const std::string& clip, bool loop = false,
                   float volume = 1) {
    GameObject* o = parent.addChild(name);
    return o->addComponent<AudioSource>(Resources::loadAudioClip(clip), volume, loop);
}

// Size and centre are in the object's own axes, so a turned object turns its trigger zone too.
BoxCollider* trigger(GameObject& o, Vec3 size, Vec3 center) {
    auto* c = o.addComponent<BoxCollider>();
    c->setSize(size);
    c->setCenter(center);
    c->setTrigger(true);
    return c;
}

// The renderer that shows a tile's face: the "Floor" part, or the piece itself.
GameObject* faceOf(GameObject& root) {
    if (GameObject* f = root.findChild("Floor")) return f;
    return &root;
}

// ---- switching tile ----------------------------------------------------------

std::shared_ptr<Material> offMaterial() {
    // Built on first use and then shared by the switching tiles and the beacons; a change to it
    // shows on both.
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::create("OnOffGone", Color(0.55f, 0.75f, 1.0f, 0.12f), Material::Blend::Transparent);
        m->setEmission(Color(0.05f, 0.12f, 0.2f));
    }
    return m;
}

void rigTileOnOff(GameObject& root) {
    auto* tile = root.addComponent<TileOnOff>();
    // Set before the rest, because the material lookup and the loop below both read it.
    tile->me = faceOf(root);
    if (auto* r = tile->me->getComponent<MeshRenderer>()) tile->OnMaterial = r->sharedMaterial();
    tile->OffMaterial = offMaterial();
    // The face itself is left out of alsoHidden, since the two materials above are kept for it.
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true))
        if (&r->gameObject() != tile->me) tile->alsoHidden.push_back(r);
    GameObject* spot = root.addChild(ElementPieces::kSpot);
    spot->setLocalPosition(Vec3(0, 3.5f, 0));
    // A quarter turn about x points the object's z axis straight down, at the tile 3.5 below.
    spot->setLocalEulerAngles(Vec3(90, 0, 0));
    auto* light = spot->addComponent<Light>(Light::Type::Spot);
    light->setColor(Color(1.0f, 0.85f, 0.45f));
    light->setRange(6);
    light->setSpotAngle(70);
    light->setIntensity(tile->lightIntensity);
    tile->spotLight = light;
    tile->tickSound = sound(root, "TickSound", SoundNames::tick);
    tile->activateSound = sound(root, "ActivateSound", SoundNames::tileOn);
    tile->deactivateSound = sound(root, "DeactivateSound", SoundNames::tileOff);
}

// ---- impulses ----------------------------------------------------------------

void rigJumper(GameObject& root, bool pipe) {
    GameObject* j = root.addChild(ElementPieces::kJumper);
    if (pipe) {
        // Its up runs along the pipe: the push carries the marble on through it.
        j->setLocalEulerAngles(Vec3(90, 0, 0));
        // After the quarter turn, local y runs along the pipe and local -z points up. The zone is
        // therefore 3 long, 0.2 narrower and lower than the pipe, and its centre lies half a pipe
        // height above the piece's origin.
        trigger(*j, Vec3(kPipeWidth - 0.2f, 3.0f, kPipeHeight - 0.2f), Vec3(0, 0, -kPipeHeight * 0.5f));
    } else {
        // Keeps 0.3 clear of each tile edge and reaches from the piece's origin to 1 above it.
        trigger(*j, Vec3(kTile - 0.6f, 1.0f, kTile - 0.6f), Vec3(0, 0.5f, 0));
    }
    auto* jt = j->addComponent<JumpingTile>();
    AudioSource** slots[] = {&jt->audio, &jt->audio2, &jt->audio3, &jt->audio4, &jt->audio5};
    // Sound n goes to slot n - 1, so "Jump1" fills audio. There are five slots: a jumpSoundCount
    // above 5 would write past the array, so a sixth sound needs a new field and a new slot first.
    for (int n = 1; n <= ResourceCatalog::jumpSoundCount; ++n)
        *slots[n - 1] = sound(*j, "Jump" + std::to_string(n), ResourceCatalog::jumpSound(n));
    jt->backgroundAudio = sound(*j, "Hum", SoundNames::jumpingTileHum, true, 0.4f);
}

// ---- platforms ---------------------------------------------------------------

void rigPlatform(GameObject& root) {
    root.addComponent<PlatformScript>();
    // The zone is a child, so it travels with the platform and meets the marble on top of it.
    GameObject* top = root.addChild(ElementPieces::kPlatformTrigger);
    // Reaches from the platform's origin to 1.4 above it and stays 0.1 inside each edge.
    trigger(*top, Vec3(kTile - 0.2f, 1.4f, kTile - 0.2f), Vec3(0, 0.7f, 0));
    auto* rider = top->addComponent<PlatformColliderScript>();
    // The marble is parented to this object, so it must be the one that PlatformScript moves, not
    // the trigger child.
    rider->platform = &root;
}

// ---- teleports ---------------------------------------------------------------

std::shared_ptr<AnimationClip> departureClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Teleport_in_animation";
    c->additive = true;
    // Two full turns in all, the first by 0.6 and the second by 1.0, so the part ends facing the
    // way it began. The scale swells sideways to 1.25 and is back at 1 at the same moment, which
    // leaves no jump when the clip ends.
    c->rotation({{0, Vec3(0)}, {0.6, Vec3(0, 360, 0), Ease::InOut}, {1.0, Vec3(0, 720, 0), Ease::Out}},
                "Extra");
    c->scale({{0, Vec3(1)}, {0.5, Vec3(1.25f, 1, 1.25f)}, {1.0, Vec3(1)}}, "Extra");
    return c;
}

std::shared_ptr<AnimationClip> arrivalClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Teleport_out_animation";
    c->additive = true;
    // The widening peaks early, at 0.4, and then takes until 2.5 to settle back to 1, while the
    // turn of -540 degrees, one and a half times round, slows down over the same span.
    c->scale({{0, Vec3(1)}, {0.4, Vec3(1.35f, 1, 1.35f)}, {2.5, Vec3(1)}}, "Extra");
    c->rotation({{0, Vec3(0)}, {2.5, Vec3(0, -540, 0), Ease::Out}}, "Extra");
    return c;
}

void rigTeleportIn(GameObject& root) {
    // Reaches a marble resting against a wall just past the tile's ring.
    trigger(root, Vec3(2.6f, 1.2f, 2.6f), Vec3(0, 0.6f, 0));
    auto* t = root.addComponent<TeleportIn>();
    t->tAnim = root.addComponent<Animator>(departureClip());
    // Ties the animation to physics steps instead of drawn frames, as the exit's animator is too.
    t->tAnim->setUpdateMode(Animator::UpdateMode::PhysicsStep);
    t->audio = sound(root, "DepartureSound", SoundNames::teleport);
    t->backgroundAudio = sound(root, "Hum", SoundNames::teleportHum, true, 0.4f);
}

void rigTeleportOut(GameObject& root, bool exitOnly) {
    // Must sit on the root: the teleport link looks for the exit's Animator there and not in its
    // children.
    auto* a = root.addComponent<Animator>(arrivalClip());
    a->setUpdateMode(Animator::UpdateMode::PhysicsStep);
    // Added to the root itself, unlike the sources made by sound(), which sit on named children.
    root.addComponent<AudioSource>(Resources::loadAudioClip(SoundNames::teleportArrive), 1.0f, false);
    if (exitOnly) root.addComponent<TeleportInSC>();
}

// ---- force field -------------------------------------------------------------

const std::shared_ptr<PhysicMaterial>& fieldMaterial() {
    // The field throws the marble back the way it came, without grip.
    static const auto m = [] {
        auto f = std::make_shared<PhysicMaterial>();
        f->bounciness = 0.75f;
        f->staticFriction = f->dynamicFriction = 0;
        // The bounce is averaged with the other body's: against a bounciness of 0.25 it comes to
        // 0.5. For friction the smaller value counts, so the zero here wins over any surface.
        f->bounceCombine = PhysicMaterial::Combine::Average;
        f->frictionCombine = PhysicMaterial::Combine::Minimum;
        return f;
    }();
    return m;
}

void rigForceField(GameObject& root) {
    GameObject* wall = root.addChild("FieldWall");
    auto* c = wall->addComponent<BoxCollider>();
    // A solid box over the whole tile, from the piece's origin to 2 above it. It is not a trigger,
    // so the marble really collides with it.
    c->setSize(Vec3(kTile, 2, kTile));
    c->setCenter(Vec3(0, 1, 0));
    c->setMaterial(fieldMaterial());
    // Keeps this box a collider of its own, with its own bounce material, instead of a part of its
    // neighbours.
    c->setMergeable(false);
    auto* ff = root.addComponent<ForceFieldScript>();
    ff->ffSound = sound(root, "FieldSound", SoundNames::forceField);
}

// ---- the unstable tile ---------------------------------------------------------

void rigInstable(GameObject& piece) {
    // This tile tilts, so its colliders must stay its own; merged with those of a resting
    // neighbour they could not follow it.
    for (Collider* c : piece.getComponents<Collider>()) c->setMergeable(false);
    auto* t = piece.addComponent<TileInstable>();
    // Set here because bindFields() has no entry for this kind, so no level field reaches these
    // values. tStep equals one physics step of 0.02 s.
    t->ampX = 6, t->ampZ = 9, t->freqX = 1, t->freqZ = 1, t->holdTime = 1, t->tStep = 0.02f;
}

// ---- fields ------------------------------------------------------------------

void bindFields() {
    using PieceFieldBindings::Binding;
    Binding platform;
    platform.apply = [](GameObject& piece, const PieceExtras& extras) {
        // get_if gives null when the extras hold another kind of fields; the piece then keeps the
        // values it has.
        auto* f = std::get_if<PlatformFields>(&extras);
        auto* p = piece.getComponentInChildren<PlatformScript>(true);
        if (!f || !p) return;
        p->startPosition = f->startPosition, p->endPosition = f->endPosition;
        p->randomStart = f->randomStart, p->platformActive = f->platformActive;
        p->linearSpeed = f->linearSpeed, p->sleepTime = f->sleepTime;
        p->platformAlpha = f->platformAlpha, p->dampedSpeed = f->dampedSpeed;
        p->platformState = f->platformState;
    };
    platform.read = [](const GameObject& piece) -> std::optional<PieceExtras> {
        auto* p = piece.getComponentInChildren<PlatformScript>(true);
        if (!p) return std::nullopt;
        // Filled by position, so the order must match the declaration of PlatformFields. A new
        // field needs a line in apply above and a place here, or it is lost when a level is
        // exported.
        return PlatformFields{p->startPosition,  p->endPosition, p->randomStart,
                              p->platformActive, p->linearSpeed, p->sleepTime,
                              p->platformAlpha,  p->dampedSpeed, p->platformState};
    };
    PieceFieldBindings::bind(PieceKinds::Extras::Platform, platform);

    Binding onOff;
    onOff.apply = [](GameObject& piece, const PieceExtras& extras) {
        auto* f = std::get_if<TileOnOffFields>(&extras);
        auto* t = piece.getComponent<TileOnOff>();
        if (!f || !t) return;
        t->active = f->active, t->timeOn = f->timeOn, t->timeOff = f->timeOff, t->startDelay = f->startDelay;
        t->lightIntensity = f->lightIntensity, t->timeFlash = f->timeFlash, t->timeFlashing = f->timeFlashing;
    };
    onOff.read = [](const GameObject& piece) -> std::optional<PieceExtras> {
        auto* t = piece.getComponent<TileOnOff>();
        if (!t) return std::nullopt;
        // By position as well: two floats swapped here would still compile and would export each
        // under the other's name.
        return TileOnOffFields{t->active,         t->timeOn,    t->timeOff,     t->startDelay,
                               t->lightIntensity, t->timeFlash, t->timeFlashing};
    };
    PieceFieldBindings::bind(PieceKinds::Extras::TileOnOff, onOff);

    Binding impulse;
    impulse.apply = [](GameObject& piece, const PieceExtras& extras) {
        auto* f = std::get_if<ImpulseFields>(&extras);
        auto* j = piece.getComponentInChildren<JumpingTile>(true);
        // The comma joins both assignments into one statement, so the test guards the pair. Split
        // into two statements, they need braces.
        if (f && j) j->variableMode = f->variableMode, j->intensity = f->intensity;
    };
    impulse.read = [](const GameObject& piece) -> std::optional<PieceExtras> {
        auto* j = piece.getComponentInChildren<JumpingTile>(true);
        if (!j) return std::nullopt;
        return ImpulseFields{j->variableMode, j->intensity};
    };
    PieceFieldBindings::bind(PieceKinds::Extras::Impulse, impulse);

    Binding teleport;
    teleport.apply = [](GameObject& piece, const PieceExtras& extras) {
        auto* f = std::get_if<TeleportFields>(&extras);
        auto* t = piece.getComponentInChildren<TeleportIn>(true);
        // Only the exit's name is stored here; the object itself is set by link below.
        if (f && t) t->teleportTo = f->teleportTo;
    };
    teleport.read = [](const GameObject& piece) -> std::optional<PieceExtras> {
        auto* t = piece.getComponentInChildren<TeleportIn>(true);
        if (!t) return std::nullopt;
        // A linked exit is asked for its present name, so an exit renamed after linking is
        // exported correctly. Without a link the name read from the level is handed back.
        return TeleportFields{t->teleportOut ? t->teleportOut->name() : t->teleportTo};
    };
    teleport.link = [](GameObject& entrance, GameObject* exit) {
        auto* t = entrance.getComponentInChildren<TeleportIn>(true);
        if (!t) return;
        // A null exit clears both the object and its animator, so no reference to an earlier exit
        // stays behind.
        t->teleportOut = exit;
        t->outAnim = exit ? exit->getComponent<Animator>() : nullptr;
    };
    PieceFieldBindings::bind(PieceKinds::Extras::Teleport, teleport);
}

// ---- scene elements ------------------------------------------------------------

std::shared_ptr<Material> rockMaterial() {
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::create("Rock", Color(0.45f, 0.4f, 0.38f));
        m->setGlossiness(0.15f);
    }
    return m;
}

// A leaf that a DoorControl swings about `hinge`, its centre `offset` from it.
void swingingLeaf(Scene& s, Vec3 hinge, Vec3 offset, Vec3 size, const std::shared_ptr<Material>& look,
                  float openingTime, float closingTime) {
    // The door object stands at the hinge and carries the DoorControl, while mesh and collider
    // hang on the leaf child. Turning the door thus swings the leaf about the hinge instead of
    // about its own centre.
    GameObject* door = s.createObject("Door");
    door->setPosition(hinge);
    GameObject* leaf = door->addChild("Leaf");
    leaf->setLocalPosition(offset);
    leaf->addComponent<MeshRenderer>(Primitives::box(size), look);
    // The same size as the mesh, so what is seen is what blocks the marble.
    leaf->addComponent<BoxCollider>()->setSize(size);
    auto* d = door->addComponent<DoorControl>();
    d->openingTime = openingTime;
    d->closingTime = closingTime;
}

void addDoor(Scene& s, Vec3 hinge, float openingTime, float closingTime) {
    // Made with the first door and shared by later ones.
    static const auto leafLook = [] {
        auto m = Material::create("DoorLeaf", Color(0.35f, 0.42f, 0.6f));
        m->setEmission(Color(0.05f, 0.25f, 0.4f));
        return m;
    }();
    // Stands on its foot and swings about it.
    swingingLeaf(s, hinge, Vec3(0, 1, 0), Vec3(0.25f, 2, 1.6f), leafLook, openingTime, closingTime);
}

// A gate over a track that runs along x: a leaf as wide as the track hangs
// from its hinge above the floor (open, in the way) and swings up to lie level
// over the track (shut), where the marble passes under it.
void addGate(Scene& s, Vec3 hinge, float openingTime, float closingTime) {
    static const auto leafLook = [] {
        auto m = Material::create("GateLeaf", Color(0.6f, 0.4f, 0.25f));
        m->setEmission(Color(0.3f, 0.12f, 0.04f));
        return m;
    }();
    // The leaf is 2 high with its centre 1 below the hinge, so a hinge at 2.3 leaves it hanging
    // from 2.3 down to 0.3.
    swingingLeaf(s, hinge, Vec3(0, -1, 0), Vec3(0.25f, 2, kTile - 0.6f), leafLook, openingTime, closingTime);
}

void addBeacon(Scene& s, Vec3 at, float on, float off) {
    GameObject* b = s.createObject("Beacon");
    b->setPosition(at);
    // Wears the material of the switched-off tiles; a beacon that needs another look needs a
    // material of its own first.
    b->addComponent<MeshRenderer>(Primitives::cylinder(0.15f, 1.2f, 12), offMaterial());
    auto* l = b->addComponent<Light>(Light::Type::Point);
    l->setColor(Color(1.0f, 0.55f, 0.2f));
    l->setRange(6);
    auto* f = b->addComponent<FlashingLight>();
    // FlashingLight starts dark, so a new beacon waits out its off time before the first flash.
    f->timeOn = on, f->timeOff = off, f->intensity = 2.5f;
}

// A tumbling rock: hangs a moment where a generator put it, then falls.
void buildRock(GameObject& o) {
    o.addComponent<MeshRenderer>(Primitives::sphere(0.5f, 12, 8), rockMaterial());
    auto* rb = o.addComponent<RigidBody>();
    rb->setMass(2);
    o.addComponent<SphereCollider>()->setRadius(0.5f);
    // ObjectGenerator looks for this component on each copy and gives it the start position and a
    // random delay.
    auto* f = o.addComponent<DelayedFall>();
    f->gAttenuation = 0.6f;
}

void addGenerator(Scene& s, Vec3 centre, float radius, float every, int quantity) {
    // Its copies are made by name: the template is there whenever a track needs it.
    if (!ObjectTemplates::has(ElementPieces::kRock)) ObjectTemplates::add(ElementPieces::kRock, buildRock);
    auto* g = s.createObject("Generator")->addComponent<ObjectGenerator>();
    g->myObject = ElementPieces::kRock;
    g->genCenter = centre;
    g->genRadius = radius;
    // Despite its name this is a waiting time in seconds, not a rate: a larger value makes fewer
    // rocks.
    g->genFrequency = every;
    g->genQuantity = quantity;
}

}  // namespace

namespace ElementPieces {

void dressTrack(Scene& s, int levelNumber) {
    switch (levelNumber) {
        case 16:  // two gates swinging over the straight
            addGate(s, Vec3(4, 2.3f, 8), 1, 2);
            // The times are split differently from the first gate's 1 and 2, but both pairs add up
            // to 3.
            addGate(s, Vec3(12, 2.3f, 8), 1.5f, 1.5f);
            break;
        case 19: {  // a walker circling the island below the track, rocks falling past the decks
            GameObject* w = s.createObject("Walker");
            w->addComponent<MeshRenderer>(Primitives::sphere(0.6f, 16, 10), rockMaterial());
            auto* r = w->addComponent<RobotSphereScript>();
            // A closed rectangle of 8 by 12, walked in this order and from the last point back to
            // the first. At 1/30 unit per step, its 40 units take about 1200 steps.
            r->positions = {Vec3(8, -3, -4), Vec3(16, -3, -4), Vec3(16, -3, 8), Vec3(8, -3, 8)};
            // The radius is applied to each axis, so these rocks appear between 16 and 24 in
            // height.
            addGenerator(s, Vec3(-16, 20, 16), 4, 0.5f, 10);
            break;
        }
        case 22:  // beacons at the banked corner
            addBeacon(s, Vec3(2.6f, 2, 24), 0.2f, 1);
            addBeacon(s, Vec3(8, 2, 26.6f), 0.2f, 1.3f);
            break;
        case 27:  // rocks falling past the ring of teleports
            addGenerator(s, Vec3(36, 24, 28), 4, 0.5f, 10);
            break;
        case 30:
            // The hinge is at floor height here, because a door's leaf stands above its hinge
            // while a gate's hangs below.
            addDoor(s, Vec3(-6, 0, 8), 1, 2);
            addGenerator(s, Vec3(-20, 18, 20), 4, 0.5f, 12);  // rocks tumbling past, well clear of the decks
            break;
        default:
            break;
    }
}

void join() {
    static bool joined = false;
    if (joined) return;
    joined = true;
    PieceTemplates::extend("TileOnOff", rigTileOnOff);
    // The lambdas fix the second argument, because a rig hooked to a template gets only the piece.
    PieceTemplates::extend("JumpingTile", [](GameObject& r) { rigJumper(r, false); });
    PieceTemplates::extend("HoveringTile", [](GameObject& r) { rigJumper(r, false); });
    PieceTemplates::extend("Pipe_Accelerated", [](GameObject& r) { rigJumper(r, true); });
    PieceTemplates::extend("Platform0W", rigPlatform);
    PieceTemplates::extend("Platform2W", rigPlatform);
    PieceTemplates::extend("TileTeleportIn", rigTeleportIn);
    PieceTemplates::extend("TileTeleportOut", [](GameObject& r) { rigTeleportOut(r, false); });
    PieceTemplates::extend("TeleportOut", [](GameObject& r) { rigTeleportOut(r, false); });
    PieceTemplates::extend("TeleportExitOnly", [](GameObject& r) { rigTeleportOut(r, true); });
    PieceTemplates::extend("ForceField", rigForceField);
    // Hooked to the name of a level line and not to a template, so other pieces made from the same
    // plain tile stay still.
    LevelBuilder::onLineKind("TileInstable", rigInstable);
    bindFields();
}

void rigCamera(GameObject& camera) {
    // Makes a second call on the same camera harmless: the script and its materials are added
    // once.
    if (camera.getComponent<ObjectHidingScript>()) return;
    auto* h = camera.addComponent<ObjectHidingScript>();
    h->Fade = Material::create("Fade", Color(0.7f, 0.8f, 1.0f, 0.25f), Material::Blend::Transparent);
    h->IcyFade = Material::create("IcyFade", Color(0.85f, 0.97f, 1.0f, 0.3f), Material::Blend::Transparent);
    h->IcyFade->setGlossiness(0.95f);
    h->Opaque = Material::create("Opaque", Color::white());
}

}  // namespace ElementPieces
