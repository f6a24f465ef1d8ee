// BaseCamera: the hub "Base" between the title and the shops: the equipped
// marble (the camera circles it), the two abilities taken into levels as
// models, the balance, and the way to the marble, ability, emblem and
// settings screens, the credits and back to the title.
#pragma once

#include <array>
#include <memory>

#include "frontend/SceneFlow.h"
#include "platform/core/ObjectRef.h"

class MarbleDisplay;
class Material;
class KeyFocus;
class MeshRenderer;
class Scene;
class Text;

class BaseCamera : public MenuCamera {
public:
    ObjectRef<MarbleDisplay> marble;  // the look of the marble on `target`
    ObjectRef<MeshRenderer> abilityA, abilityB;
    std::array<std::shared_ptr<Material>, 10> abilityMaterials;  // 0..8, the empty slot at 9
    ObjectRef<Text> playerCash;
    ObjectRef<KeyFocus> focus;

    void start() override;
    void fixedUpdate() override { orbitStep(); }
    void update() override;

    void doMarbles();
    void doAbilities();
    void doEmblems();
    void doSettings();
    void doCredits();
    void doBack();
    static void setAsCurrency(Text* txt, long long val);

protected:
};

void buildBaseScene(Scene& scene);
