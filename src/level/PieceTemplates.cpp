#include "level/PieceTemplates.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "level/LevelGrid.h"
#include "level/PieceKinds.h"
#include "level/PieceMeshes.h"
#include "platform/assets/Material.h"
#include "platform/assets/Texture.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

using PieceMeshes::Look;

namespace {

bool gLookOnly = false;

std::map<std::string, std::vector<ObjectTemplates::Builder>, std::less<>>& extensions() {
    static std::map<std::string, std::vector<ObjectTemplates::Builder>, std::less<>> e;
    return e;
}

bool begins(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}

// The tile's face: a soft plate with a groove and a bevelled light rim at its border.
std::shared_ptr<Texture> tileTexture(const char* name, Color base, Color rim) {
    const int n = 128;
    auto t = std::make_shared<Texture>(n, n, 4, name);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int e = std::min({x, y, n - 1 - x, n - 1 - y});
            const float fx = float(x) / n, fy = float(y) / n;
            const float grain = 0.03f * std::sin(fx * 37 + std::sin(fy * 11) * 2) * std::sin(fy * 29);
            float shade = 0.92f + grain + 0.06f * (((x / 32) + (y / 32)) % 2 ? 1.0f : 0.0f);
            Color c(base.r * shade, base.g * shade, base.b * shade, 1);
            if (e < 3)
                c = rim;
            else if (e < 6)
                c = Color(base.r * 0.45f, base.g * 0.45f, base.b * 0.5f, 1);
            else if (e < 9)
                c = Color(base.r * 1.08f, base.g * 1.08f, base.b * 1.1f, 1);
            t->setPixel(x, y, c);
        }
    return t;
}

// A walking surface: the tile's face once per tile.
std::shared_ptr<Material> tiled(const std::string& name, Color tint, Color base, Color rim, float gloss) {
    auto mat = Material::create(name, tint);
    mat->setMainTexture(tileTexture((name + "Texture").c_str(), base, rim));
    mat->setMainTextureScale(Vec2(1.0f / LevelGrid::kTile));
    mat->setGlossiness(gloss);
    return mat;
}

std::shared_ptr<Material> makeLook(Look look) {
    auto m = [](const char* name, Color c) { return Material::create(name, c); };
    switch (look) {
        case Look::Floor:
            return tiled("PieceFloor", Color::white(), Color(0.62f, 0.7f, 0.86f), Color(0.5f, 0.9f, 1.0f),
                         0.35f);
        case Look::Frost:
            return tiled("PieceFrost", Color(0.9f, 0.97f, 1.0f), Color(0.85f, 0.94f, 1.0f),
                         Color(0.75f, 0.95f, 1.0f), 0.95f);
        case Look::Start:
            return tiled("PieceStart", Color::white(), Color(0.45f, 0.78f, 0.55f), Color(0.5f, 1.0f, 0.6f),
                         0.5f);
        case Look::End:
            return tiled("PieceEnd", Color::white(), Color(0.9f, 0.75f, 0.4f), Color(1.0f, 0.9f, 0.45f),
                         0.5f);
        case Look::Platform:
            return tiled("PiecePlatform", Color::white(), Color(0.6f, 0.63f, 0.68f),
                         Color(1.0f, 0.62f, 0.15f), 0.7f);
        case Look::OnOff:
            return tiled("PieceOnOff", Color::white(), Color(0.95f, 0.72f, 0.3f), Color(1.0f, 0.92f, 0.6f),
                         0.8f);
        case Look::Jump:
            return tiled("PieceJump", Color::white(), Color(0.62f, 0.45f, 0.9f), Color(0.85f, 0.6f, 1.0f),
                         0.6f);
        case Look::Teleport:
            return tiled("PieceTeleport", Color::white(), Color(0.3f, 0.7f, 0.72f), Color(0.45f, 1.0f, 0.9f),
                         0.6f);
        case Look::Placeholder:
            return tiled("PiecePlaceholder", Color::white(), Color(0.85f, 0.6f, 0.4f),
                         Color(1.0f, 0.7f, 0.35f), 0.5f);
        case Look::Wall: {
            auto mat = m("PieceWall", Color(0.32f, 0.38f, 0.52f));
            mat->setGlossiness(0.6f);
            return mat;
        }
        case Look::Trim:
        case Look::PipeRim: {
            auto mat = m(look == Look::Trim ? "PieceTrim" : "PiecePipeRim", Color(0.35f, 0.9f, 1.0f));
            mat->setEmission(Color(0.3f, 0.85f, 1.0f));
            mat->setUnlit(true);
            return mat;
        }
        case Look::Pipe: {
            auto mat =
                Material::create("PiecePipe", Color(0.55f, 0.8f, 1.0f, 0.32f), Material::Blend::Transparent);
            mat->setGlossiness(0.9f);
            return mat;
        }
        case Look::Gold: {
            auto mat = m("PieceGold", Color(1.0f, 0.8f, 0.3f));
            mat->setEmission(Color(0.5f, 0.35f, 0.05f));
            return mat;
        }
        case Look::Shard: {
            auto mat = m("ShardBall", Color(0.35f, 0.95f, 1.0f));
            mat->setEmission(Color(0.15f, 0.6f, 0.8f));
            mat->setGlossiness(0.9f);
            return mat;
        }
        case Look::Cage: {
            auto mat = m("ShardCage", Color(0.8f, 0.82f, 0.88f));
            mat->setGlossiness(0.8f);
            return mat;
        }
        case Look::Gem: {
            auto mat = m("ArtifactGem", Color(1.0f, 0.62f, 0.15f));
            mat->setEmission(Color(0.7f, 0.35f, 0.05f));
            mat->setGlossiness(0.95f);
            return mat;
        }
        case Look::Pole:
            return m("FlagPole", Color(0.75f, 0.77f, 0.82f));
        case Look::Flag:
            return m("FlagMaterial", Color::white());
        case Look::Pad: {
            auto mat = m("PiecePad", Color(0.75f, 0.45f, 1.0f));
            mat->setEmission(Color(0.5f, 0.25f, 0.9f));
            mat->setUnlit(true);
            return mat;
        }
        case Look::Field: {
            auto mat =
                Material::create("PieceField", Color(0.4f, 0.7f, 1.0f, 0.18f), Material::Blend::Additive);
            mat->setUnlit(true);
            return mat;
        }
    }
    return m("Piece", Color::white());
}

