/*
 * Holds a mesh with its list of materials and works out its box in the world. The first material
 * is either shared or this renderer's own copy, which ownCopy_ records: ownMaterial clones it
 * once, and setting shared materials clears the flag.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/ActiveComponents.h"
#include "platform/core/GameObject.h"

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
    : mesh_(std::move(mesh)) {
    if (material) materials_.push_back(std::move(material));
}

MeshRenderer::~MeshRenderer() { ActiveComponents<MeshRenderer>::remove(this); }
void MeshRenderer::engineEnable() { ActiveComponents<MeshRenderer>::add(this); }
void MeshRenderer::engineDisable() { ActiveComponents<MeshRenderer>::remove(this); }

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::shared_ptr<Material> none;
    return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_.front() = std::move(m);
    // The new material may be held by others, so the next ownMaterial must clone again.
    ownCopy_ = false;
}

const std::shared_ptr<Material>& MeshRenderer::ownMaterial() {
    if (materials_.empty()) {
        materials_.push_back(std::make_shared<Material>());
        ownCopy_ = true;
    } else if (!ownCopy_) {
        if (materials_.front())
            materials_.front() = materials_.front()->clone();
        else
            materials_.front() = std::make_shared<Material>();
        ownCopy_ = true;
    }
    return materials_.front();
}

void MeshRenderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    ownCopy_ = false;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh_) return {gameObject().position(), Vec3(0)};
    const Bounds& b = mesh_->bounds();
    const Mat4& m = gameObject().localToWorld();
    const Vec3 c = Vec3(m * Vec4(b.center, 1));
    Vec3 e(0);
    // Absolute values make each axis add its full reach, whichever way it points: a unit-extent
    // cube turned 45 degrees about z gets extents of about 1.41, 1.41 and 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * b.extents[j];
    return {c, e};
}
