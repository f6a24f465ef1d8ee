// MarbleLook: the 20 looks of the marble, one per catalogue marble (star
// names, so each look is a small star of its own colour), made here from code:
// a material with a painted texture and, for some, a particle effect.
//
// MarbleScript.setMarbleType puts look t on the level's marble; the title and
// the account screens show the player's marble with MarbleDisplay.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/ParticleSystem.h"

class Material;
class Mesh;

namespace MarbleLook {

constexpr int kCount = 20;

// The material of look t (made once, shared; t outside 0..19 gives look 0).
std::shared_ptr<Material> material(int type);
// All 20, index = type: what MarbleScript.marbleShaders holds.
std::vector<std::shared_ptr<Material>> materials();
// The particle effect of look t, or nothing for a plain look.
std::optional<ParticleSystem::Settings> particles(int type);
// The marble's mesh (radius 0.5).
std::shared_ptr<Mesh> mesh();

// setMarbleType's rule: every particle system of `particles` stopped and its
// object deactivated; the renderer of `me` gets material t and its texture
// scale; then entry t of `particles`, when there is one, activated and played.
void apply(GameObject& me, const std::vector<std::shared_ptr<Material>>& shaders,
           const std::vector<ParticleSystem*>& particles, int t);

// One ParticleSystem per look as inactive children of `marble`, index = type
// (nullptr where the look has none), ready for apply().
std::vector<ParticleSystem*> makeParticleChildren(GameObject& marble);

}  // namespace MarbleLook

// A marble on show (title, account screen): the mesh, the 20 looks, spinning
// slowly, with setMarbleType as the level's marble has it.
class MarbleDisplay : public Component {
public:
    float spinDegreesPerSecond = 40;
    int marbleType = 0;

    void start() override;
    void update() override;
    void setMarbleType(int t);

protected:

private:
    void ensureBuilt();
    bool built_ = false;
    std::vector<ParticleSystem*> particles_;
};