const std::shared_ptr<Material>& look(Look l) {
    static std::map<Look, std::shared_ptr<Material>> cache;
    auto& m = cache[l];
    if (!m) m = makeLook(l);
    return m;
}

const std::shared_ptr<PhysicMaterial>& frost() {
    // Ice: the marble slides on and keeps its speed, whatever its own grip.
    static const auto m = [] {
        auto f = std::make_shared<PhysicMaterial>();
        f->bounciness = 0;
        f->staticFriction = f->dynamicFriction = 0.05f;
        f->frictionCombine = PhysicMaterial::Combine::Minimum;
        return f;
    }();
    return m;
}

// The flag's pole: it turns a marble aside, even one hitting the rim of its
// low foot (a step under the marble's centre throws a fast one up), and has
// no grip, so a spinning marble glances off instead of climbing it (a
// rolling marble's front turns downwards, and grip on a wall makes that lift).
const std::shared_ptr<PhysicMaterial>& pole() {
    static const auto m = [] {
        auto f = std::make_shared<PhysicMaterial>();
        f->upright = true;
        f->staticFriction = f->dynamicFriction = 0;
        f->frictionCombine = PhysicMaterial::Combine::Minimum;
        return f;
    }();
    return m;
}

// Pieces that move or switch: bodies of their own from the start, so the merged mesh is never rebuilt for
// them.
bool moves(std::string_view kind) {
    return begins(kind, "Platform") || kind == "TileOnOff" || kind == "HoveringTile" || kind == "JumpingTile";
}

// The main part is drawn by the piece's own renderer, so what fades a piece
// seen in front of the marble finds it on the object its collider is on; the
// walls and lights are children.
void addLook(GameObject& root, const PieceMeshes::Shape& shape) {
    for (size_t i = 0; i < shape.parts.size(); ++i) {
        const auto& part = shape.parts[i];
        GameObject* o = i == 0 ? &root : root.addChild(part.mesh->name());
        o->addComponent<MeshRenderer>(part.mesh, look(part.look));
    }
}

MeshCollider* addMeshCollider(GameObject& o, const std::shared_ptr<Mesh>& mesh, bool mergeable) {
    auto* c = o.addComponent<MeshCollider>();
    c->setMergeable(mergeable);
    c->setMesh(mesh);
    return c;
}

BoxCollider* addTrigger(GameObject& o, Vec3 size) {
    auto* c = o.addComponent<BoxCollider>();
    c->setSize(size);
    c->setTrigger(true);
    return c;
}

