// MeshRenderer: draws a mesh with one or more materials at its object's transform
// (the mesh filter and the renderer in one).
//
// Each material draws the whole mesh, in order (a second material is an overlay
// pass). sharedMaterial() is the material as given, shared with every renderer
// holding it; ownMaterial() first gives this renderer its own copy, so tinting
// one piece leaves the others alone.
#pragma once

#include <memory>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/core/Component.h"
#include "platform/core/MathTypes.h"

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material);
    ~MeshRenderer() override;

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    const std::shared_ptr<Material>& sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of its first material (made on first call).
    const std::shared_ptr<Material>& ownMaterial();
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> m);

    bool castShadows() const { return castShadows_; }
    void setCastShadows(bool on) { castShadows_ = on; }
    // Drawn after everything else with the same queue, highest last.
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int o) { sortingOrder_ = o; }

    // The mesh's bounds moved into the world (a box around the transformed box).
    Bounds worldBounds() const;

    // Dissolve state written by the Dissolve effect: 0 whole, 1 gone.
    float dissolveAmount() const { return dissolve_; }
    Color dissolveEdgeColor() const { return dissolveEdge_; }
    void setDissolve(float amount, Color edge) { dissolve_ = amount, dissolveEdge_ = edge; }

protected:
    void engineEnable() override;
    void engineDisable() override;

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownCopy_ = false;
    bool castShadows_ = true;
    int sortingOrder_ = 0;
    float dissolve_ = 0;
    Color dissolveEdge_{1, 0.6f, 0.1f, 1};
};