// The piston ("StartPiston", "EndPiston") has its top at its origin; level
// play's piston scripts move it: the start one from kStartDepth under the
// surface up to it, the end one from the pit's floor down with the marble.
void buildStartOrEnd(GameObject& root, bool start) {
    using namespace LevelGrid;
    GameObject* piston = root.addChild(start ? "StartPiston" : "EndPiston");
    piston->setLocalPosition(Vec3(0, start ? -kStartDepth : -kEndPitDepth, 0));
    piston->addComponent<MeshRenderer>(PieceMeshes::pistonMesh(), look(start ? Look::Start : Look::Gold));
    if (gLookOnly) return;
    auto* block = piston->addComponent<BoxCollider>();
    block->setCenter(Vec3(0, -0.5f, 0));
    block->setSize(Vec3(kPistonHole - 0.04f, 1.0f, kPistonHole - 0.04f));
    block->setMergeable(false);
    GameObject* trigger = root.addChild(start ? "StartTrigger" : "EndTrigger");
    if (start) {
        // Around the marble resting on the piston at the bottom of the shaft.
        trigger->setLocalPosition(Vec3(0, -kStartDepth + 0.75f, 0));
        addTrigger(*trigger, Vec3(1.4f, 2.5f, 1.4f));
    } else {
        // Inside the pit, above the waiting piston: a marble in it has arrived.
        trigger->setLocalPosition(Vec3(0, -0.8f, 0));
        addTrigger(*trigger, Vec3(1.4f, 1.4f, 1.4f));
    }
}

// The pickups stand on the walking surface; their parts float above it.
void buildShard(GameObject& root) {
    GameObject* ball = root.addChild("Ball");
    ball->setLocalPosition(Vec3(0, 0.6f, 0));
    ball->addComponent<MeshRenderer>(PieceMeshes::shardBall(), look(Look::Shard));
    GameObject* cage = root.addChild("Cage");
    cage->setLocalPosition(Vec3(0, 0.6f, 0));
    cage->addComponent<MeshRenderer>(PieceMeshes::shardCage(), look(Look::Cage));
    if (!gLookOnly) {
        auto* c = root.addComponent<SphereCollider>();
        c->setCenter(Vec3(0, 0.6f, 0));
        c->setRadius(0.6f);
        c->setTrigger(true);
    }
}

// "Look" holds everything visible, so hiding it keeps the root and its trigger active.
void buildArtifact(GameObject& root) {
    GameObject* lookRoot = root.addChild("Look");
    GameObject* gem = lookRoot->addChild("Gem");
    gem->setLocalPosition(Vec3(0, 0.8f, 0));
    gem->addComponent<MeshRenderer>(PieceMeshes::gemMesh(), look(Look::Gem));
    GameObject* halo = gem->addChild("Halo");
    halo->addComponent<MeshRenderer>(PieceMeshes::shardCage(), look(Look::Gold));
    halo->setLocalScale(Vec3(1.5f));
    if (!gLookOnly) {
        auto* c = root.addComponent<SphereCollider>();
        c->setCenter(Vec3(0, 0.8f, 0));
        c->setRadius(0.8f);
        c->setTrigger(true);
    }
}

void buildKind(GameObject& root, const std::string& kind) {
    const PieceMeshes::Shape& shape = PieceMeshes::shapeOf(kind);
    addLook(root, shape);
    if (!gLookOnly && shape.collider) {
        auto* c = addMeshCollider(root, shape.collider, !moves(kind));
        if (begins(kind, "Frosted")) c->setMaterial(frost());
        if (kind == "FlagHolder") c->setMaterial(pole());
    }
    if (kind == "Start")
        buildStartOrEnd(root, true);
    else if (kind == "End")
        buildStartOrEnd(root, false);
    else if (kind == "Shard")
        buildShard(root);
    else if (kind == PieceKinds::kArtifact)
        buildArtifact(root);
    else if (kind == "FlagHolder") {
        GameObject* flag = root.addChild("Flag");
        flag->addComponent<MeshRenderer>(PieceMeshes::flagMesh(), look(Look::Flag));
    } else if (kind == "ForceField" && !gLookOnly) {
        addTrigger(root, Vec3(LevelGrid::kTile, 2, LevelGrid::kTile))->setCenter(Vec3(0, 1, 0));
    }
    // A picture of the level has no behaviours: no triggers, no sounds.
    if (gLookOnly) return;
    if (auto it = extensions().find(kind); it != extensions().end())
        for (const auto& extra : it->second) extra(root);
}

}  // namespace

namespace PieceTemplates {

void registerAll() {
    for (std::string_view k : PieceKinds::allKinds()) {
        if (ObjectTemplates::has(k)) continue;
        std::string kind(k);
        ObjectTemplates::add(kind, [kind](GameObject& root) { buildKind(root, kind); });
    }
}

void extend(std::string_view kind, ObjectTemplates::Builder extra) {
    extensions()[std::string(kind)].push_back(std::move(extra));
}

LookOnly::LookOnly() : previous_(gLookOnly) { gLookOnly = true; }
LookOnly::~LookOnly() { gLookOnly = previous_; }
bool lookOnly() { return gLookOnly; }

}  // namespace PieceTemplates
